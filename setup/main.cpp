// lastuser-setup: the setup program of the last-callers door.
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_services.h"
#include "platform/standard_output.h"
#include "platform/terminal_host.h"
#include "setup/program_options.h"
#include "setup/setup_program.h"

namespace {

constexpr std::string_view Usage =
    "Usage: lastuser-setup [OPTION]... [qzt] [/N<node>] [/debug]\n"
    "\n"
    "Chooses the colours and switches of the last-callers door, kept in\n"
    "lastuser.CFG beside the program. Keys: Enter next field, Up/Down or h/p\n"
    "change a colour, Space toggles, digits type the prompt column, Esc saves\n"
    "and leaves.\n"
    "\n"
    "  qzt         edit the door's protocol list FLGPROT.CFG instead\n"
    "  /N<node>    node number, names the debug log DEBUG<node>.QXD\n"
    "  /debug      write the start-up debug log (also QX_DEBUG=ON)\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "RASEM names the BBS's semaphore directory, which must exist.\n";

// The version macro must expand to a string literal, because it is joined to its neighbours at
// compile time.
constexpr std::string_view Version = "lastuser-setup " LASTUSER_VERSION "\n";

// Usage and version go to standard output; a failed write is a failure.
int PrintAndExit(std::string_view text) {
    // The writer fills in the reason for a failure, and the exit code of 1 lets a calling script
    // notice that the text was not delivered.
    std::string error;
    if (platform::WriteStandardOutput(text, error)) return 0;
    platform::ReportOnStandardError(error);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The copy includes argv[0], so the parser gets the program name at index 0 ahead of the
    // options.
    std::vector<std::string> commandLine(argv, argv + argc);
    std::string error;
    std::optional<ProgramOptions> options = ParseProgramOptions(commandLine, error);
    if (!options) {
        platform::ReportOnStandardError(error);
        platform::ReportOnStandardError("try 'lastuser-setup --help' for more information");
        return UsageExitCode;
    }
    // Help and version return from here, before the terminal host is started, so their text goes
    // to plain standard output and can be piped or redirected.
    switch (options->action) {
        case ProgramAction::Help:
            return PrintAndExit(Usage);
        case ProgramAction::Version:
            return PrintAndExit(Version);
        case ProgramAction::RunScreen:
            break;
        // An action that parses but has no case above ends with the usage exit code instead of
        // falling through to the screen.
        default:
            platform::ReportOnStandardError("this option is not available yet");
            return UsageExitCode;
    }

    // The arguments are moved out, so options->arguments must not be read below this line.
    platform::SetProgramArguments(std::move(options->arguments));
    platform::SetProgramEnvironmentFromSystem();
    platform::SetProgramPathFromSystem();

    // The host starts after arguments, environment and program path are set. A failure is still
    // reported on standard error, with exit code 1.
    if (!platform::StartTerminalHost(error)) {
        platform::ReportOnStandardError(error);
        return 1;
    }
    RunSetupProgram();
}
