// The program's state as a run starts it. A file that keeps state registers,
// beside it, how to put it back; the in-memory host of the tests puts every
// registered state back before each test, so none sees what another left, and
// a new variable is reset where it is defined, not in a list kept elsewhere.
#pragma once

namespace platform {

// Registers `reset` (captureless, run in the order registered); returns true,
// for a registration at namespace scope:
//   [[maybe_unused]] const bool reset = ResetAtEachStart([] { Count = 0; });
bool ResetAtEachStart(void (*reset)());

// Runs every registered reset.
void ResetStartState();

}  // namespace platform
