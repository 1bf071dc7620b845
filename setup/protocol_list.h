// The hidden mode of the setup program: the list of the door's ten
// file-transfer protocols and the form that edits one of them.
#pragma once

#include <cstdint>
#include <string_view>

namespace setup {

// The first command-line argument "qzt", in any letter case, selects the mode.
bool IsProtocolModeArgument(std::string_view firstArgument);

// The whole mode: loads FLGPROT.CFG, runs the list, writes the file and ends
// the program with exit code 0, the list left on the screen.
[[noreturn]] void RunProtocolList();

// Edits entry n (1 to 10) of Program.ProtocolTable in place; the screen comes back as
// it was and LastKey is 0 afterwards.
void EditProtocol(std::uint8_t n);

// The panel that tells the operator what the door expects of a protocol.
void ShowInstallInfo();

}  // namespace setup
