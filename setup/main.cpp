// lastuser-setup: the setup program of the last-callers door.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_services.h"
#include "platform/terminal_host.h"
#include "setup/setup_program.h"

namespace {

constexpr std::string_view Usage =
    "Usage: lastuser-setup [qzt] [/N<node>] [/debug]\n"
    "\n"
    "Chooses the colours and switches of the last-callers door, kept in\n"
    "lastuser.CFG beside the program. Keys: Enter next field, Up/Down or h/p\n"
    "change a colour, Space toggles, digits type the prompt column, Esc saves\n"
    "and leaves.\n"
    "\n"
    "  qzt         edit the door's protocol list FLGPROT.CFG instead\n"
    "  /N<node>    node number, names the debug log DEBUG<node>.QXD\n"
    "  /debug      write the start-up debug log (also QX_DEBUG=ON)\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "RASEM names the BBS's semaphore directory, which must exist.\n";

constexpr std::string_view Version = "lastuser-setup 1.0.0\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--help") {
            std::fwrite(Usage.data(), 1, Usage.size(), stdout);
            return 0;
        }
        if (arguments[i] == "--version") {
            std::fwrite(Version.data(), 1, Version.size(), stdout);
            return 0;
        }
    }

    platform::SetProgramArguments(std::move(arguments));
    platform::SetProgramEnvironmentFromSystem();
    platform::SetProgramPathFromSystem();

    std::string error;
    if (!platform::StartTerminalHost(error)) {
        std::fprintf(stderr, "lastuser-setup: %s\n", error.c_str());
        return 1;
    }
    RunSetupProgram();
}
