// The node number and the debug switch from the command line.
#pragma once

namespace door {

// "/n..." or "/N..." gives the node, exactly "/debug" or "/DEBUG" the debug log.
void ParseCommandLine();
// Startup.ThisNode := the first three characters after the switch of argument index,
// filled to three with leading "0" when one or two characters long.
void GetThisNode(int index);

}  // namespace door
