/*
 * Holds the toolkit's single shared state record and its reset.
 */
#include "screen/screen_state.h"

#include "platform/dos/dos_state.h"

namespace screen {

ScreenState Screen;

void ResetScreenState() {
    platform::ResetDosState();
    Screen = {};
}

}  // namespace screen
