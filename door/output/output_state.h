// The door output layer's state: every variable of door/output in one
// record, each as a run starts it, so one assignment puts the layer back.
#pragma once

#include <cstdint>

namespace door {

struct OutputState {
    // The ANSI interpreter's colours (ansi_interpreter.h).
    std::uint8_t AnsiFg = 0;
    std::uint8_t AnsiBg = 0;
    bool AnsiBold = false;
    bool AnsiBlink = false;
    // Zero until the first "s": a "u" before it asks for column 0, which the
    // console ignores, so the cursor stays where it is.
    std::uint8_t AnsiSavedColumn = 0;
    std::uint8_t AnsiSavedRow = 0;
};

extern OutputState Output;

// Puts the door output layer and the platform below it back as a run starts them.
void ResetOutputState();

}  // namespace door
