// Where the text screen lies and under which operating environment the program
// runs: video mode, adapter, DOS or OS/2 version, DesqView and a NetWare shell.
#pragma once

#include <cstdint>
#include <string>

namespace door {

extern std::uint16_t AdapterSegment;
extern std::uint16_t VideoSegment;
extern std::uint16_t VideoOffset;
// "DOS V5.0", or the OS/2 DOS box's version; at most 30 characters.
extern std::string DosVersionText;
extern bool DesqViewPresent;
// "Novell Netware Shell v" + version when a shell answers, else empty; at most 30.
extern std::string NovellText;

void InitVideo();
std::uint8_t Get_Video_Mode();
// True when the adapter answers as a VGA, MCGA or EGA.
bool EGAVGASystem();
void DetectEnvironment();

}  // namespace door
