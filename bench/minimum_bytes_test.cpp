/*
 * Checks the SGR text and the byte counts against sequences spelled out by hand. Each picture
 * starts as Blank, is changed through Put or its cursor fields, and is then measured against a
 * fresh Blank. The expected counts are sums of literal lengths, so a failure shows which part was
 * priced differently.
 */
#include "bench/minimum_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace bench {
namespace {

using e2e::CellColour;
using e2e::PictureCell;
using e2e::ScreenPicture;

ScreenPicture Blank() {
    ScreenPicture picture;
    picture.columns = 80;
    picture.rows = 25;
    picture.cells.resize(80 * 25);
    return picture;
}

// Writes one code point per cell and does not wrap, so the text must fit in its row. Column 10 of
// row 2 is cell (2 - 1) * 80 + 9 = 89.
void Put(ScreenPicture& picture, int x, int y, std::u32string_view text, CellColour foreground = {},
         CellColour background = {}) {
    for (char32_t c : text) {
        PictureCell& cell = picture.cells[static_cast<std::size_t>((y - 1) * 80 + (x++ - 1))];
        cell.glyph = std::u32string(1, c);
        cell.foreground = foreground;
        cell.background = background;
    }
}

constexpr CellColour Indexed(int index) { return {CellColour::Kind::Indexed, index}; }

TEST(ShortestSgr, BaseColoursPaletteAndAttributes) {
    struct Case {
        PictureCell cell;
        std::string sgr;
    };
    // The attributes are set in the opposite order to the expected 1;5, whose order comes from
    // ShortestSgr.
    PictureCell blinking;
    blinking.blink = true;
    blinking.bold = true;
    // The indices fall in each of the three ranges: below 8, 8 to 15, and the palette beyond.
    const Case cases[] = {
        {PictureCell{}, "\x1b[39;49m"},
        {PictureCell{U"x", Indexed(4), Indexed(7)}, "\x1b[34;47m"},
        {PictureCell{U"x", Indexed(12), Indexed(8)}, "\x1b[94;100m"},
        {PictureCell{U"x", Indexed(231), Indexed(19)}, "\x1b[38;5;231;48;5;19m"},
        {PictureCell{U"x", {CellColour::Kind::Rgb, -1, 10, 11, 12}, {}}, "\x1b[38;2;10;11;12;49m"},
        {blinking, "\x1b[1;5;39;49m"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortestSgr(c.cell), c.sgr);
}

// Each run costs a move, one SGR and its cells' UTF-8; the cursor costs a move
// only when it does not already stand where it must.
TEST(MinimumBytes, RunsAndTheCursor) {
    // 19 bytes; the plain one below is 8.
    const std::size_t sgr231on19 = std::string("\x1b[38;5;231;48;5;19m").size();
    const std::size_t plainSgr = std::string("\x1b[39;49m").size();
    struct Case {
        const char* what;
        ScreenPicture after;
        std::size_t bytes;
    };
    ScreenPicture cursorOnly = Blank();
    cursorOnly.cursorColumn = 7;
    cursorOnly.cursorRow = 9;
    // The cell at column 10 leaves the cursor at 11, where it must stand, so the total is 7 + 19 +
    // 1 = 27 bytes.
    ScreenPicture oneCell = Blank();
    Put(oneCell, 10, 2, U"A", Indexed(231), Indexed(19));
    oneCell.cursorColumn = 11;
    oneCell.cursorRow = 2;
    // The same cell with the cursor sent home adds a 6-byte move: 33.
    ScreenPicture oneCellCursorHome = oneCell;
    oneCellCursorHome.cursorColumn = 1;
    oneCellCursorHome.cursorRow = 1;
    // Columns 5 to 9 stay unchanged and split the row into two runs, each with its own move and
    // SGR. The two glyphs of the second run take three bytes each in UTF-8. The sum is 6 + 19 + 2
    // + 7 + 8 + 6 = 48.
    ScreenPicture twoRuns = Blank();
    Put(twoRuns, 3, 4, U"ab", Indexed(231), Indexed(19));
    Put(twoRuns, 10, 4, U"░═");
    twoRuns.cursorColumn = 12;
    twoRuns.cursorRow = 4;
    // Hiding costs 6 bytes and the move home is dropped, so this is 33 as well; charging both
    // would give 39.
    ScreenPicture hidden = oneCellCursorHome;
    hidden.cursorVisible = false;
    const Case cases[] = {
        {"nothing changed", Blank(), 0},
        {"only the cursor moved", cursorOnly, std::string("\x1b[9;7H").size()},
        {"one cell, the cursor after it", oneCell, std::string("\x1b[2;10H").size() + sgr231on19 + 1},
        {"one cell, the cursor elsewhere", oneCellCursorHome,
         std::string("\x1b[2;10H").size() + sgr231on19 + 1 + std::string("\x1b[1;1H").size()},
        {"two runs in a row", twoRuns,
         std::string("\x1b[4;3H").size() + sgr231on19 + 2 + std::string("\x1b[4;10H").size() + plainSgr + 6},
        {"a hidden cursor is not placed", hidden,
         std::string("\x1b[2;10H").size() + sgr231on19 + 1 + std::string("\x1b[?25l").size()},
    };
    for (const Case& c : cases) EXPECT_EQ(MinimumBytes(Blank(), c.after), c.bytes) << c.what;
}

}  // namespace
}  // namespace bench
