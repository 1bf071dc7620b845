/*
 * Fixes at five seconds the wait that SaveLockWait returns.
 */
#include "platform/dos/save_lock.h"

namespace platform {

std::chrono::milliseconds SaveLockWait() { return std::chrono::seconds(5); }

}  // namespace platform
