// The screen toolkit's state as at the start of a run, for the in-memory host
// to put back before each test (layer_reset_test.cpp).
#pragma once

#include "screen/cursor_unit.h"
#include "screen/key_input.h"
#include "screen/video_output.h"

namespace screen {

inline void ResetScreenLayer() {
    ScreenAttr = 0;
    LastKey = 0;
    FieldNavKeys = 0;
    StoredCursorStart = 0;
    StoredCursorEnd = 0;
}

}  // namespace screen
