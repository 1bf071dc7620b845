// Where the text screen lies and under which operating environment the program
// runs: video mode, adapter, DOS or OS/2 version, DesqView and a NetWare shell.
#pragma once

#include <cstdint>
#include <string>
#include "door/startup/startup_state.h"

namespace door {

// What it finds is kept in Startup (startup_state.h).

void InitVideo();
std::uint8_t Get_Video_Mode();
// True when the adapter answers as a VGA, MCGA or EGA.
bool EGAVGASystem();
void DetectEnvironment();

}  // namespace door
