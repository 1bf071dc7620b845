// What every end of the process must undo first, however it comes: a host's
// End, a signal, the lost terminal, a crash. A module registers its clean-up
// once (the save's: its named temporary file, file_save.h); every end runs
// them all (host/ending_signals.h, the in-memory host).
#pragma once

namespace platform {

// Pre: called before main, at most EndCleanUpRoom times in all.
void RegisterEndCleanUp(void (*cleanUp)());
// Runs every registered clean-up. Async-signal-safe, as each clean-up must be.
void RunEndCleanUps();

inline constexpr int EndCleanUpRoom = 4;

}  // namespace platform
