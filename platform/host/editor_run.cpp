#include "platform/host/editor_run.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/dos/dos_services.h"
#include "platform/files/end_clean_ups.h"
#include "platform/files/message_quote.h"
#include "platform/files/write_all.h"

namespace platform {
namespace {

// The edit file's path for the clean-up of every end, which may run in a
// signal handler: a copy of its own, whole before the pointer names it and let
// go only after, rather than a room of PATH_MAX in every run's memory. No
// layer's reset touches it.
std::atomic<char*> editPath{nullptr};

void RemoveEditFileAtTheEnd() {
    if (const char* path = editPath.load()) ::unlink(path);
}

[[maybe_unused]] const bool cleanUpRegistered = (RegisterEndCleanUp(RemoveEditFileAtTheEnd), true);

std::string ChosenEditor() {
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        std::string editor = GetEnv(variable);
        if (!editor.empty()) return editor;
    }
    return ::access("/usr/bin/sensible-editor", X_OK) == 0 ? "sensible-editor" : "vi";
}

}  // namespace

bool OnATerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> MakeEditFile(std::string_view text, std::string& error) {
    std::string directory = GetEnv("TMPDIR");
    if (directory.empty()) directory = "/tmp";
    std::string path = directory + "/lastuser-setup-edit.XXXXXX";
    if (path.size() >= PATH_MAX) {
        error = "cannot make the file to edit: TMPDIR " + Quoted(directory) + " is too long";
        return std::nullopt;
    }
    // mkstemp makes the file with mode 0600 whatever the umask, and never opens one that is there.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        error = "cannot make the file to edit in " + Quoted(directory) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    delete[] editPath.exchange(copy);
    int failed = WriteAll(fd, text);
    if (::close(fd) != 0 && failed == 0) failed = errno;
    if (failed != 0) {
        error = "cannot write " + Quoted(path) + ": " + std::strerror(failed);
        RemoveEditFile();
        return std::nullopt;
    }
    return path;
}

void RemoveEditFile() {
    RemoveEditFileAtTheEnd();
    delete[] editPath.exchange(nullptr);
}

EditorEnd RunEditor(const std::string& path) {
    const std::string editor = ChosenEditor();
    // exec: the shell gives way to the editor, so a Ctrl-C or Ctrl-\ the editor
    // takes does not end a shell waiting for it.
    const std::string command = "exec " + editor + " \"$1\"";
    struct sigaction ignore {}, oldInterrupt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &oldInterrupt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        ::sigaction(SIGINT, &standard, nullptr);
        ::sigaction(SIGQUIT, &standard, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    pid_t waited = child;
    if (child > 0)
        while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
    const int forkError = errno;
    ::sigaction(SIGINT, &oldInterrupt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    if (child < 0 || waited < 0)
        return {126, "cannot run the editor " + Quoted(editor) + ": " + std::strerror(forkError)};
    if (WIFSIGNALED(status))
        return {128 + WTERMSIG(status), "the editor " + Quoted(editor) + " was ended by signal " +
                                            std::to_string(WTERMSIG(status))};
    const int code = WEXITSTATUS(status);
    if (code == 0) return {};
    return {code, "the editor " + Quoted(editor) + " ended with status " + std::to_string(code)};
}

char AskOnTerminal(std::string_view question) {
    // A question that cannot be written gets the end of input's answer below.
    [[maybe_unused]] const int unasked = WriteAll(STDOUT_FILENO, question);
    char answer = 0;
    bool lineStart = true;
    for (char ch = 0;;) {
        const ssize_t got = ::read(STDIN_FILENO, &ch, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return answer;
        if (ch == '\n') return answer;
        if (lineStart && ch != ' ' && ch != '\t') {
            answer = ch;
            lineStart = false;
        }
    }
}

}  // namespace platform
