/*
 * Keeps the program's exit codes and their meanings in one constant table and writes the help
 * paragraph from it. ExitCodes hands out a view of the table, and ExitCodeParagraph joins its rows
 * into one long line before wrapping it. Row order therefore decides both the wording and which
 * codes share a meaning.
 */
#include "command/exit_codes.h"

#include "command/text_wrap.h"

#include <array>

#include "command/program_options.h"
#include "door/startup/environment.h"
#include "platform/dos/run_time.h"
#include "platform/dos/save_lock.h"
#include "platform/files/file_status.h"

namespace command {

namespace {

using platform::DosStatus;
using platform::StatusNumber;

// A row with an empty meaning must stand directly before the row that explains it, and the last
// row needs a meaning of its own. The seconds in the save lock's text are typed by hand and must
// follow platform::SaveLockWait.
constexpr std::array Table{
    ExitCodeMeaning{0, "done"},
    ExitCodeMeaning{1, "no usable terminal, a bad LASTUSER_CHARSET or LASTUSER_COLOURS, the output could not be "
                       "written, or --edit's editor failed"},
    ExitCodeMeaning{UsageExitCode, "bad command line, name or value (--edit: quit at a bad line)"},
    ExitCodeMeaning{StatusNumber(DosStatus::PathNotFound), {}},
    ExitCodeMeaning{StatusNumber(DosStatus::TooManyOpenFiles), {}},
    ExitCodeMeaning{StatusNumber(DosStatus::AccessDenied), {}},
    ExitCodeMeaning{StatusNumber(DosStatus::DiskReadError), {}},
    ExitCodeMeaning{StatusNumber(DosStatus::DiskWriteError), "a file operation failed"},
    ExitCodeMeaning{door::DirectoryErrorExitCode, "RASEM cannot be entered or the current directory read"},
    ExitCodeMeaning{platform::NoInputExitCode, "the --dir directory or the --set-from file cannot be used (5 for a "
                                               "FILE that is a device, socket or directory)"},
    ExitCodeMeaning{platform::NoLockExitCode, "the save lock cannot be had, nothing written"},
    ExitCodeMeaning{platform::SaveLockExitCode, "another run held the save lock for more than 5 seconds, nothing "
                                                "written"},
    ExitCodeMeaning{platform::QuitExitCode, "left with F10 or Ctrl-\\, nothing saved"},
    ExitCodeMeaning{SignalExitCodes, "ended by signal N"},
};

std::string CodeText(int code) { return code == SignalExitCodes ? "128+N" : std::to_string(code); }

}  // namespace

std::span<const ExitCodeMeaning> ExitCodes() { return Table; }

std::string ExitCodeParagraph(std::size_t width) {
    std::string text = "Exit:";
    for (std::size_t i = 0; i < Table.size(); ++i) {
        const bool last = i + 1 == Table.size();
        text += " " + CodeText(Table[i].code);
        // The first row adds " 0 done;". A row without a meaning adds only its code and a comma,
        // so it reads on into the next code, and the last row closes with a full stop.
        text += Table[i].meaning.empty() ? "," : " " + std::string(Table[i].meaning) + (last ? "." : ";");
    }
    return WrappedAtBlanks(text, width);
}

}  // namespace command
