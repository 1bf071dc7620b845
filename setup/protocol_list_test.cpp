/*
 * Drives the protocol list and its entry form with scripted key codes, then checks the screen
 * cells, their colours, the table in memory and the bytes of FLGPROT.CFG. A script without a final
 * Esc runs dry and throws KeysExhausted, which freezes the screen in the middle of the list or
 * form for inspection. A script that leaves the list ends in ProgramEnded, after the save. The
 * list tests go through RunProtocolList and the file, while the form tests fill entry 4 in memory
 * and call EditProtocol directly.
 */
#include "setup/protocol_list.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/console.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/screen_snapshot.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/install_info_expected.h"
#include "setup/protocol_test_fixture.h"

namespace setup {

namespace {

// An extended key arrives as two codes, a zero and then its scan code. The scan codes of Up and
// Down, 72 and 80, are also the ASCII codes of H and P, the letters that move the bar as well.
constexpr std::uint8_t Up[] = {0, 72}, Down[] = {0, 80}, F1[] = {0, 59}, F2[] = {0, 60};
constexpr std::uint8_t Enter = 13, Esc = 27;

// One part of a key script. Both constructors are implicit so that a script can mix named pairs
// and braced characters, as in {Down, {'p'}, {Esc}}.
struct KeyScript {
    std::vector<std::uint8_t> codes;
    KeyScript(std::initializer_list<std::uint8_t> keys) : codes(keys) {}
    // Takes an array of exactly two codes, so the constants for extended keys fit and an array of
    // another length does not compile.
    KeyScript(const std::uint8_t (&pair)[2]) : codes{pair[0], pair[1]} {}
};

// Appends to the keys already waiting and clears nothing, so a test that reuses the host must see
// to leftovers itself.
void Push(platform::MemoryHost& host, std::initializer_list<KeyScript> parts) {
    for (const KeyScript& part : parts)
        for (std::uint8_t code : part.codes) host.keys.push_back(code);
}

// Text of row y from column x, count cells.
std::string CellsAt(int x, int y, std::size_t count) { return platform::MemoryHost::RowText(y).substr(x - 1, count); }

// Both end columns are included: 9 to 72 checks 64 cells. A range with x1 above x2 checks nothing
// and returns true.
bool RowInAttr(int x1, int x2, int y, std::uint8_t attr) {
    for (int x = x1; x <= x2; ++x)
        if (platform::AttrAt(x, y) != attr) return false;
    return true;
}

// The expected cells of one list row: a space, three cells of number and 60 of name make 64, which
// fill columns 9 to 72. The name therefore starts at column 13.
std::string ListRow(int n, std::string_view name) {
    return " " + screen::FitText(screen::NumText(n), 3, ' ') + screen::FitText(name, 60, ' ');
}

class ProtocolList : public ProtocolFile {
protected:
    // Runs the list until the key script runs out, leaving the screen as it was then.
    void RunUntilKeysRunOut() { EXPECT_THROW(RunProtocolList(), platform::KeysExhausted); }

    // Finds the selection by colour on the screen, not from Program.selectedRow, so the drawing is
    // tested too. Entry n lies on row n + 3. White on blue is 1 * 16 + 15 = 0x1F, and black on
    // blue is 0x10. The result is 0 when no row is highlighted.
    int SelectedRow() {
        int selected = 0;
        for (int n = 1; n <= 10; ++n) {
            if (RowInAttr(9, 72, n + 3, 0x1F)) {
                // A second highlighted row fails here, which would happen if the old row were not
                // redrawn after a move.
                EXPECT_EQ(selected, 0) << "two rows selected";
                selected = n;
            } else {
                EXPECT_TRUE(RowInAttr(9, 72, n + 3, 0x10)) << "row of entry " << n;
            }
        }
        return selected;
    }
};

TEST_F(ProtocolList, BarMovesWithoutWrapping) {
    struct Row {
        const char* name;
        // The braced keys live as long as the rows array, since aggregate initialization extends
        // their lifetime. A Row built in a helper and returned by value would be left with a
        // dangling list.
        std::initializer_list<KeyScript> keys;
        int selected;
    };
    // The list clamps after each key, so surplus steps are not remembered: the row for entry 10
    // presses far more than the nine steps needed and still ends on 10.
    const Row rows[] = {
        {"start", {}, 1},
        {"Up on entry 1 stays", {Up}, 1},
        {"h on entry 1 stays", {{'h'}, {'H'}}, 1},
        {"Down and p in either case", {Down, {'p'}, {'P'}}, 4},
        {"h and Up go back", {Down, Down, Down, {'h'}, Up}, 2},
        {"Down on entry 10 stays", {Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, Down, {'p'}}, 10},
        {"other keys do nothing", {{'x'}, {9}, F1, {'q'}}, 1},
    };
    for (const Row& row : rows) {
        host.keys.clear();
        Push(host, row.keys);
        // Starts the whole list again, which puts the bar back on entry 1, so the rows do not
        // depend on each other.
        RunUntilKeysRunOut();
        EXPECT_EQ(SelectedRow(), row.selected) << row.name;
    }
}

TEST_F(ProtocolList, ListShowsNumbersAndNamesAndStaysAfterEsc) {
    // Eleven records of 163 bytes make 1793. Entry n begins at (n - 1) * 163, so entry 10 is at
    // 1467 and the unlisted eleventh at 1630.
    Bytes file(1793, 0);
    PutText(file, 0, "Zmodem");
    PutText(file, 9 * 163, std::string(40, 'N'));
    PutText(file, 10 * 163, "eleventh");
    dir.Write("FLGPROT.CFG", file);
    Push(host, {Down, {Esc}});
    platform::ProgramEnded ended = EndOf(RunProtocolList);

    EXPECT_EQ(ended.exitCode, 0);
    // Leaving without an edit must give back the same bytes, including the eleventh record that
    // the screen never shows.
    EXPECT_EQ(FileBytes(), file);
    // '.' the background, 'f' the frame and its title, 'b' an entry, 'B' the
    // selected entry, 's' the shadow. The eleventh record is not listed.
    EXPECT_PRED_FORMAT2(platform::ScreenShows, R"(
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒╒ Protocol-listing ══════════════════════════════════════════════╕▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 1  Zmodem                                                      │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 2                                                              │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 3                                                              │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 4                                                              │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 5                                                              │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 6                                                              │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 7                                                              │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 8                                                              │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 9                                                              │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒│ 10 NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN                    │▒▒▒▒▒▒▒
▒▒▒▒▒▒▒╘════════════════════════════════════════════════════════════════╛▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒
--
................................................................................
................................................................................
.......ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff.......
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......fBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBfss.....
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbfss.....
.......ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffss.....
.........ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss.....
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
................................................................................
)",
                        (platform::AttributeLegend{{'.', 0x70}, {'f', 0x78}, {'b', 0x10}, {'B', 0x1F}, {'s', 0x08}}));
    // The program has ended by now, yet the list is still on the screen with the bar where Down
    // left it.
    EXPECT_EQ(SelectedRow(), 2);
    EXPECT_TRUE(platform::CursorVisible());
}

TEST_F(ProtocolList, ControlBytesInANameAreShownAsCells) {
    Bytes file(1793, 0);
    // The explicit length of 7 is needed because the text contains a zero byte, at which a plain C
    // string would end. The first four bytes are the terminal sequence that clears a screen, so
    // they must end up as cells and not be carried out.
    PutText(file, 0, std::string("\x1b[2J\x07\x00\xff", 7));
    dir.Write("FLGPROT.CFG", file);
    RunUntilKeysRunOut();
    // The eighth cell is the blank that pads the name to its column width.
    EXPECT_EQ(CellsAt(13, 4, 8), std::string("\x1b[2J\x07\x00\xff ", 8));
}

TEST_F(ProtocolList, FormShowsTheEntryAndTheInstallInfo) {
    // Two steps down select entry 3 and Enter opens its form. With no Esc, the keys run out while
    // the name field is being edited.
    Push(host, {Down, Down, {Enter}});
    RunUntilKeysRunOut();

    EXPECT_EQ(CellsAt(5, 8, 25), " Current protocol (nr 3) ");
    EXPECT_EQ(platform::AttrAt(5, 8), 0x78);
    // 213 and 190 are the top left and bottom right corners of the double-line frame, at the
    // coordinates given to ShadowBox.
    EXPECT_EQ(platform::CharAt(4, 8), 213);
    EXPECT_EQ(platform::CharAt(77, 12), 190);
    EXPECT_EQ(CellsAt(6, 9, 17), "Name of protocol:");
    EXPECT_EQ(CellsAt(6, 10, 18), "Comline(download):");
    EXPECT_EQ(CellsAt(6, 11, 16), "Comline(upload):");
    EXPECT_TRUE(RowInAttr(6, 23, 10, 0x7F));
    EXPECT_TRUE(RowInAttr(25, 64, 9, 0x1F)) << "the name field being edited";

    EXPECT_EQ(CellsAt(5, 14, 23), " Protocol install-info ");
    EXPECT_EQ(platform::CharAt(4, 14), 213);
    EXPECT_EQ(platform::CharAt(77, 23), 190);
    for (int i = 0; i < 7; ++i) {
        std::string line(ExpectedInstallInfoLines[i]);
        // One cell more than the line is compared, so extra text behind it on the screen fails
        // too.
        EXPECT_EQ(CellsAt(6, 15 + i, line.size() + 1), line + " ") << "row " << 15 + i;
        // Text of length L starting at column 6 ends at column 5 + L.
        EXPECT_TRUE(RowInAttr(6, 5 + static_cast<int>(line.size()), 15 + i, 0x70)) << "row " << 15 + i;
    }
}

TEST_F(ProtocolList, EditReachesTheFileAtItsOffsetsAndNothingElseChanges) {
    // The background is patterned rather than zero so that a stray write shows when the whole file
    // is compared.
    Bytes file = PatternBytes(1793);
    const std::size_t second = 163;
    PutText(file, second, "Kermt");
    // Within a record the name is at offset 0, the download command at 41 and the upload command
    // at 102.
    PutText(file, second + 41, "dl *P");
    PutText(file, second + 102, "ul *U");
    dir.Write("FLGPROT.CFG", file);
    // p selects entry 2 and Enter opens it. "Hi" goes in front of the name, two Enters pass on to
    // the upload field, and x goes in front of that text. The first Esc closes the form, the
    // second leaves the list and saves.
    Push(host, {{'p'}, {Enter}, {'H', 'i'}, {Enter}, {Enter}, {'x'}, {Esc}, {Esc}});
    platform::ProgramEnded ended = EndOf(RunProtocolList);

    EXPECT_EQ(ended.exitCode, 0);
    PutText(file, second, "HiKermt");
    PutText(file, second + 102, "xul *U");
    EXPECT_EQ(FileBytes(), file);
    EXPECT_EQ(CellsAt(9, 5, 64), ListRow(2, "HiKermt"));
    EXPECT_EQ(platform::WhereX(), 1) << "the form's field left the cursor elsewhere";
    EXPECT_EQ(platform::WhereY(), 1);
    EXPECT_TRUE(platform::CursorVisible());
    // Nothing else may stay behind in the directory once the save is done.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"FLGPROT.CFG"});
}

TEST_F(ProtocolList, NothingIsWrittenBeforeTheListIsLeft) {
    Bytes file(1793, 0);
    dir.Write("FLGPROT.CFG", file);
    // The single Esc closes the form and keeps the A in the table, but the list is still open, and
    // the save comes after its loop.
    Push(host, {{Enter}, {'A'}, {Esc}});
    RunUntilKeysRunOut();
    EXPECT_EQ(FileBytes(), file);
}

class ProtocolForm : public ProtocolFile {
protected:
    void SetUp() override {
        ProtocolFile::SetUp();
        // The table is global and outlives a test, so it is zeroed before entry 4 gets a different
        // letter in each field.
        std::fill(ProtocolBytes().begin(), ProtocolBytes().end(), std::uint8_t{0});
        ProtocolEntry& entry = ProtocolEntryAt(4);
        entry.Name = "N";
        entry.DownloadCmd = "D";
        entry.UploadCmd = "U";
    }
};

TEST_F(ProtocolForm, KeysMoveBetweenTheFieldsAndWrap) {
    struct Row {
        const char* name;
        std::initializer_list<KeyScript> keys;
        const char* nameText;
        const char* download;
        const char* upload;
    };
    // Typing starts at the front of a field each time it is entered, which is why g, F2, h gives
    // "hgN". Up wraps from the name, field 1, to the upload command, field 3, so Up twice reaches
    // the download command, field 2.
    const Row rows[] = {
        {"Esc keeps what was typed", {{'a'}, {Esc}}, "aN", "D", "U"},
        {"Enter goes to the next field", {{Enter}, {'b'}, {Esc}}, "N", "bD", "U"},
        {"Down goes to the next field", {Down, {'c'}, {Esc}}, "N", "cD", "U"},
        {"Up on the name goes to the upload field", {Up, {'d'}, {Esc}}, "N", "D", "dU"},
        {"Down on the upload field goes to the name", {{Enter}, {Enter}, Down, {'e'}, {Esc}}, "eN", "D", "U"},
        {"Up from the upload field", {Up, Up, {'f'}, {Esc}}, "N", "fD", "U"},
        {"F1 and F2 edit the same field again", {F1, {'g'}, F2, {'h'}, {Esc}}, "hgN", "D", "U"},
    };
    for (const Row& row : rows) {
        // Restores the one-letter texts that the previous row edited.
        SetUp();
        Push(host, row.keys);
        EditProtocol(4);
        const ProtocolEntry& entry = ProtocolEntryAt(4);
        EXPECT_EQ(entry.Name.str(), row.nameText) << row.name;
        EXPECT_EQ(entry.DownloadCmd.str(), row.download) << row.name;
        EXPECT_EQ(entry.UploadCmd.str(), row.upload) << row.name;
        // A leftover Esc would also end the list's loop when the form returns to it.
        EXPECT_EQ(screen::Screen.LastKey, 0) << row.name;
        EXPECT_EQ(host.PendingKeys(), 0u) << row.name;
    }
}

TEST_F(ProtocolForm, ScreenComesBackAsItWas) {
    // Colours and a fill the form does not use make any cell it fails to restore stand out.
    screen::SetColors(2, 5);
    screen::ClearScreen('#');
    platform::GotoXY(1, 1);
    platform::WriteText("list");
    const platform::TextScreen before = platform::Dos.TextBuffer;
    Push(host, {{'z'}, {Enter}, {'y'}, {Esc}});
    EditProtocol(4);
    EXPECT_EQ(platform::Dos.TextBuffer, before);
    // Putting the screen back must not undo the edit.
    EXPECT_EQ(ProtocolEntryAt(4).DownloadCmd.str(), "yD");
}

// Fields not reached yet show what is stored, as passed fields do: black on
// light grey, cut to the field.
TEST_F(ProtocolForm, OpensWithEveryStoredTextShownAsAPassedField) {
    // Five characters longer than the 50 cells of a command field, to show where the display is
    // cut.
    const std::string longLine = "dsz port 1 ha slow sz @C:\\RA\\FILESDWN.LST and more.....";
    ASSERT_EQ(longLine.size(), 55u);
    ProtocolEntryAt(4).DownloadCmd = longLine;
    ProtocolEntryAt(4).UploadCmd = "rz -y";

    // No keys are queued, so the form stops in its first field with the other two not yet visited.
    EXPECT_THROW(EditProtocol(4), platform::KeysExhausted);
    EXPECT_EQ(CellsAt(25, 9, 40), screen::FitText("N", 40, ' '));
    EXPECT_TRUE(RowInAttr(25, 64, 9, 0x1F)) << "the name field being edited";
    // The 52 cells are the 50 of the field, columns 25 to 74, and two blanks before the frame at
    // column 77.
    EXPECT_EQ(CellsAt(25, 10, 52), longLine.substr(0, 50) + "  ") << "cut to the field, inside the box";
    EXPECT_TRUE(RowInAttr(25, 74, 10, 0x70));
    EXPECT_EQ(CellsAt(25, 11, 50), screen::FitText("rz -y", 50, ' '));
    EXPECT_TRUE(RowInAttr(25, 74, 11, 0x70));
    EXPECT_EQ(ProtocolEntryAt(4).DownloadCmd.str(), longLine) << "drawing changes nothing stored";
}

TEST_F(ProtocolForm, LongCommandLineShowsWholeAndIsCutTo50WhenPassed) {
    const std::string longLine = "dsz port 1 ha slow sz @C:\\RA\\FILESDWN.LST and more.....";
    ASSERT_EQ(longLine.size(), 55u);
    ProtocolEntryAt(4).DownloadCmd = longLine;
    ProtocolEntryAt(4).UploadCmd = longLine;

    // Enter passes the name, and the keys run out inside the download field.
    Push(host, {{Enter}});
    EXPECT_THROW(EditProtocol(4), platform::KeysExhausted);
    EXPECT_EQ(CellsAt(25, 10, 55), longLine) << "the download field while it is edited";

    // The exception came before the download text was stored, so the entry still holds all 55
    // characters. The form starts again at the name: one Enter passes it, the next passes the
    // download field, and Esc ends the upload field.
    Push(host, {{Enter}, {Enter}, {Esc}});
    EditProtocol(4);
    EXPECT_EQ(ProtocolEntryAt(4).DownloadCmd.str(), longLine.substr(0, 50)) << "Enter alone";
    EXPECT_EQ(ProtocolEntryAt(4).UploadCmd.str(), longLine.substr(0, 50)) << "Esc ends the field with its text as well";
}

}  // namespace

TEST(ProtocolModeArgument, QztInAnyLetterCase) {
    for (const char* argument : {"qzt", "QZT", "qZt"}) EXPECT_TRUE(IsProtocolModeArgument(argument)) << argument;
    // The whole argument has to match: a shorter or longer word or a leading space is refused.
    for (const char* argument : {"", "qz", "qztx", " qzt", "Kdq?", "/N2"})
        EXPECT_FALSE(IsProtocolModeArgument(argument)) << argument;
}

}  // namespace setup
