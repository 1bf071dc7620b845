// The bash completion run as bash runs it: the script sourced into a bash
// without start-up files, COMP_WORDS and COMP_CWORD set for a command line
// whose last word is being completed, and the completion function called.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_harness.h"

namespace e2e {

struct Completion {
    bool ran = false;                  // bash sourced the script and called the function
    std::string registered;            // what `complete -p lastuser-setup` says
    std::vector<std::string> replies;  // COMPREPLY, in its order
    std::string err;
};

// `words` follow the command word (`program`), the last one the word being
// completed; bash runs in `directory` when one is given, under `wrapper` (a
// change of account) when one is given.
inline Completion Complete(const std::string& script, const std::string& program, const std::vector<std::string>& words,
                           const std::string& directory = {}, const std::vector<std::string>& wrapper = {}) {
    const std::string body =
        "if [ -n \"$COMPLETION_DIRECTORY\" ]; then cd \"$COMPLETION_DIRECTORY\" || exit 6; fi\n"
        "source \"$1\" || exit 3\n"
        "complete -p lastuser-setup || exit 4\n"
        "program=$2; shift 2\n"
        "COMP_WORDS=(\"$program\" \"$@\"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
        "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n"
        "_lastuser_setup || exit 5\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    std::vector<std::string> line = wrapper;
    line.insert(line.end(), {"/bin/bash", "--norc", "--noprofile", "-c", body, "bash", script, program});
    line.insert(line.end(), words.begin(), words.end());
    DetachedResult run = RunWithoutTerminal(line.front(), {line.begin() + 1, line.end()},
                                            {"COMPLETION_DIRECTORY=" + directory});
    Completion completion;
    completion.ran = run.status.exited && run.status.code == 0;
    completion.err = run.err;
    std::istringstream lines(run.out);
    std::getline(lines, completion.registered);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) completion.replies.push_back(line);
    return completion;
}

}  // namespace e2e
