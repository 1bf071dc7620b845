// The hidden protocol list of lastuser-setup on a pseudo-terminal: the list
// and its bar, the entry form with its information panel, and FLGPROT.CFG
// changed exactly where the form's texts lie.
#include <sys/stat.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "setup/install_info_expected.h"
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"

namespace {

using namespace std::chrono_literals;
using e2e::AttributeAt;
using e2e::AttributeText;
using e2e::Bytes;
using e2e::ProgramDirectory;
using e2e::PtySession;
using e2e::TextAt;

// Eleven times EntrySize, though the tests address ten entries: entry 10 ends at byte 1630, so 163
// bytes lie behind it and the whole-file comparisons cover them too.
constexpr std::size_t FileSize = 1793;
constexpr std::size_t EntrySize = 163;
// Each text is one count byte followed by its room. The name at 0 has 40 characters, so the
// download line starts at 41; that has 60, so the upload line starts at 41 + 61 = 102 and the
// entry ends at 102 + 61 = 163.
constexpr std::size_t DownloadOffset = 41;
constexpr std::size_t UploadOffset = 102;
constexpr int ListColumn = 9;

// n counts from 1, as on the screen; 0 would wrap round to a huge offset. Entry 3 starts at 2 *
// 163 = 326, its download line at 326 + 41 = 367.
std::size_t EntryOffset(int n) { return static_cast<std::size_t>(n - 1) * EntrySize; }

// The row of list entry n.
int ListRow(int n) { return n + 3; }

// Stores a counted text at `offset`, the room behind it left as it is.
void PutCounted(Bytes& file, std::size_t offset, std::string_view text) {
    // The count is a single byte, and nothing here checks the text against its room: a longer text
    // would run into the next field. "Zmodem" at 326 puts 6 there and the letters at 327 to 332.
    file[offset] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// Offsets where two images differ, the first few of them, for a failure message.
std::string Differences(const std::optional<Bytes>& shown, const Bytes& want) {
    // An empty result means the images are equal, so callers compare with "" and a failure prints
    // the reason.
    if (!shown) return "the file is missing";
    // Settled before the loop, which indexes both images up to the size of the wanted one.
    if (shown->size() != want.size()) return "size " + std::to_string(shown->size());
    std::string text;
    int count = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if ((*shown)[i] == want[i]) continue;
        // The count goes on past eight, so the message gives the true total while listing only the
        // first eight offsets.
        if (++count <= 8)
            text += " [" + std::to_string(i) + "] " + std::to_string((*shown)[i]) + " not " + std::to_string(want[i]);
    }
    return count == 0 ? std::string() : std::to_string(count) + " bytes differ:" + text;
}

// Entry n carries the bar and every other entry the plain row colours.
::testing::AssertionResult BarOn(PtySession& pty, int selected) {
    // Looks at columns 9 and 72, the first and last cells inside the box sides at 8 and 73, so a
    // bar that is too short fails. All ten rows are checked because a bar left behind on the old
    // entry is as wrong as a missing one.
    auto onlyThere = [&] {
        for (int n = 1; n <= 10; ++n) {
            int want = n == selected ? 0x1F : 0x10;
            if (AttributeAt(pty, ListColumn, ListRow(n)) != want || AttributeAt(pty, 72, ListRow(n)) != want)
                return false;
        }
        return true;
    };
    // The redraw follows the key at some later moment, so the rows are polled instead of read
    // once.
    if (pty.WaitUntil(onlyThere, 2s)) return ::testing::AssertionSuccess();
    std::string rows;
    for (int n = 1; n <= 10; ++n) rows += " " + AttributeText(AttributeAt(pty, ListColumn, ListRow(n)));
    return ::testing::AssertionFailure() << "the bar is not on entry " << selected << " alone; the rows are" << rows;
}

::testing::AssertionResult ListShown(PtySession& pty) { return pty.WaitForText(3, " Protocol-listing "); }

// Esc on the form gives the list back.
::testing::AssertionResult FormClosed(PtySession& pty) {
    // The form's title lies on row 8, where the list has entry 5, so the title's absence there
    // tells that the list is back. Waiting for it also keeps the Esc that closes the form apart
    // from the Esc that leaves the program.
    if (pty.WaitUntil([&] { return pty.RowText(8).find("Current protocol") == std::string::npos; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the form did not close:\n" << pty.ScreenText();
}

// The program's own screen as it stood when the program handed the terminal
// back: the output up to the end of the alternate screen, replayed.
struct LeavingScreen {
    // Counted from 1 like the harness's coordinates; -1 stays when the output never leaves the
    // alternate screen.
    int cursorX = -1, cursorY = -1;
    char32_t titleGlyph = 0;  // at (10, 3), to show the replay drew the list
};

// Feeds the output before the first switch back to the main screen into a fresh 80 by 25 libvterm
// terminal. The switch itself is held back, since it would replace the program's screen and cursor
// by those of the main screen.
LeavingScreen ScreenWhenLeaving(std::string_view output) {
    LeavingScreen result;
    std::size_t leave = output.find("\x1b[?1049l");
    if (leave == std::string_view::npos) return result;
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    // Needed before the replay: without it libvterm has no separate buffer for the alternate
    // screen.
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, output.data(), leave);
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &position);
    // libvterm counts rows and columns from 0.
    result.cursorX = position.col + 1;
    result.cursorY = position.row + 1;
    VTermScreenCell cell{};
    // VTermPos takes the row first, so {2, 9} is column 10 of row 3, the P of the title.
    if (vterm_screen_get_cell(screen, VTermPos{2, 9}, &cell) != 0) result.titleGlyph = cell.chars[0];
    vterm_free(vt);
    return result;
}

// ---------------------------------------------------------------------------
// The list

struct ListCell {
    const char* what;
    int x, y;
    // A PC attribute byte, background in the high digit and foreground in the low one, as
    // AttributeOf returns it.
    int attribute;
    char32_t glyph;
};

// The box covers columns 8 to 73 and rows 3 to 14, and its shadow falls two columns right and one
// row down. The cells at (76, 4) and (9, 15) lie just outside that shadow and fix its edges. A
// shadow changes the colour to 08h and keeps the glyph beneath.
const std::vector<ListCell> ListCells = {
    {"screen", 1, 1, 0x70, U'▒'},
    {"screen right of the shadow", 76, 4, 0x70, U'▒'},
    {"screen left of the bottom shadow", 9, 15, 0x70, U'▒'},
    {"box corner", 8, 3, 0x78, U'╒'},
    {"box top", 30, 3, 0x78, U'═'},
    {"title", 10, 3, 0x78, U'P'},
    {"box side", 8, 4, 0x78, U'│'},
    {"box corner", 73, 14, 0x78, U'╛'},
    {"shadow, right", 74, 4, 0x08, U'▒'},
    {"shadow, bottom, left end", 10, 15, 0x08, U'▒'},
    {"shadow, corner", 75, 15, 0x08, U'▒'},
    {"entry 1, its number", 10, 4, 0x1F, U'1'},
    {"entry 10, its number", 11, 13, 0x10, U'0'},
};

// Checks the first screen by text and then by colour, moves the bar, and leaves with Esc. The file
// is read both while the program runs and after its end, so creation at the start is told apart
// from writing on exit.
TEST(ProtocolList, StartsInAnEmptyDirectoryWithANewFileAndMovesTheBarWithoutWrapping) {
    ProgramDirectory dir;
    e2e::PtyOptions options = dir.Options({"qzt"});
    // Keeps the program's messages apart from the screen output, for the exact comparison at the
    // end.
    options.captureStderr = true;
    PtySession pty(options);
    ASSERT_TRUE(ListShown(pty));
    EXPECT_EQ(dir.Read("FLGPROT.CFG"), Bytes(FileSize, 0)) << "not created at once with zero bytes";

    // The glyph takes three bytes in UTF-8, so the string constructor that repeats one char cannot
    // build the row.
    auto fillOf = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "▒";
        return text;
    };
    auto line = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "═";
        return text;
    };
    for (int y : {1, 2, 16, 25}) EXPECT_EQ(pty.RowText(y), fillOf(80)) << "row " << y;
    // The title with its blanks is 18 cells, so the box is 1 + 18 + 46 + 1 = 66 wide and 7 cells
    // of background remain on either side.
    EXPECT_EQ(pty.RowText(3), fillOf(7) + "╒ Protocol-listing " + line(46) + "╕" + fillOf(7));
    for (int n = 1; n <= 10; ++n) {
        std::string number = std::to_string(n);
        // Pads to three cells, "1  " and "10 ", so that names start in the same column for one and
        // two digits.
        number.resize(3, ' ');
        EXPECT_EQ(pty.RowText(ListRow(n)), fillOf(7) + "│ " + number + std::string(60, ' ') + "│" + fillOf(7))
            << "entry " << n;
    }
    EXPECT_EQ(pty.RowText(14), fillOf(7) + "╘" + line(64) + "╛" + fillOf(7));
    // The shadow row has the same text as the bare background; only the colours in ListCells tell
    // them apart.
    EXPECT_EQ(pty.RowText(15), fillOf(80));
    for (const ListCell& cell : ListCells) {
        EXPECT_EQ(AttributeText(AttributeAt(pty, cell.x, cell.y)), AttributeText(cell.attribute)) << cell.what;
        EXPECT_EQ(pty.CellAt(cell.x, cell.y).glyph, cell.glyph) << cell.what;
    }
    EXPECT_TRUE(BarOn(pty, 1));
    EXPECT_FALSE(pty.CursorVisible());

    // Each move starts where the last one ended. Up on entry 1 does nothing and Down gives 2; p, H
    // and P give 3, 2 and 3; seven Downs give 10; Down on 10 does nothing and h gives 9; the last
    // Up gives 8. Arrows are sent in both forms a terminal uses, ESC [ and ESC O.
    struct Move {
        const char* keys;
        int selected;
    };
    // A key that did nothing is followed by one that shows where the bar stood.
    for (Move move : {Move{"\x1b[A\x1b[B", 2}, Move{"p", 3}, Move{"H", 2}, Move{"P", 3},
                      Move{"\x1bOB\x1bOB\x1bOB\x1bOB\x1bOB\x1bOB\x1bOB", 10}, Move{"\x1b[Bh", 9},
                      Move{"\x1bOA", 8}}) {
        // PrintToString escapes the control bytes, so a failure message does not send them to the
        // reader's terminal.
        SCOPED_TRACE(::testing::PrintToString(std::string(move.keys)));
        pty.Send(move.keys);
        EXPECT_TRUE(BarOn(pty, move.selected));
    }

    auto status = e2e::LeaveWithEsc(pty);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    // The list stays on the terminal.
    EXPECT_NE(pty.ScreenText().find("╒ Protocol-listing ═"), std::string::npos) << pty.ScreenText();
    EXPECT_EQ(dir.Read("FLGPROT.CFG"), Bytes(FileSize, 0));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"FLGPROT.CFG"}) << "lastuser.CFG written in this mode";
    EXPECT_EQ(dir.WorkingFiles(), std::vector<std::string>{});
    // Compares the whole of stderr, so a repeated message or an additional one fails as well.
    EXPECT_EQ(pty.Stderr(), "lastuser-setup: created " + dir.File("FLGPROT.CFG") + "\n") << "once, at the end";
}

TEST(ProtocolList, OpensOnQztInAnyLetterCaseAndLeavesLastuserCfgAlone) {
    // 25 bytes, the size of a whole record, with values unlike the defaults, so a record reset to
    // the defaults would show.
    const Bytes record = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 1, 1, 40, 0};
    for (const char* argument : {"QZT", "qZt"}) {
        SCOPED_TRACE(argument);
        ProgramDirectory dir;
        dir.Write("lastuser.CFG", record);
        struct stat before{};
        // The inode is kept because equal bytes alone would not reveal a file replaced by an
        // identical copy.
        ASSERT_EQ(::stat(dir.File("lastuser.CFG").c_str(), &before), 0);
        PtySession pty(dir.Options({argument}));
        ASSERT_TRUE(ListShown(pty));
        auto status = e2e::LeaveWithEsc(pty);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
        struct stat after{};
        ASSERT_EQ(::stat(dir.File("lastuser.CFG").c_str(), &after), 0);
        EXPECT_EQ(dir.Read("lastuser.CFG"), record);
        EXPECT_EQ(after.st_ino, before.st_ino) << "lastuser.CFG was replaced";
        EXPECT_EQ(dir.Files(), (std::vector<std::string>{"FLGPROT.CFG", "lastuser.CFG"}));
    }
    // Anything else opens the setup screen.
    ProgramDirectory dir;
    // The argument is one letter short, so a match on the beginning alone would open the list and
    // fail here.
    PtySession pty(dir.Options({"qz"}));
    EXPECT_TRUE(e2e::SetupScreenShown(pty));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The form

// Every byte different from its neighbours, so a byte written at the wrong
// place shows; entry 3's texts are empty.
Bytes PatternFile() {
    Bytes file(FileSize);
    // The step 37 is odd, so modulo 256 a value comes back only after 256 bytes; a text shifted by
    // a few bytes cannot match by chance.
    for (std::size_t i = 0; i < FileSize; ++i) file[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // Only the three count bytes become 0, at 326, 367 and 428. The pattern stays in the room
    // behind them, where stray writes must show.
    for (std::size_t text : {std::size_t{0}, DownloadOffset, UploadOffset}) file[EntryOffset(3) + text] = 0;
    return file;
}

// Follows one edit from the list through the form and back to the file: two texts are typed into
// entry 3, and the list, the final cursor and the file's bytes are each compared with what stood
// before.
TEST(ProtocolForm, EditsReachTheFileAtTheirOffsetsAndEveryOtherByteStays) {
    ProgramDirectory dir;
    const Bytes original = PatternFile();
    dir.Write("FLGPROT.CFG", original);
    PtySession pty(dir.Options({"qzt"}));
    ASSERT_TRUE(ListShown(pty));
    pty.Send("\x1b[B\x1b[B");
    ASSERT_TRUE(BarOn(pty, 3));
    // Taken with the bar already on entry 3, so it can be compared with the list after the form
    // closes.
    const std::string list = pty.ScreenText();

    pty.Send("\r");
    ASSERT_TRUE(pty.WaitForText(8, "╒ Current protocol (nr 3) ═"));
    EXPECT_EQ(TextAt(pty, 4, 14, 24), "╒ Protocol install-info ");
    int row = 15;
    for (std::string_view line : setup::ExpectedInstallInfoLines) {
        // One cell more than the line is read, so text running on past its end fails. The size
        // counts bytes, which equals cells only while the lines are plain ASCII.
        EXPECT_EQ(TextAt(pty, 6, row, static_cast<int>(line.size()) + 1), std::string(line) + " ") << "row " << row;
        EXPECT_EQ(AttributeAt(pty, 6, row), 0x70) << "row " << row;
        ++row;
    }
    for (auto [x, y, label] : {std::tuple{6, 9, "Name of protocol:"}, std::tuple{6, 10, "Comline(download):"},
                               std::tuple{6, 11, "Comline(upload):"}}) {
        EXPECT_EQ(TextAt(pty, x, y, static_cast<int>(std::string_view(label).size())), label);
        EXPECT_EQ(AttributeAt(pty, x, y), 0x7F) << label;
    }
    EXPECT_EQ(AttributeAt(pty, 4, 8), 0x78);
    EXPECT_EQ(AttributeAt(pty, 78, 9), 0x08) << "the form's shadow";
    // The name field: 40 cells in 1Fh, the cursor on its first.
    EXPECT_EQ(AttributeAt(pty, 25, 9), 0x1F);
    // Column 64 is the last of the 40 cells from 25; column 65 must already have the form's own
    // colour.
    EXPECT_EQ(AttributeAt(pty, 64, 9), 0x1F);
    EXPECT_EQ(AttributeAt(pty, 65, 9), 0x78);
    EXPECT_TRUE(pty.CursorVisible());
    EXPECT_EQ(std::make_pair(pty.CursorX(), pty.CursorY()), std::make_pair(25, 9));

    const std::string name = "Zmodem";
    const std::string download = "dsz port 1 sz @C:\\RA\\FILESDWN.LST";
    pty.Send(name);
    // Waits for both the text and the cursor, 25 + 6 = 31, so the name is fully taken in before
    // the next key is sent.
    ASSERT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 25, 9, 7) == name + " " && pty.CursorX() == 31; }))
        << pty.ScreenText();
    pty.Send("\x1b[B");
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorY() == 10 && pty.CursorX() == 25; })) << "not on the download field";
    EXPECT_EQ(AttributeAt(pty, 25, 9), 0x70) << "the name field is drawn as left";
    pty.Send(download);
    ASSERT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 25, 10, static_cast<int>(download.size())) == download; }));

    // Esc keeps what was typed and gives the list back as it was, with the new name.
    pty.Send("\x1b");
    ASSERT_TRUE(pty.WaitForText(ListRow(3), " 3  Zmodem "));
    std::string restored = pty.ScreenText();
    // ScreenText starts each row with its number and a bar. Row 6 is that of entry 3, whose new
    // name is the one difference allowed, so it is cut from both screens.
    auto withoutRow6 = [](const std::string& screen) {
        std::size_t from = screen.find("\n6|"), to = screen.find("\n7|");
        return screen.substr(0, from) + screen.substr(to);
    };
    EXPECT_EQ(withoutRow6(restored), withoutRow6(list));
    EXPECT_TRUE(BarOn(pty, 3));

    auto status = e2e::LeaveWithEsc(pty);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    // The cursor, last in the download field, ends at the top left of the list.
    LeavingScreen last = ScreenWhenLeaving(pty.Output());
    EXPECT_EQ(last.titleGlyph, U'P') << "the replay did not show the list";
    EXPECT_EQ(std::make_pair(last.cursorX, last.cursorY), std::make_pair(1, 1));
    // Built from the original, not from zeros: count 6 and the name at 326, count 33 and the
    // command at 367, with the old pattern still expected behind both.
    Bytes want = original;
    PutCounted(want, EntryOffset(3), name);
    PutCounted(want, EntryOffset(3) + DownloadOffset, download);
    EXPECT_EQ(Differences(dir.Read("FLGPROT.CFG"), want), "");
}

// The stored line is longer than the 50 characters the field keeps. Display and storage are
// checked apart: passing the field with Enter leaves all 55 on the screen but shortens what is
// saved.
TEST(ProtocolForm, AStoredCommandLineOf55CharactersShowsWholeAndEnterCutsItTo50) {
    ProgramDirectory dir;
    std::string command;
    for (int i = 0; i < 55; ++i) command += static_cast<char>('A' + i % 26);
    Bytes original(FileSize, 0);
    PutCounted(original, DownloadOffset, command);
    // The room behind the command line.
    for (std::size_t i = DownloadOffset + 56; i <= DownloadOffset + 60; ++i) original[i] = 'z';
    // The command fills bytes 42 to 96 behind its count at 41, and the z bytes fill 97 to 101, up
    // to the upload line at 102.
    dir.Write("FLGPROT.CFG", original);
    PtySession pty(dir.Options({"qzt"}));
    ASSERT_TRUE(ListShown(pty));

    pty.Send("\r");
    ASSERT_TRUE(pty.WaitForText(8, "Current protocol (nr 1)"));
    pty.Send("\r");
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorY() == 10; })) << "not on the download field";
    EXPECT_EQ(TextAt(pty, 25, 10, 55), command);
    // Column 79 is the last of 55 cells from 25.
    EXPECT_EQ(AttributeAt(pty, 79, 10), 0x1F) << "the field shows all 55 characters";
    pty.Send("\r");
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorY() == 11; })) << "not on the upload field";
    // Left as edited, the whole working text stays drawn.
    EXPECT_EQ(TextAt(pty, 25, 10, 55), command);
    EXPECT_EQ(AttributeAt(pty, 79, 10), 0x70);

    pty.Send("\x1b");
    ASSERT_TRUE(FormClosed(pty));
    auto status = e2e::LeaveWithEsc(pty);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    Bytes want = original;
    // Only the count changes, from 55 to 50. Characters 51 to 55 stay at bytes 92 to 96, now
    // behind the end of the text.
    want[DownloadOffset] = 50;
    EXPECT_EQ(Differences(dir.Read("FLGPROT.CFG"), want), "");
}

// Enter on a filled entry shows all three stored texts at once, as passed
// fields (black on light grey, cut to the field), not only the one edited.
TEST(ProtocolForm, OpensWithEveryStoredTextShown) {
    ProgramDirectory dir;
    std::string command;
    for (int i = 0; i < 55; ++i) command += static_cast<char>('a' + i % 26);
    Bytes original(FileSize, 0);
    PutCounted(original, EntryOffset(2), "Zmodem");
    PutCounted(original, EntryOffset(2) + DownloadOffset, command);
    PutCounted(original, EntryOffset(2) + UploadOffset, "rz -y");
    dir.Write("FLGPROT.CFG", original);
    PtySession pty(dir.Options({"qzt"}));
    ASSERT_TRUE(ListShown(pty));

    pty.Send("p\r");
    ASSERT_TRUE(pty.WaitForText(8, "Current protocol (nr 2)"));
    // The title can appear before the fields are drawn; waiting for the lowest of them lets the
    // checks below read the screen directly.
    ASSERT_TRUE(pty.WaitForText(11, "rz -y"));
    EXPECT_EQ(TextAt(pty, 25, 9, 40), "Zmodem" + std::string(34, ' '));
    EXPECT_EQ(AttributeAt(pty, 25, 9), 0x1F) << "the name is being edited";
    // Two cells more than the field are read: 50 characters fill columns 25 to 74, and the blanks
    // at 75 and 76 show the cut.
    EXPECT_EQ(TextAt(pty, 25, 10, 52), command.substr(0, 50) + "  ");
    EXPECT_EQ(TextAt(pty, 25, 11, 50), "rz -y" + std::string(45, ' '));
    for (int x : {25, 74}) {
        EXPECT_EQ(AttributeAt(pty, x, 10), 0x70) << "column " << x;
        EXPECT_EQ(AttributeAt(pty, x, 11), 0x70) << "column " << x;
    }
    EXPECT_EQ(pty.CursorY(), 9);

    pty.Send("\x1b");
    ASSERT_TRUE(FormClosed(pty));
    auto status = e2e::LeaveWithEsc(pty);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    // The stored count stays 55 here although the field showed 50, because the download field was
    // never entered.
    EXPECT_EQ(Differences(dir.Read("FLGPROT.CFG"), original), "") << "opening the form changes nothing";
}

// Code points of the UTF-8 text; a byte that is not part of a valid sequence gives -1.
std::vector<long> CodePoints(std::string_view text) {
    std::vector<long> points;
    // Tests the range first, so a sequence cut off by the end of the text counts as invalid.
    auto continuation = [&](std::size_t at) {
        return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The leading bits give the number of bytes to follow: 110 one, 1110 two, 11110 three. A
        // continuation byte standing alone matches none of them and gives -1.
        int extra = byte < 0x80 ? 0 : byte >> 5 == 6 ? 1 : byte >> 4 == 14 ? 2 : byte >> 3 == 30 ? 3 : -1;
        bool valid = extra >= 0;
        for (int k = 1; valid && k <= extra; ++k) valid = continuation(i + static_cast<std::size_t>(k));
        if (!valid) {
            points.push_back(-1);
            // Steps over one byte only, so a valid character right behind a bad byte is still
            // decoded.
            ++i;
            continue;
        }
        // The mask keeps the lead byte's own bits: 1Fh, 0Fh or 07h for one, two or three further
        // bytes. For E2 96 92 the point grows from 2 to 96h to 2592h, the shade glyph of the
        // background.
        long point = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) point = point << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
}

TEST(ProtocolList, ControlBytesInANameShowAsGlyphsAndNeverReachTheTerminal) {
    ProgramDirectory dir;
    // An OSC title change, a CSI screen clear, the 8-bit CSI, OSC and DCS, CR, LF and DEL.
    const std::string name = "\x1b]0;X\x07\x1b[2J\x9b" "31m\x9d\x90\r\n\x7f";
    // The code page 437 picture of each byte, one glyph per byte and 19 in all, so the name's
    // length in cells equals its count.
    const std::u32string glyphs = U"←]0;X•←[2J¢31m¥É♪◙⌂";
    Bytes original(FileSize, 0);
    PutCounted(original, 0, name);
    dir.Write("FLGPROT.CFG", original);
    PtySession pty(dir.Options({"qzt"}));
    ASSERT_TRUE(ListShown(pty));

    std::string want;
    for (char32_t c : glyphs) want += e2e::Utf8(c);
    // Names start in column 13, behind the box side, a blank and the three cells of the number.
    EXPECT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 13, ListRow(1), static_cast<int>(glyphs.size())) == want; }))
        << pty.ScreenText();
    pty.Send("\r");
    ASSERT_TRUE(pty.WaitForText(8, "Current protocol (nr 1)"));
    EXPECT_EQ(TextAt(pty, 25, 9, static_cast<int>(glyphs.size())), want) << "in the name field";
    pty.Send("\x1b");
    ASSERT_TRUE(FormClosed(pty));
    auto status = e2e::LeaveWithEsc(pty);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);

    // Everything sent since the start, so the list, the form and the redrawn list are all covered.
    const std::string& output = pty.Output();
    // ESC alone cannot be forbidden, since the program's own cursor and colour sequences use it;
    // an ESC with ] behind it comes from the name.
    EXPECT_EQ(output.find("\x1b]"), std::string::npos) << "an OSC sequence reached the terminal";
    EXPECT_EQ(output.find('\a'), std::string::npos) << "a BEL reached the terminal";
    std::vector<long> points = CodePoints(output);
    EXPECT_EQ(std::count(points.begin(), points.end(), -1), 0) << "bytes that are not UTF-8 reached the terminal";
    // Catches what the check above lets through: C2 9B is valid UTF-8 but decodes to 9Bh, the
    // 8-bit CSI, whereas a bare 9B already counts as -1.
    EXPECT_EQ(std::count_if(points.begin(), points.end(), [](long c) { return c >= 0x80 && c <= 0x9F; }), 0)
        << "an 8-bit control reached the terminal";
    EXPECT_EQ(Differences(dir.Read("FLGPROT.CFG"), original), "");
}

}  // namespace
