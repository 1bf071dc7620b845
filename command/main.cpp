// lastuser-setup: the setup program of the last-callers door.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/config_command.h"
#include "command/edit_command.h"
#include "command/exit_codes.h"
#include "command/program_options.h"
#include "command/terminal_check.h"
#include "platform/dos/data_directory.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/machine.h"
#include "platform/files/account_text.h"
#include "platform/files/door_directory.h"
#include "platform/files/file_status.h"
#include "platform/files/message_quote.h"
#include "platform/host/acting_account.h"
#include "platform/host/editor_run.h"
#include "platform/host/ending_signals.h"
#include "platform/host/script_host.h"
#include "platform/host/standard_output.h"
#include "platform/host/terminal_host.h"
#include "platform/host/terminal_host_setup.h"
#include "setup/setup_program.h"

namespace {

// Root's run could not become the owner of the door's directory.
constexpr int IdentityExitCode = platform::StatusNumber(platform::DosStatus::AccessDenied);

// The columns --help's lines keep within.
constexpr std::size_t HelpWidth = 76;

// The first part of --help. Run joins it with the field names, UsageSaves, the exit codes,
// UsageEnd and DirectoryOfThisRun, in that order. The lines are broken by hand; only the two
// generated paragraphs take HelpWidth, so a changed line here must be kept within it by eye.
constexpr std::string_view Usage =
    "Usage: lastuser-setup [-C DIR] [--charset=SET] [--colours=LEVEL]\n"
    "                      [qzt] [/N<node>] [/debug]\n"
    "       lastuser-setup [-C DIR] --show [--json]\n"
    "       lastuser-setup [-C DIR] --get NAME [--get NAME]... [--json]\n"
    "       lastuser-setup [-C DIR] [--set NAME=VALUE]... [--reset NAME]...\n"
    "       lastuser-setup [-C DIR] --set-from FILE\n"
    "       lastuser-setup [-C DIR] [--charset=SET] [--colours=LEVEL] --preview\n"
    "       lastuser-setup [-C DIR] --edit\n"
    "       lastuser-setup [--charset=SET] [--colours=LEVEL] --check-terminal\n"
    "       lastuser-setup --help | --version\n"
    "\n"
    "Chooses the colours and switches of the last-callers door, kept in\n"
    "lastuser.CFG in the door's directory. Keys: Enter or Tab next field,\n"
    "Shift-Tab previous field, Up/Down or h/p change a colour, Space toggles,\n"
    "digits type the prompt column, Esc saves and leaves; F10 or Ctrl-\\ leaves\n"
    "without saving (exit 80); Ctrl-Z suspends under a job-control shell.\n"
    "The screen needs 80x25; 80x24 and 80x23 show it through a window of rows.\n"
    "\n"
    "Door arguments:\n"
    "  qzt                  edit the door's protocol list FLGPROT.CFG instead\n"
    "  /N<node>             node number, names the debug log DEBUG<node>.QXD\n"
    "  /debug               write the start-up debug log (also QX_DEBUG=ON)\n"
    "\n"
    "Options:\n"
    "  -C, --dir=DIR        keep the door's files in DIR\n"
    "      --charset=SET    cp437, utf-8 or ascii: what the terminal's characters\n"
    "                       are; cp437 for BBS terminals (also LASTUSER_CHARSET)\n"
    "      --colours=LEVEL  direct, 256, 16 or 8: the colours the terminal takes\n"
    "                       (also --colors, --colour, LASTUSER_COLOURS)\n"
    "      --check-terminal show every glyph, colour and key as this terminal\n"
    "                       has them, touching no file; Esc twice leaves\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Without the screen (for scripts; no terminal needed):\n"
    "      --show [--json]      print every field of both files, one per line\n"
    "      --get NAME [--json]  print one field's value (repeatable)\n"
    "      --set NAME=VALUE     change a field (repeatable); all values are\n"
    "                           checked first, each changed file saved once\n"
    "      --reset NAME         set a field back to what a new file holds\n"
    "                           (repeatable, before the --set values): a\n"
    "                           name, protocol.N for the whole entry, or all\n"
    "                           (all but the read-only bytes)\n"
    "      --set-from FILE      set the fields FILE gives (- for standard input):\n"
    "                           the object --show --json prints, or NAME=VALUE\n"
    "                           lines; any value the files can hold, one --set;\n"
    "                           reserved and protocol.11 are skipped\n"
    "      --edit               on a terminal: the settings of both files in\n"
    "                           $VISUAL or $EDITOR (else sensible-editor, vi) as\n"
    "                           NAME=VALUE lines; the lines changed are saved\n"
    "                           as --set saves them (a failed save prints them\n"
    "                           as a command)\n"
    "      --preview            print the screen's two sample lines in the\n"
    "                           file's colours: on a terminal as the screen\n"
    "                           shows them, else in the door's ANSI sequences\n"
    "                           (CR LF with --charset=cp437, for a screen file)\n";

// After the fields' names (FieldNamesParagraph).
constexpr std::string_view UsageSaves =
    "\n"
    "A save writes what this run changed onto the file as it is now, so what\n"
    "another run saved meanwhile stays; saves take turns under a lock on the\n"
    "directory's .lastuser-setup.lock (a screen waits for it, a script 5 seconds).\n"
    "A standing screen shows another program's save at once (what the sysop\n"
    "changed stays) and tells on stderr what it did not see.\n"
    "LASTUSER_NO_LOCK=1 saves where the lock cannot be had (unsafe with other runs).\n"
    "\n";

// After the exit codes (exit_codes.h).
constexpr std::string_view UsageEnd =
    "\n"
    "The files are those of --dir DIR; without it, of the current directory when\n"
    "this is the installed program (in the directory below), else those beside\n"
    "the program as started: a symbolic link in the door's directory works there.\n"
    "Run as root, it acts as the owner of the door's directory (that uid, the\n"
    "directory's group where the owner is in it, the owner's groups) for all its\n"
    "file work; as root, run the installed program with -C, never a copy in a\n"
    "directory others can write.\n"
    "RASEM names the BBS's semaphore directory, which must exist. ESCDELAY:\n"
    "milliseconds before a lone Esc counts as Esc (default 100).\n"
    "Boxes look wrong or keys do nothing? Run lastuser-setup --check-terminal.\n";

// Joined by the compiler from adjacent literals, so the build must define LASTUSER_VERSION as a
// quoted string.
constexpr std::string_view Version = "lastuser-setup " LASTUSER_VERSION "\n";

// The help's last line: where this run's files would be, found without the terminal.
std::string DirectoryOfThisRun() {
    // Names the installed program's place first, so that this line appears even when the run has
    // no usable directory.
    std::string line = "Installed program: " + platform::InstalledProgramDirectory() + "/lastuser-setup\n";
    line += "This run's files: ";
    // An unusable directory becomes part of the help text instead of an error, so --help still
    // prints in full and its exit code depends only on the write.
    if (const platform::DirectoryResult checked = platform::CheckDataDirectory(); !checked.Usable())
        return line + "none, " + checked.cause + "\n";
    // Asked only after the check has passed. The rule tells which of the three ways led to the
    // directory, and the text in parentheses passes that on to the reader.
    const platform::DataDirectoryChoice& choice = platform::FindDataDirectory();
    switch (choice.rule) {
        case platform::DataDirectoryRule::Chosen:
            return line + platform::QuotedIfNeeded(choice.directory) + " (--dir)\n";
        case platform::DataDirectoryRule::InstalledProgram: {
            // If the current directory cannot be named, "." stands in for it and is shown as "./".
            std::string current = platform::GetCurrentDirectory().value_or(".");
            // "/srv/door" becomes "/srv/door/", while "/" must not become "//".
            if (current.back() != '/') current += '/';  // the root is "/" already
            return line + current + " (the current directory)\n";
        }
        case platform::DataDirectoryRule::BesideProgram:
            // This rule uses the return after the switch, which also gives the function a result
            // on every path.
            break;
    }
    return line + choice.directory + " (beside the program)\n";
}

// --edit needs a terminal for the editor, and is not root's in another
// account's directory: the editor and its configuration would run as that
// account on root's terminal. The exit code and the message, or nothing.
std::optional<std::pair<int, std::string>> EditRefusal(const command::ProgramOptions& options) {
    // The terminal is tested first, so a script gets this answer whoever it runs as. Exit code 1
    // sets it apart from the refusal for root below.
    if (!platform::OnATerminal())
        return std::pair{1, std::string("--edit runs an editor, which needs a terminal as standard input and output; "
                                        "--show and --set-from do the same in scripts")};
    // Pre: the door's directory has been opened, which Run does before it calls here.
    const struct stat& directory = platform::DoorDirectoryStatus();
    // Run asks this before its own ActAsDirectoryOwner, because the answer depends on who the
    // process is at that moment.
    if (!platform::ActsAsAnotherAccount(directory)) return std::nullopt;
    const platform::AccountEntry owner = platform::LookUpAccount(directory.st_uid);
    // sudo takes a numeric user as #uid. For a uid 1001 without an account this gives '#1001', and
    // the quotes keep the shell from reading the # as the start of a comment.
    const std::string account = owner.lookup == platform::AccountLookup::Found ? owner.name
                                                                              : "'#" + std::to_string(directory.st_uid) + "'";
    // Repeats the directory given, quoted where needed, so that the suggested command can be
    // pasted and works on the same files. Without --dir nothing is added.
    const std::string where = options.directory ? " -C " + platform::QuotedIfNeeded(*options.directory) : std::string();
    // The same exit code as a failed change to the owner, so a caller sees one code for both
    // identity problems.
    return std::pair{IdentityExitCode,
                     "--edit is not run as root in a directory of " + platform::AccountText(directory.st_uid) +
                         "'s: the editor would run as that account on root's terminal; run sudo -u " + account +
                         " lastuser-setup" + where + " --edit"};
}

// Usage, version and the commands' answers go to standard output; a failed
// write is a failure.
int PrintAndExit(std::string_view text) {
    // Filled by the failed write and reported on standard error, since standard output is what
    // just failed. The exit code of 1 lets a script notice a cut-off answer.
    std::string error;
    if (platform::WriteStandardOutput(text, error)) return 0;
    platform::ReportOnStandardError(error);
    return 1;
}

// --show, --get and --set: both files without the screen; never starts the terminal.
// --edit's editor, its file and its question, on this terminal.
const command::EditorServices Editor{
    platform::MakeEditFile,
    platform::RemoveEditFile,
    [](const std::string& path, std::string& description) {
        // The editor's end carries both a status and a description; the interface wants the first
        // as the result and the second through the reference.
        platform::EditorEnd end = platform::RunEditor(path);
        description = std::move(end.description);
        return end.status;
    },
    platform::AskOnTerminal,
    platform::ReportOnStandardError,
};

// Pre: the door's directory is open and the process already acts as its owner, since both commands
// work on the files straight away. Only --preview fills preview; the other actions pass an empty
// one.
int RunWithoutScreen(const command::ProgramOptions& options, const command::PreviewForm& preview) {
    // Must come before the command: it takes the place that StartTerminalHost has in a run with
    // the screen.
    platform::InstallScriptHost();
    command::CommandResult result = options.action == command::ProgramAction::Edit
                                        ? command::EditConfiguration(options, Editor)
                                        : command::RunConfigurationCommand(options, preview);
    // Complaints are printed whatever the exit code, so a command that succeeds can still warn.
    for (const std::string& line : result.complaints) platform::ReportOnStandardError(line);
    // On failure the output is dropped and the command's own code is kept. On success PrintAndExit
    // decides, so a failed write still turns 0 into 1.
    if (result.exitCode != 0) return result.exitCode;
    return PrintAndExit(result.output);
}

// The run's exit code; the screen's run ends within it.
int Run(int argc, char** argv) {
    // Includes the program's own name as the first element, as argv does.
    std::vector<std::string> commandLine(argv, argv + argc);
    std::string error;
    std::optional<command::ProgramOptions> options = command::ParseProgramOptions(commandLine, error);
    // A command line that cannot be read ends here, before any directory or terminal is looked at.
    if (!options) {
        platform::ReportOnStandardError(error);
        platform::ReportOnStandardError("try 'lastuser-setup --help' for more information");
        return command::UsageExitCode;
    }
    // These four settings come before everything that depends on them. The chosen directory above
    // all must be set before CheckDataDirectory, which --help also reaches through
    // DirectoryOfThisRun.
    platform::SetProgramArguments(options->arguments);
    platform::SetProgramEnvironmentFromSystem();
    platform::SetProgramPathFromSystem();
    platform::SetChosenDataDirectory(options->directory);

    // Answers the actions that need neither an open directory nor a change of identity. The others
    // are listed by name instead of under a default, so a compiler that warns about unhandled
    // enumerators points here when an action is added.
    switch (options->action) {
        case command::ProgramAction::Help:
            // The texts are copied into strings because string views cannot be joined with +.
            return PrintAndExit(std::string(Usage) + command::FieldNamesParagraph(HelpWidth) + std::string(UsageSaves) +
                                command::ExitCodeParagraph(HelpWidth) + std::string(UsageEnd) +
                                DirectoryOfThisRun());
        case command::ProgramAction::Version:
            return PrintAndExit(Version);
        case command::ProgramAction::ListNames:
            return PrintAndExit(command::FieldNameList());
        case command::ProgramAction::ListValues:
            return PrintAndExit(command::FieldValueList());
        case command::ProgramAction::RunScreen:
        case command::ProgramAction::Show:
        case command::ProgramAction::Get:
        case command::ProgramAction::Set:
        case command::ProgramAction::SetFrom:
        case command::ProgramAction::Preview:
        case command::ProgramAction::Edit:
        case command::ProgramAction::CheckTerminal:
            break;
    }

    // The check screen touches no file: the door's directory does not matter to it.
    if (options->action != command::ProgramAction::CheckTerminal) {
        // The directory is opened only if the check passes. Both results go into one variable, so
        // the test below reports either failure with its own cause and exit code.
        platform::DirectoryResult directory = platform::CheckDataDirectory();
        if (directory.Usable()) directory = platform::OpenDoorDirectory();
        if (!directory.Usable()) {
            platform::ReportOnStandardError(directory.cause);
            return directory.exitCode;
        }
    }
    // Everything without a screen is finished inside this block. The order counts: first the form
    // of the output, then the refusal of --edit, then the change to the directory's owner, and the
    // command last.
    if (options->action != command::ProgramAction::RunScreen && options->action != command::ProgramAction::CheckTerminal) {
        // The terminal's entry is read as the user who started the run.
        command::PreviewForm preview;
        // The other actions leave preview as it was constructed, so trouble with a terminal's
        // entry cannot stop a --get or --set.
        if (options->action == command::ProgramAction::Preview) {
            platform::StandardOutputForm form;
            if (!platform::ChooseStandardOutputForm({options->charset, options->colours}, form, error)) {
                platform::ReportOnStandardError(error);
                return 1;
            }
            // The terminal's description is moved out, so form must not be used for it after this
            // line.
            preview = {std::move(form.terminal), form.charset};
        }
        // Has to stand after the directory was opened, because EditRefusal reads its owner, and
        // before the identity changes.
        if (options->action == command::ProgramAction::Edit) {
            if (std::optional<std::pair<int, std::string>> refused = EditRefusal(*options)) {
                platform::ReportOnStandardError(refused->second);
                return refused->first;
            }
        }
        // A failure stops the run before the command starts, so no file is read or saved under the
        // wrong account.
        if (!platform::ActAsDirectoryOwner(platform::DoorDirectoryStatus(), error)) {
            platform::ReportOnStandardError(error);
            return IdentityExitCode;
        }
        return RunWithoutScreen(*options, preview);
    }
    platform::TerminalSetup terminal;
    // Done while standard error still reaches an ordinary terminal, so a failure can be reported
    // as a plain line; StartTerminalHost comes only after it.
    if (!platform::SetUpTerminalHost({options->charset, options->colours}, terminal, error)) {
        platform::ReportOnStandardError(error);
        return 1;
    }
    platform::StartTerminalHost(std::move(terminal));
    // The check has to end the run itself: the lines below need the door's directory, which this
    // action did not open.
    if (options->action == command::ProgramAction::CheckTerminal) command::RunTerminalCheck();
    // The terminal is open already; from here on the run is the directory owner's.
    if (!platform::ActAsDirectoryOwner(platform::DoorDirectoryStatus(), error))
        platform::CurrentMachine().End(IdentityExitCode, "lastuser-setup: " + error);
    // Runs under the owner's identity, with the terminal already started. It has to end the
    // process itself, as Run has no exit code to give after it.
    setup::RunSetupProgram();
}

}  // namespace

// Ended as every other end is, without the static records' destructors: the
// kernel frees what they would, and their code is pages of its own to load.
int main(int argc, char** argv) { platform::EndProcess(Run(argc, argv)); }
