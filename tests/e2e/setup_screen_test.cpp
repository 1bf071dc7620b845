// The setup screen of lastuser-setup on a pseudo-terminal: every cell of it,
// the editors with the preview following each key, the closing screen and the
// lastuser.CFG written at the end.
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <vterm.h>

#include "platform/dos/cp437.h"
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"
#include "tests/e2e/vga_colours.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::AttributeAt;
using e2e::AttributeText;
using e2e::Bytes;
using e2e::ProgramDirectory;
using e2e::PtyOptions;
using e2e::PtySession;
using e2e::TextAt;

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr std::size_t RecordSize = 25;

// The record of a missing file: colours and header length 1, the rest 0.
Bytes DefaultRecord() {
    Bytes record(RecordSize, 0);
    std::fill_n(record.begin(), 11, std::uint8_t{1});
    return record;
}

// The record of a missing file with one byte changed.
Bytes DefaultRecordWith(std::size_t offset, std::uint8_t value) {
    Bytes record = DefaultRecord();
    record[offset] = value;
    return record;
}

// The program ended with code 0 and left exactly `want` in lastuser.CFG.
::testing::AssertionResult EndedWritingRecord(const std::optional<e2e::ExitStatus>& status,
                                              const ProgramDirectory& dir, const Bytes& want) {
    if (!status) return ::testing::AssertionFailure() << "the program did not end";
    if (!status->exited || status->code != 0)
        return ::testing::AssertionFailure() << "ended with code " << status->code << ", signal " << status->signal;
    std::optional<Bytes> file = dir.Read("lastuser.CFG");
    if (file != want)
        return ::testing::AssertionFailure() << "lastuser.CFG holds " << ::testing::PrintToString(file) << ", not "
                                             << ::testing::PrintToString(want);
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// The screen the program must show with the defaults, built from its layout.

using ScreenPicture = std::array<std::u32string, Rows>;

void Put(ScreenPicture& screen, int x, int y, std::u32string_view text) {
    screen[static_cast<std::size_t>(y - 1)].replace(static_cast<std::size_t>(x - 1), text.size(), text);
}

// Double horizontal and single vertical lines, blank inside.
void Box(ScreenPicture& screen, int x1, int y1, int x2, int y2) {
    for (int x = x1 + 1; x < x2; ++x) {
        Put(screen, x, y1, U"═");
        Put(screen, x, y2, U"═");
    }
    for (int y = y1 + 1; y < y2; ++y) {
        Put(screen, x1, y, U"│");
        Put(screen, x2, y, U"│");
        Put(screen, x1 + 1, y, std::u32string(static_cast<std::size_t>(x2 - x1 - 1), U' '));
    }
    Put(screen, x1, y1, U"╒");
    Put(screen, x2, y1, U"╕");
    Put(screen, x1, y2, U"╘");
    Put(screen, x2, y2, U"╛");
}

struct PlacedText {
    int x, y;
    std::u32string_view text;
};

constexpr std::array<PlacedText, 17> Labels = {{
    {7, 4, U"Length Headeransi       :"},  {7, 5, U"Color Number caller/node:"},
    {7, 6, U"Color name caller       :"},  {7, 7, U"Color Place caller      :"},
    {7, 8, U"Color baudrates/stats   :"},  {7, 9, U"Color Total x caller    :"},
    {7, 10, U"Color login caller      :"}, {7, 11, U"Color logoff caller     :"},
    {7, 12, U"Color total x called    :"}, {7, 13, U"Color number x called   :"},
    {7, 14, U"Color bottom text       :"}, {7, 15, U"[use UP/DOWN to change]"},
    {37, 4, U"Local logons on/off     :"}, {37, 5, U"More Prompting on/off   :"},
    {37, 6, U"Use Handles on/off      :"}, {37, 7, U"[use Space to toggle]"},
    {37, 9, U"X-Cursorpos Prompt      :"},
}};

// The sample lines, one item per record colour in record order.
constexpr std::array<PlacedText, 10> SampleItems = {{
    {6, 21, U"1"},
    {8, 21, U"Sample Q. Caller Jr"},
    {28, 21, U"Sampleton"},
    {38, 21, U"28800"},
    {44, 21, U"75"},
    {47, 21, U"15:00"},
    {53, 21, U"16:00"},
    {6, 22, U"Total calls to Quartz Harbour :"},
    {37, 22, U"456"},
    {42, 22, U"K∙W∙D Roll version 1.0"},
}};

// The title bar up to the maker's notice, whose wording is the program's own.
constexpr int NoticeColumn = 46;

ScreenPicture DefaultSetupScreen() {
    ScreenPicture screen;
    screen.fill(std::u32string(Columns, U'░'));
    screen[0] = std::u32string(Columns, U' ');
    Put(screen, 2, 1, U"K∙W∙D Roll setup-utility v1.0");
    Box(screen, 5, 3, 75, 18);
    screen[24] = std::u32string(Columns, U' ');
    Put(screen, 35, 25, U"Press ESC to save");
    Box(screen, 3, 20, 78, 23);
    for (const PlacedText& label : Labels) Put(screen, label.x, label.y, label.text);
    for (int y = 4; y <= 14; ++y) Put(screen, 32, y, U"1");
    for (int y = 4; y <= 6; ++y) Put(screen, 63, y, U"NOPE");
    Put(screen, 63, 9, U"0");
    for (const PlacedText& item : SampleItems) Put(screen, item.x, item.y, item.text);
    return screen;
}

std::string Utf8Of(std::u32string_view text) {
    std::string utf8;
    for (char32_t c : text) utf8 += e2e::Utf8(c);
    return utf8;
}

std::u32string ShownRow(const PtySession& pty, int y) {
    std::u32string row;
    for (int x = 1; x <= Columns; ++x) row += pty.CellAt(x, y).glyph;
    return row;
}

// Every row as the picture has it; the title bar only up to the notice, which
// must start at its column and stay within the bar.
void ExpectScreen(const PtySession& pty, const ScreenPicture& picture) {
    for (int y = 1; y <= Rows; ++y) {
        std::u32string shown = ShownRow(pty, y);
        std::u32string want = picture[static_cast<std::size_t>(y - 1)];
        if (y == 1) {
            EXPECT_NE(shown[NoticeColumn - 1], U' ') << "no maker's notice at column " << NoticeColumn;
            shown.resize(NoticeColumn - 1);
            want.resize(NoticeColumn - 1);
        }
        EXPECT_EQ(Utf8Of(shown), Utf8Of(want)) << "row " << y;
    }
}

struct CellAttribute {
    const char* what;
    int x, y;
    int attribute;
};

const std::vector<CellAttribute> SetupScreenAttributes = {
    {"title bar, left end", 1, 1, 0x71},
    {"title", 2, 1, 0x71},
    {"title bar, right end", 80, 1, 0x71},
    {"background", 1, 2, 0x07},
    {"background left of the panel shadow", 6, 19, 0x07},
    {"background right of the panel shadow", 78, 19, 0x07},
    {"panel corner", 5, 3, 0x71},
    {"panel side", 75, 10, 0x71},
    {"panel inside", 6, 4, 0x71},
    {"label, first cell", 7, 4, 0x7F},
    {"label, colon", 31, 14, 0x7F},
    {"colour hint", 7, 15, 0x7F},
    {"toggle hint", 37, 7, 0x7F},
    {"prompt label", 37, 9, 0x7F},
    {"header length value", 32, 4, 0x70},
    {"bottom text colour value", 32, 14, 0x70},
    {"first toggle value", 63, 4, 0x70},
    {"prompt column value", 63, 9, 0x70},
    {"panel shadow, right, top", 76, 4, 0x08},
    {"panel shadow, right, bottom", 77, 19, 0x08},
    {"panel shadow, bottom, left end", 7, 19, 0x08},
    {"preview corner", 3, 20, 0x07},
    {"preview inside", 4, 21, 0x07},
    {"preview shadow, right", 79, 21, 0x08},
    {"preview shadow, bottom, left end", 5, 24, 0x08},
    {"preview shadow, corner", 80, 24, 0x08},
    {"below the preview shadow's start", 4, 24, 0x07},
    {"sample number", 6, 21, 0x01},
    {"sample name", 8, 21, 0x01},
    {"sample logoff", 57, 21, 0x01},
    {"sample version line", 63, 22, 0x01},
    {"key help, left end", 1, 25, 0x71},
    {"key help", 35, 25, 0x71},
    {"key help, right end", 80, 25, 0x71},
};

TEST(SetupScreen, StartedInAnEmptyDirectoryShowsEveryCell) {
    ProgramDirectory dir;
    PtySession pty(dir.Options());
    ASSERT_TRUE(e2e::SetupScreenShown(pty));

    ExpectScreen(pty, DefaultSetupScreen());
    for (const CellAttribute& cell : SetupScreenAttributes)
        EXPECT_EQ(AttributeText(AttributeAt(pty, cell.x, cell.y)), AttributeText(cell.attribute))
            << cell.what << " at (" << cell.x << "," << cell.y << ")";
    // The first field waits for a key with the cursor on its value.
    EXPECT_TRUE(pty.CursorVisible());
    EXPECT_EQ(pty.CursorX(), 32);
    EXPECT_EQ(pty.CursorY(), 4);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{}) << "a file was written before leaving";
}

// On eight colours (the Linux console's, or asked for) the PC colours become
// the ANSI ones (blue is 4) with bright foregrounds as bold.
struct EightColourCell {
    const char* what;
    int x, y;
    int foreground, background;
    bool bold;
};

const std::vector<EightColourCell> EightColourCells = {
    {"title 71h", 2, 1, 4, 7, false},       {"background 07h", 1, 2, 7, 0, false},
    {"label 7Fh", 7, 4, 7, 7, true},        {"value 70h", 32, 4, 0, 7, false},
    {"shadow 08h", 76, 4, 0, 0, true},      {"sample 01h", 8, 21, 4, 0, false},
};

TEST(SetupScreen, EightColourTerminalsShowTheSameScreen) {
    for (const char* term : {"linux", "xterm"}) {
        SCOPED_TRACE(term);
        ProgramDirectory dir;
        PtyOptions options = dir.Options();
        options.term = term;
        if (options.term == "xterm") options.environment.push_back("LASTUSER_COLOURS=8");
        PtySession pty(options);
        ASSERT_TRUE(e2e::SetupScreenShown(pty));
        ExpectScreen(pty, DefaultSetupScreen());
        for (const EightColourCell& cell : EightColourCells) {
            e2e::Cell shown = pty.CellAt(cell.x, cell.y);
            EXPECT_EQ(shown.foreground.index, cell.foreground) << cell.what;
            EXPECT_EQ(shown.background.index, cell.background) << cell.what;
            EXPECT_EQ(shown.bold, cell.bold) << cell.what;
        }
    }
}

// A BBS terminal shows code page 437 itself: every glyph goes out as its own
// byte (read back here through the code page), with 8 colours and bold, and not
// one UTF-8 sequence.
TEST(SetupScreen, CodePage437TerminalsShowEveryCellFromSingleBytes) {
    struct Cp437Terminal {
        const char* term;
        std::vector<std::string> arguments;
    };
    for (const Cp437Terminal& terminal : {Cp437Terminal{"ansi-bbs", {}}, Cp437Terminal{"xterm", {"--charset=cp437"}}}) {
        SCOPED_TRACE(terminal.term);
        ProgramDirectory dir;
        PtyOptions options = dir.Options(terminal.arguments);
        options.term = terminal.term;
        options.codePage437 = true;
        PtySession pty(options);
        ASSERT_TRUE(e2e::SetupScreenShown(pty));
        ExpectScreen(pty, DefaultSetupScreen());
        for (const CellAttribute& cell : SetupScreenAttributes)
            EXPECT_EQ(e2e::AttributeFault(pty.CellAt(cell.x, cell.y), static_cast<std::uint8_t>(cell.attribute),
                                          platform::ColourLevel::Eight),
                      "")
                << cell.what;
        for (int byte = 1; byte < 256; ++byte) {
            std::string utf8 = e2e::Utf8(platform::Cp437Glyph[static_cast<std::size_t>(byte)]);
            if (utf8.size() > 1) {
                EXPECT_EQ(pty.Output().find(utf8), std::string::npos) << "UTF-8 of byte " << byte;
            }
        }
        EXPECT_TRUE(EndedWritingRecord(e2e::LeaveWithEsc(pty), dir, DefaultRecord()));
    }
}

// A PC ANSI terminal wraps as soon as column 80 is written, so its bottom right
// cell is never written: after the credits or the debug notice (which leave it
// 07h) the key-help bar still ends in 71h there, and the closing screen from a
// colour field is black there too.
TEST(SetupScreen, ThePcAnsiBottomRightCellTakesEachScreensColours) {
    struct Start {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    };
    for (const Start& start : {Start{"credits", {"Kdq?"}, {}}, Start{"debug notice", {}, {"QX_DEBUG=ON"}},
                               Start{"plain start", {}, {}}}) {
        SCOPED_TRACE(start.what);
        ProgramDirectory dir;
        PtyOptions options = dir.Options(start.arguments);
        for (const std::string& variable : start.environment) options.environment.push_back(variable);
        options.term = "ansi";
        options.codePage437 = true;
        PtySession pty(options);
        ASSERT_TRUE(e2e::SetupScreenShown(pty));
        pty.Pump(100ms);
        EXPECT_EQ(e2e::AttributeFault(pty.CellAt(80, 25), 0x71, platform::ColourLevel::Eight), "");
        pty.Send("\x1b");
        ASSERT_TRUE(pty.WaitForText(1, "Thanx for using"));
        pty.Pump(100ms);
        // Cleared in the last sample item's colour, 01h, which shows as black here.
        EXPECT_EQ(e2e::AttributeFault(pty.CellAt(80, 25), 0x01, platform::ColourLevel::Eight), "");
        EXPECT_EQ(e2e::AttributeFault(pty.CellAt(79, 25), 0x01, platform::ColourLevel::Eight), "");
        auto status = pty.WaitForExit();
        ASSERT_TRUE(status && status->exited);
        EXPECT_EQ(status->code, 0);
    }
}

// ---------------------------------------------------------------------------
// The editors

struct ColourStep {
    const char* key;
    const char* bytes;
    int colour;  // of "Color name caller" afterwards
};

TEST(ColourField, UpAndDownRecolourTheSampleAtOnceAndWrapAtBothEnds) {
    ProgramDirectory dir;
    PtySession pty(dir.Options());
    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    pty.Send("\r\r");
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorX() == 32 && pty.CursorY() == 6; }))
        << "not on \"Color name caller\"";

    for (ColourStep step : {ColourStep{"Up (xterm)", "\x1b[A", 2}, ColourStep{"p", "p", 1},
                            ColourStep{"P, down from 1", "P", 15}, ColourStep{"Up (application mode), up from 15",
                                                                                  "\x1bOA", 1},
                            ColourStep{"h", "h", 2}}) {
        SCOPED_TRACE(step.key);
        pty.Send(step.bytes);
        EXPECT_TRUE(pty.WaitUntil([&] { return AttributeAt(pty, 8, 21) == step.colour; }, 1s))
            << "the sample name is " << AttributeText(AttributeAt(pty, 8, 21));
        std::string value = std::to_string(step.colour);
        value.resize(3, ' ');
        EXPECT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 32, 6, 3) == value; }, 1s))
            << "the value reads \"" << TextAt(pty, 32, 6, 3) << "\"";
        // Only the name's item changes.
        EXPECT_EQ(AttributeAt(pty, 6, 21), 0x01);
        EXPECT_EQ(AttributeAt(pty, 28, 21), 0x01);
        EXPECT_EQ(AttributeAt(pty, 27, 21), 0x07);
        EXPECT_EQ(pty.CursorX(), 32);
        EXPECT_EQ(pty.CursorY(), 6);
    }

    EXPECT_TRUE(EndedWritingRecord(e2e::LeaveWithEsc(pty), dir, DefaultRecordWith(1, 2)));
}

// The closing screen: its lines from the top, cleared in `blank`, the text in
// light cyan on the same background.
::testing::AssertionResult ClosingScreenShown(PtySession& pty, int blank) {
    auto first = pty.WaitForRow(1, "■ Thanx for using...");
    if (!first) return first;
    std::vector<std::string> faults;
    auto expectRow = [&](int y, std::string_view text) {
        if (pty.RowText(y) != text) faults.push_back("row " + std::to_string(y) + " reads \"" + pty.RowText(y) + "\"");
    };
    expectRow(2, "");
    std::string dial = pty.RowText(3);
    std::string_view support = " for support (\"Quartz Harbour\")";
    if (dial.rfind("■ Dial ", 0) != 0 || dial.size() < support.size() ||
        dial.compare(dial.size() - support.size(), support.size(), support) != 0)
        faults.push_back("row 3 reads \"" + dial + "\"");
    expectRow(4, "■ This bbs is online from 20:30 until 07:00");
    expectRow(5, "  PLEASE REPORT ANY ERRORS AT THAT BBS!!");
    for (int y = 6; y <= Rows; ++y) expectRow(y, "");
    int text = (blank & 0xF0) | 0x0B;
    // The blanks of the lines are text as well; behind the lines lies the cleared screen.
    for (auto [x, y, want] : {std::array{1, 1, text}, std::array{2, 1, text}, std::array{1, 5, text},
                              std::array{40, 5, text}, std::array{21, 1, blank}, std::array{1, 2, blank},
                              std::array{41, 5, blank}, std::array{40, 12, blank}, std::array{80, 25, blank}})
        if (AttributeAt(pty, x, y) != want)
            faults.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                             AttributeText(AttributeAt(pty, x, y)) + ", not " + AttributeText(want));
    if (faults.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(faults) << "\n" << pty.ScreenText();
}

TEST(ToggleField, SpaceSwitchesAndTheClosingScreenStaysLightGrey) {
    ProgramDirectory dir;
    PtySession pty(dir.Options());
    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    pty.Send(std::string(11, '\r'));
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorX() == 63 && pty.CursorY() == 4; }))
        << "not on \"Local logons on/off\"";
    for (const char* shown : {"YEAH", "NOPE", "YEAH"}) {
        pty.Send(" ");
        EXPECT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 63, 4, 4) == shown; }, 1s))
            << "want " << shown << ", the value reads \"" << TextAt(pty, 63, 4, 4) << "\"";
        EXPECT_EQ(AttributeAt(pty, 63, 4), 0x70);
    }

    pty.Send("\x1b");
    // Left from a toggle, the closing screen is cleared in the field loop's 70h.
    EXPECT_TRUE(ClosingScreenShown(pty, 0x70));
    EXPECT_TRUE(EndedWritingRecord(pty.WaitForExit(), dir, DefaultRecordWith(20, 1)));
}

// The prompt column from its start value, a few keys, then Enter: what the
// cells show at each step, and at the end the value that is saved.
struct PromptRun {
    const char* name;
    std::int16_t start;  // in the file; 0 without a file
    std::vector<std::pair<const char*, const char*>> steps;  // bytes sent, columns 63-65 then
    const char* shownAfterEnter;
    std::uint8_t saved;
};

TEST(PromptColumnField, ShowsTheValueItSaves) {
    const PromptRun runs[] = {
        {"from the default 0", 0, {{"4", "4▒ "}, {"0", "40 "}}, "40 ", 40},
        {"99 from 0", 0, {{"9", "9▒ "}, {"9", "99 "}}, "80 ", 80},
        {"25 from the file, one Backspace", 25, {{"\x7f", "2▒ "}}, "2  ", 2},
    };
    for (const PromptRun& run : runs) {
        SCOPED_TRACE(run.name);
        ProgramDirectory dir;
        Bytes record = DefaultRecord();
        if (run.start != 0) {
            record[23] = static_cast<std::uint8_t>(run.start);
            dir.Write("lastuser.CFG", record);
        }
        PtySession pty(dir.Options());
        ASSERT_TRUE(e2e::SetupScreenShown(pty));
        pty.Send(std::string(14, '\r'));
        // The places for two digits, the cursor where the next digit goes: on a 0, behind other values.
        const int cursor = run.start == 0 ? 63 : 65;
        ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorX() == cursor && pty.CursorY() == 9; }))
            << "the prompt column reads \"" << TextAt(pty, 63, 9, 3) << "\"\n" << pty.ScreenText();
        // The stored one-line shape: visible, thin and steady.
        EXPECT_TRUE(pty.CursorVisible());
        EXPECT_FALSE(pty.CursorBlinking());
        EXPECT_EQ(pty.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
        for (auto [bytes, shown] : run.steps) {
            pty.Send(bytes);
            EXPECT_TRUE(pty.WaitUntil([&, shown = shown] { return TextAt(pty, 63, 9, 3) == shown; }, 1s))
                << "want \"" << shown << "\", the prompt column reads \"" << TextAt(pty, 63, 9, 3) << "\"";
        }
        // Enter saves the value, shows it in place of what was typed and goes on to the first field.
        pty.Send("\r");
        EXPECT_TRUE(pty.WaitUntil([&] { return pty.CursorX() == 32 && pty.CursorY() == 4; }));
        EXPECT_EQ(TextAt(pty, 63, 9, 3), run.shownAfterEnter);
        EXPECT_EQ(pty.CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK) << "CursorOn shows the terminal's own cursor again";
        record[23] = run.saved;
        EXPECT_TRUE(EndedWritingRecord(e2e::LeaveWithEsc(pty), dir, record));
    }
}

// ---------------------------------------------------------------------------
// Leaving, and lastuser.CFG

TEST(ClosingScreen, EscAtOnceShowsItOnBlackPausesAndWritesTheDefaults) {
    ProgramDirectory dir;
    PtySession pty(dir.Options());
    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    Clock::time_point esc = Clock::now();
    pty.Send("\x1b");
    // Left from a colour field: cleared in the last sample item's 01h.
    ASSERT_TRUE(ClosingScreenShown(pty, 0x01));
    EXPECT_FALSE(pty.CursorVisible()) << "the cursor comes back only after the pause";
    EXPECT_EQ(dir.Files(), std::vector<std::string>{}) << "written before the pause";

    auto status = pty.WaitForExit(4s);
    Clock::time_point end = Clock::now();
    ASSERT_TRUE(status) << "still running 4 s after Esc";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_GE(end - esc, 1400ms) << "the closing screen did not stand for 1.5 s";
    EXPECT_EQ(dir.Read("lastuser.CFG"), DefaultRecord());
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lastuser.CFG"});
    EXPECT_EQ(dir.WorkingFiles(), std::vector<std::string>{}) << "written into the current directory";
    // The closing screen stays readable on the terminal.
    EXPECT_NE(pty.ScreenText().find("■ This bbs is online from 20:30 until 07:00"), std::string::npos)
        << pty.ScreenText();
}

// Where the cursor is hidden, a repaint leaves it hidden on every terminal:
// the protocol list (cursor off from the start) and the closing screen at 24
// rows, where the window moves and repaints. The Linux console's own cursor
// reset once showed it again at (80,25).
TEST(CursorOff, ARepaintLeavesTheCursorHidden) {
    for (const char* term : {"linux", "xterm-256color"}) {
        SCOPED_TRACE(term);
        ProgramDirectory dir;
        PtyOptions list = dir.Options({"qzt"});
        list.term = term;
        PtySession listRun(list);
        ASSERT_TRUE(listRun.WaitForText(3, "Protocol-listing"));
        listRun.Pump(100ms);
        EXPECT_FALSE(listRun.CursorVisible()) << "in the protocol list";
        listRun.Send("\x1b");
        EXPECT_TRUE(listRun.WaitForExit());

        PtyOptions screen = dir.Options();
        screen.term = term;
        screen.rows = 24;
        PtySession screenRun(screen);
        ASSERT_TRUE(screenRun.WaitForText(24, "Press ESC to save"));
        screenRun.Send("\x1b");
        ASSERT_TRUE(screenRun.WaitForText(1, "Thanx for using"));
        EXPECT_FALSE(screenRun.CursorVisible()) << "on the closing screen at 24 rows";
        EXPECT_TRUE(screenRun.WaitForExit());
    }
}

TEST(ConfigFile, ALongerFileIsShownAndWrittenBackWith25BytesKeepingTheReservedOnes) {
    ProgramDirectory dir;
    const Bytes file = {2,    3,    4,    5,    6,    7,    9,    10,   11,   12,   14,   0xA0, 0xA1, 0xA2, 0xA3,
                        0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 1,    0,    1,    25,   0,    0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    dir.Write("lastuser.CFG", file);
    PtySession pty(dir.Options());
    ASSERT_TRUE(e2e::SetupScreenShown(pty));

    EXPECT_EQ(TextAt(pty, 32, 4, 3), "14 ");
    for (int i = 0; i < 10; ++i) {
        std::string value = std::to_string(file[static_cast<std::size_t>(i)]);
        EXPECT_EQ(TextAt(pty, 32, 5 + i, static_cast<int>(value.size())), value) << "colour byte " << i;
        const auto& item = SampleItems[static_cast<std::size_t>(i)];
        EXPECT_EQ(AttributeAt(pty, item.x, item.y), file[static_cast<std::size_t>(i)]) << "sample item " << i;
    }
    EXPECT_EQ(TextAt(pty, 63, 4, 4), "YEAH");
    EXPECT_EQ(TextAt(pty, 63, 5, 4), "NOPE");
    EXPECT_EQ(TextAt(pty, 63, 6, 4), "YEAH");
    EXPECT_EQ(TextAt(pty, 63, 9, 3), "25 ");

    EXPECT_TRUE(EndedWritingRecord(e2e::LeaveWithEsc(pty), dir, Bytes(file.begin(), file.begin() + RecordSize)));
}

// Values only a file can bring go back as they were, except where an editor
// touches them: a colour byte at any key in its field, a switch at Space, a
// column above 80 when its field is left.
TEST(ConfigFile, ValuesOnlyAFileCanBringChangeOnlyWhereAnEditorTouchesThem) {
    const Bytes file = {0, 200, 16, 0, 255, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 2, 7, 255, 0x2C, 0x01};
    Bytes passed = file;  // every colour field passed: 0 becomes 15, 16-255 become 1
    for (std::size_t i = 0; i <= 10; ++i) passed[i] = file[i] == 0 ? 15 : 1;
    struct Row {
        const char* what;
        Bytes stored;
        std::string keys;  // before the Esc that leaves
        Bytes saved;
    };
    Bytes atOnce = file;
    atOnce[10] = 15;
    Bytes headerOfTwenty = file;
    headerOfTwenty[10] = 20;
    Bytes headerOfTwentyLeft = file;
    headerOfTwentyLeft[10] = 1;
    Bytes allFields = passed;
    allFields[23] = 80, allFields[24] = 0;
    Bytes spaced = passed;
    spaced[20] = 0;
    Bytes negative = file;
    negative[23] = 0xFB, negative[24] = 0xFF;  // -5
    Bytes negativePassed = passed;
    negativePassed[23] = 0xFB, negativePassed[24] = 0xFF;
    const std::vector<Row> rows = {
        {"Esc at once: the header length alone", file, "", atOnce},
        {"Esc at once on a header length of 20", headerOfTwenty, "", headerOfTwentyLeft},
        {"every field passed with Enter", file, std::string(15, '\r'), allFields},
        {"Space on a switch of 2", file, std::string(11, '\r') + " ", spaced},
        {"a negative column passed", negative, std::string(15, '\r'), negativePassed},
    };
    // Side by side: each run stands 1.5 s on its closing screen.
    std::vector<std::unique_ptr<ProgramDirectory>> dirs;
    std::vector<std::unique_ptr<PtySession>> runs;
    for (const Row& row : rows) {
        dirs.push_back(std::make_unique<ProgramDirectory>());
        dirs.back()->Write("lastuser.CFG", row.stored);
        runs.push_back(std::make_unique<PtySession>(dirs.back()->Options()));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        ASSERT_TRUE(e2e::SetupScreenShown(*runs[i]));
        runs[i]->Send(rows[i].keys + "\x1b");
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_TRUE(EndedWritingRecord(runs[i]->WaitForExit(), *dirs[i], rows[i].saved));
    }
}

// A file the screen could not save stops it before it shows anything: no
// values that are not the file's, no edits to lose.
TEST(ConfigFile, AReadOnlyFileStopsTheScreenBeforeItShowsAnythingLeavingItUntouched) {
    ProgramDirectory dir;
    const Bytes file = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 40, 0};
    dir.Write("lastuser.CFG", file);
    ASSERT_EQ(::chmod(dir.File("lastuser.CFG").c_str(), 0444), 0);
    PtyOptions options = dir.Options();
    options.captureStderr = true;
    PtySession pty(options);
    auto status = pty.WaitForExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 5);
    EXPECT_FALSE(pty.ShowsText("Press ESC to save")) << pty.ScreenText();
    const std::string path = dir.File("lastuser.CFG");
    EXPECT_EQ(pty.Stderr(), "lastuser-setup: runtime error 5 (access denied): " + path + " (read-only: chmod u+w " +
                                path + " to edit it, or --show to read it)\n");
    EXPECT_EQ(dir.Read("lastuser.CFG"), file);
    struct stat info{};
    ASSERT_EQ(::stat(dir.File("lastuser.CFG").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"lastuser.CFG"}) << "a temporary file was left";
}

}  // namespace
