/*
 * Takes the node text and the debug switch from the arguments, in order, into the shared Startup.
 * The last node switch wins. GetThisNode logs each node under the name it has just set, so node
 * switches ahead of the debug switch leave no line unless debugging was on before.
 */
#include "door/startup/command_line.h"

#include <string>

#include "door/startup/debug_log.h"
#include "platform/dos/dos_services.h"

namespace door {

namespace {

constexpr std::size_t NodeLength = 3;

bool IsNodeSwitch(const std::string& argument) {
    return argument.starts_with("/n") || argument.starts_with("/N");
}

bool IsDebugSwitch(const std::string& argument) { return argument == "/debug" || argument == "/DEBUG"; }

}  // namespace

void ParseCommandLine() {
    Startup.ThisNode = "001";
    for (int index = 1; index <= platform::ParamCount(); ++index) {
        std::string argument = platform::ParamStr(index);
        if (IsNodeSwitch(argument)) {
            GetThisNode(index);
        } else if (IsDebugSwitch(argument)) {
            Startup.DebugMode = true;
        }
    }
}

void GetThisNode(int index) {
    std::string argument = platform::ParamStr(index);
    Startup.ThisNode = argument.size() > 2 ? argument.substr(2, NodeLength) : std::string();
    // An empty text stays empty.
    if (Startup.ThisNode.size() == 1) Startup.ThisNode.insert(0, "0");
    // One character passes both steps, "3" to "03" to "003"; in the other order it would end as
    // "03".
    if (Startup.ThisNode.size() == 2) Startup.ThisNode.insert(0, "0");
    WriteDebug("GetThisNode = " + Startup.ThisNode);
}

}  // namespace door
