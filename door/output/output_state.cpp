/*
 * Holds the one shared output state and resets it together with the DOS state below.
 */
#include "door/output/output_state.h"

#include "platform/dos/dos_state.h"

namespace door {

OutputState Output;

void ResetOutputState() {
    platform::ResetDosState();
    Output = {};
}

}  // namespace door
