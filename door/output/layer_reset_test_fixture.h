// The door output's state as at the start of a run, for the in-memory host to
// put back before each test (layer_reset_test.cpp).
#pragma once

#include "door/output/ansi_interpreter.h"

namespace door {

inline void ResetDoorOutputLayer() {
    AnsiFg = 0;
    AnsiBg = 0;
    AnsiBold = false;
    AnsiBlink = false;
    AnsiSavedColumn = 0;
    AnsiSavedRow = 0;
}

}  // namespace door
