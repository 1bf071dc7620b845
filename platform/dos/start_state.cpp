#include "platform/dos/start_state.h"

#include <vector>

namespace platform {
namespace {

// Made on first use: registrations run during static initialisation, in any order.
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

bool ResetAtEachStart(void (*reset)()) {
    Resets().push_back(reset);
    return true;
}

void ResetStartState() {
    for (void (*reset)() : Resets()) reset();
}

}  // namespace platform
