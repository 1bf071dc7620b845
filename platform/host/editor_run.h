// The user's editor on a private copy of a text, as crontab -e and visudo run
// one: the copy in a file of the user's own in the temporary directory, the
// editor on the terminal, and a question on the terminal when what came back
// cannot be taken.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Standard input and standard output are both terminals: an editor can run.
bool OnATerminal();

// A new file only the user may read or write (mode 0600) in $TMPDIR, else
// /tmp, holding `text`, named "lastuser-setup-edit.XXXXXX". Its path, or
// nothing with the reason. It is removed by RemoveEditFile and at every end of
// the program, a signal's too; SIGKILL leaves it.
std::optional<std::string> MakeEditFile(std::string_view text, std::string& error);
void RemoveEditFile();

// $VISUAL, else $EDITOR, else sensible-editor, else vi: run as `sh -c
// 'exec EDITOR "$1"' sh FILE`, so the variable may carry arguments while the
// file's name is never read as shell text. SIGINT and SIGQUIT are ignored
// here until it ends: they are the editor's.
struct EditorEnd {
    int status = 0;           // its exit status; 128 + N when signal N ended it
    std::string description;  // "'vim -n' ended with status 1"; empty for status 0
};
EditorEnd RunEditor(const std::string& path);

// Writes the question to the terminal and reads one line: its first character
// other than a blank, or 0 at the end of input.
char AskOnTerminal(std::string_view question);

}  // namespace platform
