/*
 * Checks the stored cursor shape and the credits banner against an in-memory host, whose
 * construction resets the screen state before each case.
 */
#include "screen/cursor_unit.h"

#include <gtest/gtest.h>

#include "platform/dos/console.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "screen/video_output.h"

namespace screen {

namespace {

TEST(CursorUnit, StoredCursorIsVisibleAfterCursorOff) {
    platform::MemoryHost host{ResetScreenState};
    CursorOff();
    ApplyStoredCursor();
    EXPECT_TRUE(platform::CursorVisible());
    EXPECT_EQ(platform::Dos.CursorShape.startLine, 0);
    EXPECT_EQ(platform::Dos.CursorShape.endLine, 0);
}

// Three credit lines, each ended by a line break, move the cursor from row 1 to row 4; without the
// banner it stays on row 1 with no delay.
TEST(CursorUnit, CreditsOnlyForTheExactFirstArgument) {
    struct Row { std::vector<std::string> args; bool shown; };
    const Row rows[] = {
        {{"prog", "Kdq?"}, true},
        {{"prog", "Kdq?", "x"}, true},
        {{"prog", "KDQ?"}, false},
        {{"prog", "x", "Kdq?"}, false},
        {{"prog"}, false},
    };
    for (const Row& row : rows) {
        // A fresh host for each row starts totalDelay at zero again.
        platform::MemoryHost host{ResetScreenState};
        platform::SetProgramArguments(row.args);
        InitCursorUnit();
        EXPECT_EQ(host.totalDelay.count(), row.shown ? 1000 : 0) << row.args.size();
        EXPECT_EQ(platform::WhereY(), row.shown ? 4 : 1);
        EXPECT_EQ(platform::MemoryHost::RowText(1) != std::string(80, ' '), row.shown);
    }
    // Clears the arguments so the last row's do not carry over into later tests.
    platform::SetProgramArguments({});
}

}  // namespace

}  // namespace screen
