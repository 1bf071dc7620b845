/*
 * Prices a change of screen by building the escape sequences it calls for and adding up their
 * lengths; nothing is sent. MinimumBytes scans in row order and takes move, SGR and glyph sizes
 * from the helpers. It remembers where the last run left the cursor, which decides whether a final
 * move is charged. The bounds come from `after` alone, so both pictures should have the same size.
 */
#include "bench/minimum_bytes.h"

#include <vector>

namespace bench {
namespace {

using e2e::CellColour;
using e2e::PictureCell;
using e2e::ScreenPicture;

// Gives the parameters without the leading escape or final 'm', so that ShortestSgr can join two
// colours in one sequence. As a foreground, index 4 gives 34, index 12 gives 30 + 60 + 12 - 8 = 94
// and index 231 gives 38;5;231.
std::string ColourCode(const CellColour& colour, bool foreground) {
    const int base = foreground ? 30 : 40;
    switch (colour.kind) {
    case CellColour::Kind::Default: return std::to_string(base + 9);
    case CellColour::Kind::Indexed:
        if (colour.index < 8) return std::to_string(base + colour.index);
        if (colour.index < 16) return std::to_string(base + 60 + colour.index - 8);
        return std::to_string(base + 8) + ";5;" + std::to_string(colour.index);
    case CellColour::Kind::Rgb:
        return std::to_string(base + 8) + ";2;" + std::to_string(colour.red) + ';' + std::to_string(colour.green) +
               ';' + std::to_string(colour.blue);
    }
    return {};
}

// The length depends on the digits: row 9, column 7 takes 6 bytes, row 10, column 10 takes 8.
std::size_t MoveBytes(int column, int row) {
    return std::string("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H').size();
}

// A blank cell is sent as a space.
std::size_t GlyphBytes(const PictureCell& cell) { return cell.glyph.empty() ? 1 : e2e::Utf8(cell.glyph).size(); }

}  // namespace

std::string ShortestSgr(const PictureCell& cell) {
    std::string sgr = "\x1b[";
    if (cell.bold) sgr += "1;";
    if (cell.italic) sgr += "3;";
    if (cell.underline) sgr += "4;";
    if (cell.blink) sgr += "5;";
    if (cell.reverse) sgr += "7;";
    sgr += ColourCode(cell.foreground, true) + ';' + ColourCode(cell.background, false) + 'm';
    return sgr;
}

std::size_t MinimumBytes(const ScreenPicture& before, const ScreenPicture& after) {
    std::size_t bytes = 0;
    // Where the terminal's cursor stands after the last run written; 0: not moved.
    int column = 0, row = 0;
    for (int y = 1; y <= after.rows; ++y) {
        for (int x = 1; x <= after.columns;) {
            if (before.At(x, y) == after.At(x, y)) {
                ++x;
                continue;
            }
            bytes += MoveBytes(x, y) + ShortestSgr(after.At(x, y)).size();
            for (; x <= after.columns && !(before.At(x, y) == after.At(x, y)); ++x) bytes += GlyphBytes(after.At(x, y));
            // x is now one past the run: cells 3 and 4 leave the cursor at 5.
            column = x;
            row = y;
        }
    }
    // With no run written the cursor still stands where `before` had it.
    const bool moved = row != 0 ? after.cursorColumn != column || after.cursorRow != row
                                : after.cursorColumn != before.cursorColumn || after.cursorRow != before.cursorRow;
    if (after.cursorVisible && moved) bytes += MoveBytes(after.cursorColumn, after.cursorRow);
    // Showing and hiding take equally long sequences, so one literal measures both.
    if (after.cursorVisible != before.cursorVisible) bytes += std::string("\x1b[?25h").size();
    if (after.cursorShape != before.cursorShape || after.cursorBlink != before.cursorBlink)
        bytes += std::string("\x1b[2 q").size();
    return bytes;
}

}  // namespace bench
