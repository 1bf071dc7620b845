#include "platform/files/end_clean_ups.h"

namespace platform {
namespace {

// Constant-initialized, so a registration during static initialization finds it ready;
// outside the layer's record (files_state.h), as a registration is once a process.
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
