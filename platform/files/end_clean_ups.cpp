#include "platform/files/end_clean_ups.h"

namespace platform {
namespace {

// Constant-initialized, so a registration during static initialization finds it ready.
using CleanUp = void (*)();
constinit CleanUp cleanUps[EndCleanUpRoom] = {};
constinit int registered = 0;

}  // namespace

void RegisterEndCleanUp(void (*cleanUp)()) {
    if (registered < EndCleanUpRoom) cleanUps[registered++] = cleanUp;
}

void RunEndCleanUps() {
    for (int i = 0; i < registered; ++i) cleanUps[i]();
}

}  // namespace platform
