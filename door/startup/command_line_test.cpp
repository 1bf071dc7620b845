/*
 * Feeds argument lists to ParseCommandLine and compares the node, the debug switch and the log
 * files it leaves. The table covers the forms of a switch that count, the filling and cutting of
 * the node, and the order of switches, which decides what is logged and where. Each case starts
 * again from DoorSupportInit, since ParseCommandLine sets the debug switch but does not clear it.
 */
#include "door/startup/command_line.h"

#include <string>
#include <vector>

#include "door/startup/debug_log.h"
#include "door/startup/startup_test_fixture.h"

namespace door {

namespace {

using CommandLineTest = StartupTest;
using LogMap = std::map<std::string, std::vector<std::string>>;

TEST_F(CommandLineTest, NodeAndDebugSwitches) {
    const struct {
        std::vector<std::string> arguments;
        const char* node;
        bool debug;
        // File name to messages: with "/debug" ahead of "/N5" the node is logged, the other way
        // round nothing is.
        LogMap logs;
    } cases[] = {
        {{}, "001", false, {}},
        {{"/n"}, "", false, {}},
        {{"/N3"}, "003", false, {}},
        {{"/n3"}, "003", false, {}},
        {{"/N45"}, "045", false, {}},
        {{"/N123"}, "123", false, {}},
        {{"/N0012"}, "001", false, {}},
        {{"/Nodes"}, "ode", false, {}},
        {{"N5", "-n5", "/x5", "qzt"}, "001", false, {}},
        {{"/debug", "/N5"}, "005", true, {{"DEBUG005.QXD", {"GetThisNode = 005"}}}},
        {{"/N5", "/debug"}, "005", true, {}},
        {{"/DEBUG", "/n"}, "", true, {{"DEBUG.QXD", {"GetThisNode = "}}}},
        {{"/Debug", "/N5"}, "005", false, {}},
        {{"-debug"}, "001", false, {}},
        {{"/debug "}, "001", false, {}},
        {{"/N1", "/N22"}, "022", false, {}},
        {{"/debug", "/N1", "/N22", "/N1"},
         "001",
         true,
         {{"DEBUG001.QXD", {"GetThisNode = 001", "GetThisNode = 001"}}, {"DEBUG022.QXD", {"GetThisNode = 022"}}}},
        {{"/N7", "/debug", "/N8"}, "008", true, {{"DEBUG008.QXD", {"GetThisNode = 008"}}}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments) line += argument + " ";
        std::vector<std::string> arguments{"lastuser-setup"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        platform::SetProgramArguments(arguments);
        EmptyDirectory();

        DoorSupportInit();
        ParseCommandLine();
        EXPECT_EQ(Startup.ThisNode, c.node) << line;
        EXPECT_EQ(Startup.DebugMode, c.debug) << line;
        EXPECT_EQ(Logs(), c.logs) << line;
    }
}

TEST_F(CommandLineTest, TakesTheNodeFromAnyArgumentNumber) {
    // The last argument has number 299. A count cut to eight bits would be 43 and end before both
    // switches; with the full count "/N290" comes after "/N44" and wins.
    std::vector<std::string> arguments(300, "x");
    arguments[0] = "lastuser-setup";
    arguments[44] = "/N44";
    arguments[290] = "/N290";
    platform::SetProgramArguments(arguments);
    DoorSupportInit();
    ParseCommandLine();
    EXPECT_EQ(Startup.ThisNode, "290");
}

}  // namespace

}  // namespace door
