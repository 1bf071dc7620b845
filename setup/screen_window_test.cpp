// The program's screens through the window of a terminal of 24 and 23 rows:
// what the user reads or acts on stays in view on each of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/text_buffer.h"
#include "platform/terminal/row_window.h"
#include "screen/cursor_unit.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/field_editors.h"
#include "setup/protocol_list.h"
#include "setup/protocol_test_fixture.h"
#include "setup/setup_screen.h"

namespace setup {

namespace {

using platform::RowWindow;

constexpr std::uint8_t Enter = 13;

platform::Frame ScreenNow() {
    platform::Frame frame;
    frame.cells = platform::Dos.TextBuffer;
    frame.cursorX = platform::WhereX();
    frame.cursorY = platform::WhereY();
    const bool hidden = (platform::Dos.CursorShape.startLine & 0x20) != 0;
    frame.cursor = hidden ? platform::CursorLook::Hidden : platform::CursorLook::Normal;
    return frame;
}

// Rows `first` to `last`, and the cursor's row when it shows, lie in the
// window the screen as it stands now gets on a terminal of `rows` rows.
::testing::AssertionResult InView(int rows, int first, int last) {
    const platform::Frame frame = ScreenNow();
    const RowWindow window = platform::ChooseRowWindow(frame, rows);
    const int bottom = window.top + window.rows - 1;
    if (window.rows != rows || window.top < 1 || bottom > platform::ScreenRows)
        return ::testing::AssertionFailure() << "window " << window.top << "+" << window.rows;
    const bool cursorHidden =
        frame.cursor != platform::CursorLook::Hidden && (frame.cursorY < window.top || frame.cursorY > bottom);
    if (first < window.top || last > bottom || cursorHidden)
        return ::testing::AssertionFailure() << "rows " << window.top << "-" << bottom << " hide rows " << first << "-"
                                             << last << " or the cursor's row " << frame.cursorY;
    return ::testing::AssertionSuccess();
}

class SetupScreenWindow : public ::testing::Test {
protected:
    platform::MemoryHost host{setup::ResetSetupState};
    void SetUp() override {
        screen::InitScreenToolkit();
        SetConfigDefaults();
        screen::Screen.FieldNavKeys = 1;
    }
};

// Every field's label and value (rows 4-15), the preview (20-23) and the key
// help (25), whichever field is edited; 25 rows and more show all.
TEST_F(SetupScreenWindow, EachFieldShowsEveryLabelThePreviewAndTheKeyHelp) {
    for (int field = 1; field <= 15; ++field) {
        SCOPED_TRACE("field " + std::to_string(field));
        SetConfigDefaults();
        for (int i = 1; i < field; ++i) host.PushKeys({Enter});
        DrawSetupScreen();
        EXPECT_THROW(RunFieldLoop(), platform::KeysExhausted);
        for (int rows : {24, 23}) {
            SCOPED_TRACE(std::to_string(rows) + " rows");
            EXPECT_TRUE(InView(rows, 3, 25));
        }
        EXPECT_EQ(platform::ChooseRowWindow(ScreenNow(), 25), (RowWindow{1, 25}));
        EXPECT_EQ(platform::ChooseRowWindow(ScreenNow(), 60), (RowWindow{1, 25}));
    }
    // Only the title bar, and at 23 rows the background row below it, are hidden.
    EXPECT_EQ(platform::ChooseRowWindow(ScreenNow(), 24), (RowWindow{2, 24}));
    EXPECT_EQ(platform::ChooseRowWindow(ScreenNow(), 23), (RowWindow{3, 23}));
}

// The closing screen, cleared in a colour field's black or a switch's grey, is
// written from the top: its lines stay, blank rows below them go.
TEST_F(SetupScreenWindow, TheClosingScreenShowsItsLines) {
    for (int field : {1, 12}) {
        SCOPED_TRACE("left from field " + std::to_string(field));
        for (int i = 1; i < field; ++i) host.PushKeys({Enter});
        host.PushKeys({27});
        DrawSetupScreen();
        RunFieldLoop();
        ShowExitScreen();
        for (int rows : {24, 23}) EXPECT_TRUE(InView(rows, 1, 6)) << rows << " rows";
    }
}

TEST_F(SetupScreenWindow, TheCreditsStandAtTheTop) {
    platform::SetProgramArguments({"lastuser-setup", "Kdq?"});
    screen::InitCursorUnit();
    platform::SetProgramArguments({});
    ASSERT_NE(platform::MemoryHost::RowText(1).find("setup-utility"), std::string::npos);
    for (int rows : {24, 23}) EXPECT_TRUE(InView(rows, 1, 3)) << rows << " rows";
}

class ProtocolListWindow : public ProtocolFile {
protected:
    void SetUp() override {
        ProtocolFile::SetUp();
        screen::InitScreenToolkit();
        screen::Screen.FieldNavKeys = 1;
    }
};

// The list box (rows 3-14); in the form, the form's box (8-12) with each
// field, and the information panel (14-23).
TEST_F(ProtocolListWindow, TheListTheFormAndItsPanelStayInView) {
    struct Case {
        const char* where;
        std::vector<std::uint8_t> keys;
        int first, last;
    };
    for (const Case& step : {Case{"list", {}, 3, 14}, Case{"list, bar moved", {0, 80, 0, 80}, 3, 14},
                             Case{"form, name", {Enter}, 8, 23}, Case{"form, download", {Enter, Enter}, 8, 23},
                             Case{"form, upload", {Enter, Enter, Enter}, 8, 23},
                             Case{"list after the form", {Enter, 27}, 3, 14}}) {
        SCOPED_TRACE(step.where);
        for (std::uint8_t code : step.keys) host.keys.push_back(code);
        EXPECT_THROW(RunProtocolList(), platform::KeysExhausted);
        for (int rows : {24, 23}) EXPECT_TRUE(InView(rows, step.first, step.last)) << rows << " rows";
    }
}

}  // namespace

}  // namespace setup
