// The tests' build of the program waits 1 second for another run's save lock
// where the program waits 5: linked in place of platform/dos/save_lock_wait.cpp.
#include "platform/dos/save_lock.h"

namespace platform {

std::chrono::milliseconds SaveLockWait() { return std::chrono::seconds(1); }

}  // namespace platform
