/*
 * Reads the renderer's output back through a fake terminal, which parses the bytes into cells
 * holding a glyph, the SGR in force and the character set, and compares that picture, or the raw
 * bytes, with what the frame asks for. Builders near the top make terminal profiles and sample
 * screens. A typical test repaints a frame from a fresh TerminalState, alters the frame, renders
 * again with the same state and feeds the result to the same fake. State and fake must advance
 * together: bytes rendered but not fed leave the fake behind what the state believes it shows. The
 * final-screen tests need no state; they split the printed lines, or follow the cursor through
 * them, to find where a shell prompt would land.
 */
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/cp437.h"

namespace platform {
namespace {

// --- A terminal of 80 columns and 25 rows (or fewer) that reads back what the renderer sends ---

struct ShownCell {
    // Compared byte for byte, so it depends on the charset: CP437 byte 130 is a single byte on a
    // CP437 terminal but a two-byte sequence in UTF-8.
    std::string glyph;  // the bytes of one character
    // Kept as the whole sequence and compared as text. Two spellings of the same colours would
    // count as different, which works because AttributeSgr gives one sequence per attribute and
    // colour level.
    std::string sgr;    // the SGR in force when it was written
    // Part of the comparison because the byte alone is ambiguous: 'q' is a letter in the normal
    // set and a horizontal line in the line-drawing set.
    bool lineDrawing = false;
    bool operator==(const ShownCell&) const = default;
};

// Understands only what the renderer may send; anything else is a fault, and so
// is a character written while the cursor waits to wrap after column 80 (on a
// terminal of 80 columns that would wrap, and at the bottom right scroll).
struct FakeTerminal {
    // Has to match the profile that rendered the bytes, since it decides how many bytes make one
    // character. Repainted copies it over; a test that builds its own fake for another charset
    // must do the same.
    Charset charset = Charset::Utf8;
    bool c1Controls = false;  // takes bytes 128-159 as C1 controls (an 8-bit xterm)
    // The bottom row for off-screen moves and for lastCellWrites. It does not size `cells`: a
    // terminal taller than 25 rows needs the vector enlarged too, while a shorter one leaves the
    // surplus rows unused.
    int rows = ScreenRows;
    // The start value matches nothing the renderer can produce, because "junk" is no SGR sequence.
    // A cell that a repaint forgets therefore shows up as a mismatch, even where the frame holds a
    // question mark.
    std::vector<ShownCell> cells = std::vector<ShownCell>(ScreenColumns * ScreenRows, ShownCell{"?", "junk"});
    int x = 1;
    int y = 1;
    // Set by a glyph in column 80, while x stays at 80. A cursor move or an erase to the line's
    // end clears it; another glyph before that is a fault.
    bool wrapPending = false;
    // A glyph sent before the first SGR would be stored with this text and fail the colour
    // comparison.
    std::string sgr = "junk";
    bool lineDrawing = false;
    bool visible = true;
    // The parameter text of the last cursor-shape sequence. "own" stays until one arrives, so a
    // test can tell that a repaint has set the shape.
    std::string shape = "own";
    // Reading goes on after a fault, so a test learns of one only by checking this list.
    std::vector<std::string> faults;
    int lastCellWrites = 0;  // glyphs written at the bottom row's column 80

    // Both coordinates are 1-based and unchecked: column 40 of row 12 is index 11 * 80 + 39 = 919.
    const ShownCell& At(int cx, int cy) const { return cells[(cy - 1) * ScreenColumns + (cx - 1)]; }

    // Splits the bytes into escapes, stray controls and characters. Both helpers return the index
    // of the first byte they have not consumed, and that index moves forward in each branch, so
    // malformed input cannot stall the loop.
    void Feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i = Escape(bytes, i + 1);
            } else if (b < 0x20 || b == 0x7F) {
                // CR and LF end up here too, which is why the final-screen tests cut the line ends
                // off before feeding a line.
                Fault("control byte " + std::to_string(b));
                ++i;
            } else {
                i = Character(bytes, i);
            }
        }
    }

    // Records the cursor position at the time of the fault, before the offending byte or move has
    // changed it.
    void Fault(std::string what) { faults.push_back(what + " at " + std::to_string(x) + "," + std::to_string(y)); }

    // Writes one character at the cursor and returns the index after it. The faults for a charset
    // or wrap violation do not stop it: the cell is still stored, so later positions stay in step
    // with the bytes.
    std::size_t Character(std::string_view bytes, std::size_t i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t size = 1;
        if (lead >= 0x80) {
            if (charset == Charset::Ascii) Fault("byte above 127");
            // Bytes 128 to 159 are glyphs to a CP437 screen but controls to an 8-bit terminal;
            // 155, for instance, is CSI there.
            if (c1Controls && lead < 0xA0) Fault("C1 control " + std::to_string(lead));
            // The lead byte alone gives the length in UTF-8. Bytes 80h to C1h yield 0, as they are
            // continuation bytes or could only begin an overlong form; the other charsets take one
            // byte per character.
            size = charset != Charset::Utf8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
            // The second condition catches a sequence cut off at the end of the bytes, before
            // substr would quietly return a shorter glyph.
            if (size == 0 || i + size > bytes.size()) {
                Fault("bad UTF-8");
                return i + 1;
            }
        }
        // Must be tested before the cell is stored: x is still 80 here, so the new glyph would
        // overwrite column 80 without a trace.
        if (wrapPending) Fault("wrote past column 80");
        if (x == ScreenColumns && y == rows) ++lastCellWrites;
        cells[(y - 1) * ScreenColumns + (x - 1)] = ShownCell{std::string(bytes.substr(i, size)), sgr, lineDrawing};
        // x does not become 81. A terminal with the late wrap stays on column 80 until the next
        // glyph, and the renderer has to treat that position as uncertain.
        if (x == ScreenColumns) wrapPending = true; else ++x;
        return i + size;
    }

    // Pre: ESC has just been read.
    std::size_t Escape(std::string_view bytes, std::size_t i) {
        // Line-drawing switches have the form ESC ( and a letter, with no CSI, so they are
        // recognised first. `i` is at most the size of the bytes, as Feed passes the index after
        // an ESC it has found, so substr cannot throw.
        if (bytes.substr(i, 2) == "(0" || bytes.substr(i, 2) == "(B") {
            lineDrawing = bytes[i + 1] == '0';
            return i + 2;
        }
        if (i >= bytes.size() || bytes[i] != '[') {
            Fault("unknown escape");
            return i;
        }
        // A CSI sequence runs to its first byte from 40h to 7Eh. Intermediate bytes lie below that
        // and stay with the parameters: "4 q" gives the parameters "4 " and the final 'q'.
        std::size_t end = i + 1;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
        if (end >= bytes.size()) {
            Fault("unfinished CSI");
            return end;
        }
        Control(std::string(bytes.substr(i + 1, end - i - 1)), bytes[end]);
        return end + 1;
    }

    // Reads the parameter at a 0-based index. A missing, empty or zero one gives the fallback: "7"
    // holds row 7 and, asked for index 1, column 1; an empty string gives 1 for both.
    static int Param(const std::string& params, std::size_t index, int fallback) {
        std::size_t start = 0;
        for (std::size_t n = 0; n < index; ++n) {
            start = params.find(';', start);
            if (start == std::string::npos) return fallback;
            ++start;
        }
        const int value = std::atoi(params.c_str() + start);
        return value == 0 ? fallback : value;
    }

    void Control(const std::string& params, char final) {
        const std::string sequence = "\x1b[" + params + final;
        if (final == 'H') {
            // The sequence carries the row first and the column second, while MoveTo takes the
            // column first, hence indexes 1 and 0.
            MoveTo(Param(params, 1, 1), Param(params, 0, 1));
        } else if (final == 'C' || final == 'D') {
            const int n = Param(params, 0, 1);
            // Relative moves stop at the edges as on a real terminal, so overshooting is not a
            // fault by itself; it shows up later as a wrong cursor or cell.
            MoveTo(std::clamp(final == 'C' ? x + n : x - n, 1, ScreenColumns), y);
        } else if (final == 'm') {
            // An SGR without a leading reset would build on whatever was in force before. The
            // single stored string could then no longer describe the cell's look.
            if (params.rfind("0", 0) != 0) Fault("SGR without reset: " + params);
            sgr = sequence;
        } else if (final == 'J' && params == "2") {
            // The clear paints blanks in the colours in force, so the SGR sent before it decides
            // how unwritten cells look. It covers the whole vector, a row below the window
            // included, and leaves the cursor where it is.
            for (ShownCell& cell : cells) cell = ShownCell{" ", sgr, false};
        } else if (final == 'K' && params.empty()) {
            // Erase to the line's end, in the colours in force; the cursor stays.
            for (int column = x; column <= ScreenColumns; ++column)
                cells[(y - 1) * ScreenColumns + (column - 1)] = ShownCell{" ", sgr, false};
            wrapPending = false;
        } else if (params == "?25" && (final == 'h' || final == 'l')) {
            visible = final == 'h';
        } else if (params == "?12" && final == 'l') {
            // steady cursor, part of xterm's cnorm
        } else if (final == 'q') {
            // Keeps the space before the 'q', so the shapes read "4 " and "0 " in the tests.
            shape = params;
        } else {
            Fault("unknown control " + params + final);
        }
    }

    // Shared by absolute and relative moves. An out-of-range target is recorded but still taken
    // over, so a test that goes on to read cells should check the faults first.
    void MoveTo(int column, int row) {
        if (column < 1 || column > ScreenColumns || row < 1 || row > rows) Fault("move off the screen");
        x = column;
        y = row;
        // An explicit move ends the pending wrap, which is what makes it possible to write on
        // after column 80.
        wrapPending = false;
    }
};

// Leaves lastCellScrolls and c1AsLookAlikes off and eraseToLineEnd empty, the struct's defaults;
// tests that need those set them on the result.
TerminalProfile XtermProfile(ColourLevel colours, Charset charset) {
    TerminalProfile profile;
    profile.colours = colours;
    profile.charset = charset;
    // Two sequences in one string, so a test expecting the cursor to be shown must compare with
    // the whole of it.
    profile.cursorNormal = "\x1b[?12l\x1b[?25h";
    profile.cursorInvisible = "\x1b[?25l";
    profile.storedShapeOn = "\x1b[4 q";
    profile.storedShapeOff = "\x1b[0 q";
    profile.enterLineDrawing = "\x1b(0";
    profile.exitLineDrawing = "\x1b(B";
    // Pairs of a line-drawing key and the byte that draws it. Here both are the same letter, so a
    // box piece arrives as its key, for example 'q' for a horizontal line.
    profile.lineDrawingChars = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    return profile;
}

// The order counts: AllProfiles follows it, and FullRepaintBytesStayTheSame matches its table to
// the profiles by position.
constexpr ColourLevel AllLevels[] = {ColourLevel::Monochrome, ColourLevel::Eight, ColourLevel::Sixteen,
                                     ColourLevel::TwoFiftySix, ColourLevel::Direct};

// Gives four profiles for each of the five colour levels, 20 in all. A new level or charset, or
// another order, shifts the entries of the recorded byte table.
std::vector<TerminalProfile> AllProfiles() {
    std::vector<TerminalProfile> profiles;
    for (ColourLevel level : AllLevels) {
        for (Charset charset : {Charset::Utf8, Charset::Cp437, Charset::Ascii})
            profiles.push_back(XtermProfile(level, charset));
        profiles.push_back(XtermProfile(level, Charset::Cp437));
        // Alters the copy just appended, so the plain CP437 profile made in the loop above keeps
        // its raw bytes 128 to 159.
        profiles.back().c1AsLookAlikes = true;
    }
    return profiles;
}

// The text for failure traces. The two CP437 profiles of a level differ in the last part alone,
// which is why it is spelled out.
std::string Describe(const TerminalProfile& profile) {
    const char* charset = profile.charset == Charset::Utf8 ? "UTF-8" : profile.charset == Charset::Cp437 ? "CP437" : "ASCII";
    return "colour level " + std::to_string(static_cast<int>(profile.colours)) + ", " + charset +
           (profile.c1AsLookAlikes ? ", 128-159 as look-alikes" : "");
}

// The glyph a terminal of the profile shows for a byte (not for ASCII mode).
std::string GlyphBytes(std::uint8_t ch, const TerminalProfile& profile) {
    // The look-alike flag has to be passed on here, or the expected byte for 128 to 159 would be
    // the raw one that such a profile must not send.
    if (profile.charset == Charset::Cp437)
        return std::string(1, static_cast<char>(Cp437SafeByte(ch, profile.c1AsLookAlikes)));
    return std::string(Cp437GlyphUtf8(ch));
}

// Escapes shown readably in failure messages.
std::string Visible(std::string_view bytes) {
    // Expected and actual bytes both go through this before a comparison, so a failure prints \e
    // instead of driving the terminal the tests run in.
    std::string text;
    for (char c : bytes) text += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return text;
}

// --- Screens ---

void Put(Frame& frame, int x, int y, std::string_view text, std::uint8_t attr) {
    // Writes one cell per byte, not per UTF-8 character, so the text must be in CP437. The column
    // is clipped at 80 with no wrap onto the next row; the row is not checked.
    for (char c : text) {
        if (x > ScreenColumns) return;
        // A cell is two bytes, character then attribute. The cast brings a negative char back to
        // 128 to 255.
        frame.cells[CellOffset(x, y)] = static_cast<std::uint8_t>(c);
        frame.cells[CellOffset(x, y) + 1] = attr;
        ++x;
    }
}

void Fill(Frame& frame, int left, int top, int right, int bottom, std::uint8_t ch, std::uint8_t attr) {
    // The bounds are inclusive, and a left edge beyond the right one draws nothing. A string of
    // length one carries the byte, so that even byte 0 is written rather than taken for an end of
    // text.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) Put(frame, x, y, std::string(1, static_cast<char>(ch)), attr);
}

void Shade(Frame& frame, int left, int top, int right, int bottom) {
    // Changes the attribute and keeps the character, so the background pattern shows through the
    // shadow. It must therefore come after whatever it falls on has been drawn.
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) frame.cells[CellOffset(x, y) + 1] = 0x08;
}

void Box(Frame& frame, int left, int top, int right, int bottom, std::uint8_t attr, bool doubleLine) {
    // In the order top left, top right, bottom left, bottom right, horizontal, vertical; the
    // indexes below rely on it.
    const char* pieces = doubleLine ? "\xC9\xBB\xC8\xBC\xCD\xBA" : "\xDA\xBF\xC0\xD9\xC4\xB3";
    // Blanks the whole rectangle first, so nothing of the background is left inside; edges and
    // corners then go over it.
    Fill(frame, left, top, right, bottom, ' ', attr);
    Fill(frame, left + 1, top, right - 1, top, pieces[4], attr);
    Fill(frame, left + 1, bottom, right - 1, bottom, pieces[4], attr);
    Fill(frame, left, top + 1, left, bottom - 1, pieces[5], attr);
    Fill(frame, right, top + 1, right, bottom - 1, pieces[5], attr);
    Put(frame, left, top, std::string(1, pieces[0]), attr);
    Put(frame, right, top, std::string(1, pieces[1]), attr);
    Put(frame, left, bottom, std::string(1, pieces[2]), attr);
    Put(frame, right, bottom, std::string(1, pieces[3]), attr);
}

// A screen like the setup program's: shaded background, bars, boxes with
// shadows, labels, values and coloured sample lines.
Frame SetupLikeFrame() {
    // Tests rely on details of this screen: the 1 at column 32 of rows 4 to 14 in 70h, the bar of
    // row 25 in 71h up to column 80, and the hidden cursor. Moving any of these changes expected
    // byte strings further down.
    Frame frame;
    Fill(frame, 1, 1, 80, 25, 176, 0x07);
    Fill(frame, 1, 1, 80, 1, ' ', 0x71);
    // The literal is split because a hex escape takes in all hex digits that follow: with the D
    // directly after it, \xF9 would be read as \xF9D.
    Put(frame, 2, 1, "K\xF9W\xF9" "D Roll setup-utility v1.0", 0x71);
    Put(frame, 46, 1, "(c) Example Maker", 0x71);
    Box(frame, 5, 3, 75, 18, 0x71, true);
    Shade(frame, 76, 4, 77, 19);
    Shade(frame, 7, 19, 77, 19);
    Fill(frame, 1, 25, 80, 25, ' ', 0x71);
    Put(frame, 35, 25, "Press ESC to save", 0x71);
    Box(frame, 3, 20, 78, 23, 0x07, false);
    Shade(frame, 79, 21, 80, 24);
    Shade(frame, 5, 24, 80, 24);
    for (int row = 4; row <= 14; ++row) {
        Put(frame, 7, row, "Color name caller       :", 0x7F);
        Put(frame, 32, row, "1", 0x70);
    }
    for (int row : {4, 5, 6, 9}) {
        Put(frame, 37, row, "Local logons on/off     :", 0x7F);
        Put(frame, 63, row, "NOPE", 0x70);
    }
    Put(frame, 6, 21, "1", 0x01);
    Put(frame, 8, 21, "Sample Q. Caller Jr", 0x01);
    Put(frame, 28, 21, "Sampleton", 0x92);
    Put(frame, 6, 22, "Total calls to Quartz Harbour :", 0x0E);
    // A hidden cursor is not positioned, so renders of this frame end with the last glyph unless a
    // test turns the cursor on.
    frame.cursor = CursorLook::Hidden;
    return frame;
}

// Every byte 0-255 in many attributes, blink included.
Frame AllBytesFrame() {
    Frame frame;
    for (int i = 0; i < ScreenColumns * ScreenRows; ++i) {
        // With 2000 cells each byte value turns up at least seven times: bytes 0 to 207 eight
        // times, the rest seven.
        frame.cells[i * 2] = static_cast<std::uint8_t>(i);
        // Neighbouring cells differ by 5 or 6, so no two in a row share an attribute and a repaint
        // has to set the colours for each. The same byte also meets different attributes: byte 0
        // has 00h in cell 0 and 49h in cell 256, as 256 * 37 / 7 = 1353 leaves 73 modulo 256.
        frame.cells[i * 2 + 1] = static_cast<std::uint8_t>(i * 37 / 7);
    }
    frame.cursorX = 17;
    frame.cursorY = 9;
    return frame;
}

// A terminal that has been given a full repaint of `frame`.
FakeTerminal Repainted(const Frame& frame, const TerminalProfile& profile, TerminalState& state) {
    FakeTerminal terminal;
    terminal.charset = profile.charset;
    // A default state has `known` false, which forces the repaint whatever the caller's state
    // held. The caller gets the updated state back and can render changes for the returned
    // terminal with it.
    state = TerminalState{};
    terminal.Feed(RenderFrame(frame, profile, state));
    return terminal;
}

void ExpectShows(const FakeTerminal& terminal, const Frame& frame, const TerminalProfile& profile) {
    // front() on an empty list would be undefined, but googletest evaluates the streamed part only
    // when the check has failed.
    EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    int wrong = 0;
    for (int y = 1; y <= ScreenRows; ++y) {
        // Stops at five wrong cells, since one lost SGR can spoil hundreds of them and bury the
        // first.
        for (int x = 1; x <= ScreenColumns && wrong < 5; ++x) {
            const std::uint8_t ch = frame.cells[CellOffset(x, y)];
            const std::uint8_t attr = frame.cells[CellOffset(x, y) + 1];
            const ShownCell& cell = terminal.At(x, y);
            // Compares the character set as well: a right byte written while line drawing was on
            // would show as a box piece.
            if (cell.glyph == GlyphBytes(ch, profile) && cell.sgr == AttributeSgr(attr, profile.colours) &&
                !cell.lineDrawing)
                continue;
            ++wrong;
            ADD_FAILURE() << "cell " << x << "," << y << " byte " << int(ch) << " attr " << int(attr)
                          << " shows " << cell.glyph << " in " << Visible(cell.sgr);
        }
    }
}

// --- Full frames ---

TEST(RenderFrame, FullRepaintShowsEveryCellInItsGlyphAndColours) {
    for (const TerminalProfile& profile : AllProfiles()) {
        if (profile.charset == Charset::Ascii) continue;
        for (const Frame& frame : {SetupLikeFrame(), AllBytesFrame()}) {
            SCOPED_TRACE(Describe(profile));
            TerminalState state;
            const FakeTerminal terminal = Repainted(frame, profile, state);
            ExpectShows(terminal, frame, profile);
            // The renderer spends no bytes on placing a hidden cursor, so its position says
            // nothing then.
            if (frame.cursor != CursorLook::Hidden) {
                EXPECT_EQ(terminal.x, frame.cursorX);
                EXPECT_EQ(terminal.y, frame.cursorY);
            }
            EXPECT_EQ(terminal.visible, frame.cursor != CursorLook::Hidden);
        }
    }
}

TEST(RenderFrame, NoScreenByteReachesTheTerminalAsAControl) {
    for (const TerminalProfile& profile : AllProfiles()) {
        SCOPED_TRACE(Describe(profile));
        TerminalState state;
        const std::string bytes = RenderFrame(AllBytesFrame(), profile, state);
        std::size_t controls = 0;
        std::size_t escapes = 0;
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            // An ESC raises both counters and another control raises just this one, so equal
            // totals mean that ESC is the sole control byte.
            if (b < 0x20 || b == 0x7F) ++controls;
            if (b == 0x1B) ++escapes;
            if (profile.charset == Charset::Ascii) {
                ASSERT_LT(b, 0x80) << "byte above 127 in ASCII mode";
            }
        }
        EXPECT_EQ(controls, escapes) << "a control byte other than ESC";
        FakeTerminal terminal;
        terminal.charset = profile.charset;
        // Switched on for the look-alike profiles alone; plain CP437 is expected to send 128 to
        // 159 as they are, which this check would report.
        terminal.c1Controls = profile.c1AsLookAlikes;
        terminal.Feed(bytes);
        EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    }
}

TEST(RenderFrame, WithoutUtf8BoxesUseTheLineDrawingSetAndOtherGlyphsAscii) {
    TerminalProfile xterm = XtermProfile(ColourLevel::Sixteen, Charset::Ascii);
    TerminalProfile noLineDrawing = xterm;
    // All three strings are emptied together, as in a terminal description with no line-drawing
    // set at all.
    noLineDrawing.enterLineDrawing.clear();
    noLineDrawing.exitLineDrawing.clear();
    noLineDrawing.lineDrawingChars.clear();
    TerminalProfile highByteLineDrawing = xterm;  // as the Linux console maps them
    // Each key letter is followed by a byte above 127. Such bytes may not be sent in ASCII mode,
    // so the cases expect '+' and '-' instead of a switch to line drawing.
    highByteLineDrawing.lineDrawingChars = "j\xD9k\xBFl\xDAm\xC0n\xC5q\xC4t\xC3u\xB4v\xC1w\xC2x\xB3";
    TerminalProfile partialLineDrawing = xterm;
    // Maps the two straight lines and no corners, which shows that the fallback is decided glyph
    // by glyph: 196 is drawn as 'q' while 218 becomes '+'.
    partialLineDrawing.lineDrawingChars = "qqxx";

    struct Case {
        const char* what;
        // A reference to one of the locals above, so those must outlive the table and have their
        // final contents before the loop renders.
        const TerminalProfile& profile;
        // Double-line pieces share the set's single-line ones, as 201 becomes 'l'; without the set
        // 205 keeps a look of its own as '='. The letter q is a case too, since it must arrive
        // outside line drawing or it would turn into a line.
        std::uint8_t byte;
        char shown;
        bool lineDrawing;
    };
    const Case cases[] = {
        {"xterm", xterm, 201, 'l', true},
        {"xterm", xterm, 205, 'q', true},
        {"xterm", xterm, 179, 'x', true},
        {"xterm", xterm, 197, 'n', true},
        {"xterm", xterm, 176, '#', false},
        {"xterm", xterm, 130, 'e', false},
        {"xterm", xterm, 1, 'o', false},
        {"xterm", xterm, 'q', 'q', false},
        {"no acsc", noLineDrawing, 201, '+', false},
        {"no acsc", noLineDrawing, 205, '=', false},
        {"no acsc", noLineDrawing, 179, '|', false},
        {"high bytes", highByteLineDrawing, 218, '+', false},
        {"high bytes", highByteLineDrawing, 196, '-', false},
        {"partial", partialLineDrawing, 196, 'q', true},
        {"partial", partialLineDrawing, 218, '+', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", byte " + std::to_string(c.byte));
        Frame frame;
        Fill(frame, 1, 1, 80, 25, ' ', 0x07);
        // A single piece among blanks makes the renderer switch the set on and off again within
        // one row, which the checks on the next cell and at the end of the frame look at.
        Put(frame, 40, 12, std::string(1, static_cast<char>(c.byte)), 0x07);
        TerminalState state;
        const FakeTerminal terminal = Repainted(frame, c.profile, state);
        EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
        EXPECT_EQ(terminal.At(40, 12).glyph, std::string(1, c.shown));
        EXPECT_EQ(terminal.At(40, 12).lineDrawing, c.lineDrawing);
        EXPECT_FALSE(terminal.At(41, 12).lineDrawing) << "blank after the box piece in line drawing";
        EXPECT_FALSE(terminal.lineDrawing) << "frame ends in the line-drawing set";
    }
}

// The bytes of a full repaint (and of the last screen) as the renderer has
// always sent them, per profile: every change to how it builds them must keep
// them. A repaint on a terminal that wraps at once, in a window and with a
// line below takes the other paths through it.
std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    // XOR comes before the multiplication, and the product wraps modulo 2^64, as FNV-1a requires.
    // The cast matters: a negative char would be sign-extended and flip the upper bits of the
    // hash.
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3;
    return hash;
}

std::string RepaintsAndLastScreens(const TerminalProfile& profile) {
    // A copy that differs in one flag, so each frame is rendered both with and without the bottom
    // right cell.
    TerminalProfile wrapsAtOnce = profile;
    wrapsAtOnce.lastCellScrolls = true;
    std::string bytes;
    for (const Frame& frame : {SetupLikeFrame(), AllBytesFrame()}) {
        for (const TerminalProfile& each : {profile, wrapsAtOnce}) {
            TerminalState state;
            bytes += RenderFrame(frame, each, state);
            // A state of its own keeps this a full repaint; taking over the first one would mix in
            // what the earlier render left there.
            TerminalState windowed;
            // Shows screen rows 3 to 25 on terminal rows 1 to 23 and puts the text on row 24. The
            // cursor of AllBytesFrame in row 9 lies inside that window.
            bytes += RenderFrame(frame, each, windowed, RowWindow{3, 23}, "F10 quits");
            bytes += RenderFinalScreen(frame, each);
        }
    }
    return bytes;
}

TEST(RenderFrame, FullRepaintBytesStayTheSame) {
    struct Case {
        // The size is checked beside the hash because it hints at the kind of difference: equal
        // sizes with unequal hashes mean bytes replaced, not added or lost. The two CP437 entries
        // of a level have the same size, as a look-alike takes one byte like the glyph it stands
        // for.
        std::size_t size;
        std::uint64_t hash;
    };
    // In the order of AllProfiles: by colour level, UTF-8, CP437, ASCII, CP437 with look-alikes.
    const Case cases[] = {
        {139390, 0x850b010525aeac8b}, {119536, 0x08d5bc52700a8e31}, {126796, 0x611a7a105edd9707},
        {119536, 0x99eddd7d2d54e69f}, {168322, 0x4816a71a324c239f}, {148468, 0xce445c76f993b20d},
        {155728, 0xeb46a928e25ec383}, {148468, 0x50839286d73a0cb3}, {163122, 0x7e93e8c3a250cbc7},
        {143268, 0xf28e8236acd1c97d}, {150528, 0x10ae86bd0cb8967b}, {143268, 0x52d0dabdf088071b},
        {222086, 0xb21e8ee35b9bbcd3}, {202232, 0x6468a0232f1a1bb1}, {209492, 0x13f996f4af58c837},
        {202232, 0x794d14acf32903df}, {283384, 0x263fbd6f2328e2ed}, {263530, 0x26094f28f0014285},
        {270790, 0x09b9e1700490eb71}, {263530, 0x6a7c8e5787bf4361},
    };
    const std::vector<TerminalProfile> profiles = AllProfiles();
    // Guards the indexing below: a profile added to AllProfiles without a table entry stops the
    // test here instead of reading past the array.
    ASSERT_EQ(profiles.size(), std::size(cases));
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        SCOPED_TRACE(Describe(profiles[i]));
        const std::string bytes = RepaintsAndLastScreens(profiles[i]);
        EXPECT_EQ(bytes.size(), cases[i].size);
        EXPECT_EQ(Fnv1a(bytes), cases[i].hash);
    }
}

// --- Changes ---

TEST(RenderFrame, UnchangedFrameSendsNothing) {
    for (const TerminalProfile& profile : AllProfiles()) {
        for (Frame frame : {SetupLikeFrame(), AllBytesFrame()}) {
            SCOPED_TRACE(Describe(profile));
            TerminalState state;
            // The bytes are dropped, as this call is needed for its effect on the state:
            // afterwards the state holds the frame as sent, cursor included.
            RenderFrame(frame, profile, state);
            EXPECT_EQ(Visible(RenderFrame(frame, profile, state)), "");
        }
    }
}

// Row 26 of a taller terminal: the line below comes with a repaint in the
// terminal's own colours, is left alone while it stays, and is erased, by el
// or by blanks short of column 80, when it goes; the cursor ends where it was.
TEST(RenderFrame, TheLineBelowIsSentOnlyWhenItChangesOrTheScreenWasCleared) {
    for (const bool withErase : {true, false}) {
        SCOPED_TRACE(withErase ? "with el" : "without el");
        TerminalProfile profile = XtermProfile(ColourLevel::Sixteen, Charset::Utf8);
        if (withErase) profile.eraseToLineEnd = "\x1b[K";
        FakeTerminal terminal;
        // Raising `rows` lets moves to row 26 pass without a fault; the resize after it provides
        // the cells those writes go to.
        terminal.rows = ScreenRows + 1;
        terminal.cells.resize(ScreenColumns * terminal.rows, ShownCell{"?", "junk"});
        // Reads row 26 back as text. The trim leaves out trailing blanks and untouched cells, and
        // for an empty row find_last_not_of gives npos, which plus 1 is 0, so the result is an
        // empty string.
        auto rowBelow = [&] {
            std::string text;
            for (int x = 1; x <= ScreenColumns; ++x) {
                const ShownCell& cell = terminal.At(x, terminal.rows);
                // Blanks are checked as well as letters, so whatever clears or erases this row has
                // to do it under a plain reset, not in the colours of a DOS cell.
                if (cell.glyph != "?" && cell.sgr != "\x1b[0m") return std::string("not in the default colours");
                text += cell.glyph;
            }
            return text.substr(0, text.find_last_not_of(" ?") + 1);
        };
        Frame frame = SetupLikeFrame();
        frame.cursor = CursorLook::Normal;
        TerminalState state;
        terminal.Feed(RenderFrame(frame, profile, state, {}, "F10 quit \u00b7 Esc save"));
        ExpectShows(terminal, frame, profile);
        EXPECT_EQ(rowBelow(), "F10 quit \u00b7 Esc save");
        // Neither the frame nor the line has changed since, so the detour to row 26 must not be
        // made either.
        EXPECT_EQ(RenderFrame(frame, profile, state, {}, "F10 quit \u00b7 Esc save"), "");

        Put(frame, 10, 5, "X", 0x1F);
        const std::string change = RenderFrame(frame, profile, state, {}, "F10 quit \u00b7 Esc save");
        // A change in the frame alone must leave the line out of the bytes.
        EXPECT_EQ(change.find("F10"), std::string::npos) << Visible(change);
        terminal.Feed(change);
        // Now just the line changes, to a shorter one. The old tail has to go too, or row 26 would
        // still end in "Esc save".
        terminal.Feed(RenderFrame(frame, profile, state, {}, "F10 quit"));
        EXPECT_EQ(rowBelow(), "F10 quit");
        terminal.Feed(RenderFrame(frame, profile, state, {}, ""));
        EXPECT_EQ(rowBelow(), "");
        ExpectShows(terminal, frame, profile);
        // The frame's cursor is at 1,1, so writing or erasing row 26 has to be followed by a move
        // back.
        EXPECT_EQ(terminal.x, frame.cursorX);
        EXPECT_EQ(terminal.y, frame.cursorY);
    }
}

TEST(RenderFrame, ChangedCellsSendOneMoveOneSgrAndTheirGlyphs) {
    struct Change {
        int x, y;
        std::string_view text;
        std::uint8_t attr;
    };
    // The expected strings contain these once per colour change and not once per cell.
    const std::string panel = AttributeSgr(0x70, ColourLevel::Sixteen);
    const std::string sample = AttributeSgr(0x0C, ColourLevel::Sixteen);
    // After the full repaint the attribute in force is 71h, that of the last cell.
    struct Case {
        const char* what;
        // Applied to a fresh SetupLikeFrame that the terminal already shows. Cells that come out
        // equal to the old ones would not be sent.
        std::vector<Change> changes;
        // After A in column 10 the cursor stands in 11, so reaching column 50 takes a move of 39,
        // while a gap of one cell is cheaper to send as the blank itself. With a gap in another
        // colour the move wins, since sending it would need two more SGRs. After column 80 the
        // position is uncertain, so the next move is absolute, with column 1 left out.
        std::string expected;
    };
    const Case cases[] = {
        {"one cell", {{32, 6, "7", 0x70}}, "\x1b[6;32H" + panel + "7"},
        {"one cell in the attribute in force", {{40, 25, "X", 0x71}}, "\x1b[25;40HX"},
        {"a run", {{8, 21, "Other", 0x0C}}, "\x1b[21;8H" + sample + "Other"},
        {"two cells with a gap of one sent through", {{10, 25, "A", 0x71}, {12, 25, "B", 0x71}}, "\x1b[25;10HA B"},
        {"two cells far apart", {{10, 25, "A", 0x71}, {50, 25, "B", 0x71}}, "\x1b[25;10HA\x1b[39CB"},
        {"gap in another colour", {{32, 6, "7", 0x70}, {35, 6, "8", 0x70}}, "\x1b[6;32H" + panel + "7\x1b[2C8"},
        {"two rows", {{32, 6, "7", 0x70}, {32, 7, "8", 0x70}}, "\x1b[6;32H" + panel + "7\x1b[7;32H8"},
        {"column 80 then the next row", {{80, 5, "A", 0x71}, {1, 6, "B", 0x71}}, "\x1b[5;80HA\x1b[6HB"},
        {"the bottom right cell", {{80, 25, "Z", 0x71}}, "\x1b[25;80HZ"},
    };
    const TerminalProfile profile = XtermProfile(ColourLevel::Sixteen, Charset::Utf8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame = SetupLikeFrame();
        TerminalState state;
        FakeTerminal terminal = Repainted(frame, profile, state);
        for (const Change& change : c.changes) Put(frame, change.x, change.y, change.text, change.attr);
        const std::string bytes = RenderFrame(frame, profile, state);
        // Compares the exact bytes, since a wasteful but correct rendering would pass the check on
        // the cells that follows.
        EXPECT_EQ(Visible(bytes), Visible(c.expected));
        terminal.Feed(bytes);
        ExpectShows(terminal, frame, profile);
    }
}

TEST(RenderFrame, CursorIsPlacedWithTheShortestMoveAndOnlyWhenShown) {
    struct Case {
        // The starting position comes from the repaint, which leaves the terminal's cursor there
        // and records it in the state.
        int fromX, fromY, toX, toY;
        CursorLook look;
        // Within a row the move is relative and a count of 1 is left out, so 10 to 11 is a bare C.
        // Another row takes an absolute move, with column 1 dropped, as in 7H, and the home
        // position shortened to H. Hiding sends no move, and a shape follows the move.
        std::string expected;
    };
    const Case cases[] = {
        {10, 10, 10, 10, CursorLook::Normal, ""},
        {10, 10, 15, 10, CursorLook::Normal, "\x1b[5C"},
        {10, 10, 11, 10, CursorLook::Normal, "\x1b[C"},
        {10, 10, 7, 10, CursorLook::Normal, "\x1b[3D"},
        {10, 10, 20, 7, CursorLook::Normal, "\x1b[7;20H"},
        {10, 10, 1, 7, CursorLook::Normal, "\x1b[7H"},
        {10, 10, 1, 1, CursorLook::Normal, "\x1b[H"},
        {10, 10, 80, 25, CursorLook::Stored, "\x1b[25;80H\x1b[4 q"},
        {10, 10, 20, 7, CursorLook::Hidden, "\x1b[?25l"},
    };
    const TerminalProfile profile = XtermProfile(ColourLevel::Sixteen, Charset::Utf8);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.toX) + "," + std::to_string(c.toY));
        Frame frame = SetupLikeFrame();
        frame.cursor = CursorLook::Normal;
        frame.cursorX = c.fromX;
        frame.cursorY = c.fromY;
        TerminalState state;
        FakeTerminal terminal = Repainted(frame, profile, state);
        frame.cursorX = c.toX;
        frame.cursorY = c.toY;
        frame.cursor = c.look;
        const std::string bytes = RenderFrame(frame, profile, state);
        EXPECT_EQ(Visible(bytes), Visible(c.expected));
        terminal.Feed(bytes);
        if (c.look != CursorLook::Hidden) {
            EXPECT_EQ(terminal.x, c.toX);
            EXPECT_EQ(terminal.y, c.toY);
        }
    }
}

TEST(RenderFrame, CursorAfterAWriteIntoColumn80IsPlacedAbsolutely) {
    const TerminalProfile profile = XtermProfile(ColourLevel::Sixteen, Charset::Utf8);
    Frame frame = SetupLikeFrame();
    frame.cursor = CursorLook::Normal;
    frame.cursorX = 80;
    frame.cursorY = 25;
    TerminalState state;
    FakeTerminal terminal = Repainted(frame, profile, state);
    // This change comes first in screen order and takes the cursor away from 80,25, so Z needs a
    // move of its own. Both letters use 71h, the attribute in force after the repaint, hence no
    // SGR in the bytes.
    Put(frame, 1, 24, "Y", 0x71);
    Put(frame, 80, 25, "Z", 0x71);
    const std::string bytes = RenderFrame(frame, profile, state);
    // The terminal waits to wrap after Z, so the cursor is not known to be on it.
    EXPECT_EQ(Visible(bytes), Visible("\x1b[24HY\x1b[25;80HZ\x1b[25;80H"));
    terminal.Feed(bytes);
    ExpectShows(terminal, frame, profile);
    EXPECT_EQ(terminal.x, 80);
    EXPECT_EQ(terminal.y, 25);
}

// Frames changed at random, sent one after the other, leave the terminal as a
// full repaint of the last one would.
TEST(RenderFrame, ChangesSentInSequenceMatchAFullRepaint) {
    for (const TerminalProfile& profile : AllProfiles()) {
        SCOPED_TRACE(Describe(profile));
        // The fixed seed makes a failing step come back on the next run.
        std::mt19937 random(1234);
        auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        Frame frame = SetupLikeFrame();
        TerminalState state;
        FakeTerminal terminal = Repainted(frame, profile, state);
        for (int step = 0; step < 150; ++step) {
            const int kind = below(4);
            // A quarter of the steps change one cell, a quarter 1 to 10 and the rest 40 to 439, so
            // both sparse updates and nearly rewritten screens occur.
            const int changes = kind == 0 ? 1 : kind == 1 ? 1 + below(10) : 40 + below(400);
            for (int n = 0; n < changes; ++n) {
                const int x = 1 + below(ScreenColumns);
                const int y = 1 + below(ScreenRows);
                // Runs of up to 20 cells in one attribute come in the fourth kind alone; they
                // exercise glyphs sent on without a new SGR or move.
                const int length = kind == 3 ? 1 + below(20) : 1;
                // About one change in three keeps the cell's attribute, so that just the character
                // differs.
                const std::uint8_t attr = below(3) == 0 ? frame.cells[CellOffset(x, y) + 1] : below(256);
                // Put drops whatever falls beyond column 80, so a run started near the edge is cut
                // short there.
                for (int i = 0; i < length; ++i)
                    Put(frame, x + i, y, std::string(1, static_cast<char>(below(256))), attr);
            }
            frame.cursorX = 1 + below(ScreenColumns);
            frame.cursorY = 1 + below(ScreenRows);
            // Covers the three enumerators, whose values are 0 to 2.
            frame.cursor = static_cast<CursorLook>(below(3));
            terminal.Feed(RenderFrame(frame, profile, state));
            TerminalState fresh;
            // The repaint is the yardstick, not GlyphBytes, which lets the ASCII profiles take
            // part too.
            const FakeTerminal expected = Repainted(frame, profile, fresh);
            // Fatal checks end the test at the first bad step; later steps would build on a
            // terminal that is already wrong.
            ASSERT_TRUE(terminal.faults.empty()) << "step " << step << ": " << terminal.faults.front();
            ASSERT_TRUE(terminal.cells == expected.cells) << "step " << step;
            ASSERT_EQ(terminal.visible, expected.visible) << "step " << step;
            if (frame.cursor != CursorLook::Hidden) {
                // The shape is compared just for a visible cursor, since hiding it sends nothing
                // about the shape, which may then differ from a repaint's.
                ASSERT_EQ(terminal.shape, expected.shape) << "step " << step;
                ASSERT_EQ(terminal.x, frame.cursorX) << "step " << step;
                ASSERT_EQ(terminal.y, frame.cursorY) << "step " << step;
            }
        }
    }
}

// A PC ANSI terminal wraps as soon as column 80 is written, so writing the
// bottom right cell would scroll the whole screen up a row.
TEST(RenderFrame, ATerminalThatWrapsAtOnceNeverGetsTheLastCellButShowsItsColours) {
    TerminalProfile profile = XtermProfile(ColourLevel::Eight, Charset::Cp437);
    profile.lastCellScrolls = true;
    Frame frame = SetupLikeFrame();
    TerminalState state;
    FakeTerminal terminal = Repainted(frame, profile, state);
    // The bottom right cell matches here without having been written: in this frame it is a blank
    // in 71h, and the clear paints it in that colour.
    ExpectShows(terminal, frame, profile);
    // Y goes to column 79 and Z to column 80. The attribute of the last cell changes and the
    // profile has no erase, so this render repaints the screen.
    Put(frame, 79, 25, "YZ", 0x1E);
    terminal.Feed(RenderFrame(frame, profile, state));
    EXPECT_EQ(terminal.At(79, 25).glyph, "Y");
    // The fake does not wrap at once itself. The Z must simply not arrive, with the count of
    // writes to that cell as the second witness.
    EXPECT_EQ(terminal.At(80, 25).glyph, " ");
    EXPECT_EQ(terminal.lastCellWrites, 0);
    EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();

    // The closing lines: each full row takes the terminal to the next by itself.
    const std::string lines = RenderFinalScreen(frame, profile);
    // A CR LF after a full row would add an empty line, because the wrap has already moved the
    // cursor down.
    EXPECT_EQ(lines.find("\r\n"), std::string::npos);
}

// A start-up screen (the debug notice, the credits) leaves the bottom right
// cell in 07h; the setup screen's key-help bar must show in 71h there, and the
// closing screen in its own colours: erased in them, or cleared in them where
// the terminal has no erase.
TEST(RenderFrame, ATerminalThatWrapsAtOnceErasesTheLastCellInItsNewColours) {
    for (bool erases : {true, false}) {
        SCOPED_TRACE(erases ? "with el" : "without el");
        TerminalProfile profile = XtermProfile(ColourLevel::Eight, Charset::Cp437);
        profile.lastCellScrolls = true;
        // The one difference between the two runs; it decides between an erase of the single cell
        // and a clear of the whole screen.
        profile.eraseToLineEnd = erases ? "\x1b[K" : "";
        Frame frame;
        Fill(frame, 1, 1, 80, 25, ' ', 0x07);
        Put(frame, 1, 1, "Debugging Log enabled", 0x0F);
        TerminalState state;
        FakeTerminal terminal = Repainted(frame, profile, state);
        // The last cell goes through 07h, 71h, 01h, 71h and 70h, so each render in the loop meets
        // a colour there that differs from the one shown.
        for (std::uint8_t closing : {0x01, 0x70}) {
            frame = SetupLikeFrame();
            std::string bytes = RenderFrame(frame, profile, state);
            terminal.Feed(bytes);
            EXPECT_EQ(terminal.At(80, 25).sgr, AttributeSgr(0x71, profile.colours));
            // Holds in both directions: a clear must appear without el and must not appear with
            // it.
            EXPECT_EQ(bytes.find("\x1b[2J") != std::string::npos, !erases);
            Fill(frame, 1, 1, 80, 25, ' ', closing);
            Put(frame, 1, 1, "\xFE Thanx for using...", 0x0B);
            terminal.Feed(RenderFrame(frame, profile, state));
            EXPECT_EQ(terminal.At(80, 25).sgr, AttributeSgr(closing, profile.colours));
            ExpectShows(terminal, frame, profile);
            // Unchanged, it is left alone.
            EXPECT_EQ(RenderFrame(frame, profile, state), "");
        }
        EXPECT_EQ(terminal.lastCellWrites, 0);
        EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    }
}

// --- A window of rows on a terminal of 24 or 23 ---

// The terminal shows rows `window.top` on of the frame from its own row 1: each
// glyph and its colours; where the terminal wraps at once the last cell of its
// bottom row only in its colours.
void ExpectShowsWindow(const FakeTerminal& terminal, const Frame& frame, const TerminalProfile& profile,
                       const RowWindow& window) {
    EXPECT_TRUE(terminal.faults.empty()) << terminal.faults.front();
    int wrong = 0;
    for (int row = 1; row <= window.rows; ++row) {
        // Terminal row to screen row: with a window of 23 rows from row 3, terminal row 1 shows
        // row 3 and terminal row 23 shows row 25.
        const int y = row + window.top - 1;
        for (int x = 1; x <= ScreenColumns && wrong < 5; ++x) {
            const std::uint8_t ch = frame.cells[CellOffset(x, y)];
            const std::uint8_t attr = frame.cells[CellOffset(x, y) + 1];
            const ShownCell& cell = terminal.At(x, row);
            // Exempts the glyph of that one cell; its SGR must still match, so a change of colour
            // there cannot be missed.
            const bool colourOnly = profile.lastCellScrolls && x == ScreenColumns && row == window.rows;
            if ((colourOnly || cell.glyph == GlyphBytes(ch, profile)) &&
                cell.sgr == AttributeSgr(attr, profile.colours) && !cell.lineDrawing)
                continue;
            ++wrong;
            ADD_FAILURE() << "terminal cell " << x << "," << row << " (screen row " << y << ") shows " << cell.glyph
                          << " in " << Visible(cell.sgr);
        }
    }
}

TEST(RenderFrame, AWindowShowsItsRowsFromTheTopAndChangesMatchARepaint) {
    TerminalProfile ansi = XtermProfile(ColourLevel::Eight, Charset::Cp437);
    ansi.lastCellScrolls = true;
    ansi.eraseToLineEnd = "\x1b[K";
    for (const TerminalProfile& profile : {XtermProfile(ColourLevel::TwoFiftySix, Charset::Utf8), ansi}) {
        SCOPED_TRACE(Describe(profile));
        std::mt19937 random(77);
        auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        Frame frame = SetupLikeFrame();
        TerminalState state;
        FakeTerminal terminal;
        terminal.charset = profile.charset;
        // The windows run on one terminal and one state. Neighbours in the list differ in their
        // top row, their height or both, so each entry has to cause a repaint.
        for (const RowWindow window : {RowWindow{2, 24}, RowWindow{1, 24}, RowWindow{3, 23}, RowWindow{2, 23}}) {
            SCOPED_TRACE("window " + std::to_string(window.top) + "+" + std::to_string(window.rows));
            // Set before feeding, so that a move below the smaller bottom is a fault and the
            // last-cell count refers to the new bottom row.
            terminal.rows = window.rows;
            // Another window: the whole terminal again.
            const std::string repaint = RenderFrame(frame, profile, state, window);
            EXPECT_NE(repaint.find("\x1b[2J"), std::string::npos);
            terminal.Feed(repaint);
            ExpectShowsWindow(terminal, frame, profile, window);
            for (int step = 0; step < 60; ++step) {
                // Changes fall on any of the 25 rows, also those outside the window. Cells out of
                // view must send nothing; a move to them would land on a wrong row or off the
                // terminal.
                for (int n = 1 + below(30); n > 0; --n)
                    Put(frame, 1 + below(ScreenColumns), 1 + below(ScreenRows),
                        std::string(1, static_cast<char>(below(256))), static_cast<std::uint8_t>(below(256)));
                frame.cursorX = 1 + below(ScreenColumns);
                // Keeps the cursor among the visible rows: below gives 0 to rows - 1, so the
                // result runs from the window's first row to its last.
                frame.cursorY = window.top + below(window.rows);
                frame.cursor = CursorLook::Normal;
                terminal.Feed(RenderFrame(frame, profile, state, window));
                FakeTerminal expected;
                expected.charset = profile.charset;
                expected.rows = window.rows;
                TerminalState fresh;
                expected.Feed(RenderFrame(frame, profile, fresh, window));
                ASSERT_TRUE(terminal.faults.empty()) << "step " << step << ": " << terminal.faults.front();
                // The fake's rows below the terminal's bottom are not compared.
                const auto shownCells = static_cast<std::ptrdiff_t>(window.rows * ScreenColumns);
                // Compares the window's cells alone, 24 * 80 = 1920 for 24 rows, because rows
                // further down can hold leftovers of an earlier, taller window.
                const auto firstDifference = std::mismatch(terminal.cells.begin(), terminal.cells.begin() + shownCells,
                                                           expected.cells.begin());
                ASSERT_TRUE(firstDifference.first == terminal.cells.begin() + shownCells)
                    << "step " << step << ": cell " << (firstDifference.first - terminal.cells.begin());
                ASSERT_EQ(terminal.x, frame.cursorX) << "step " << step;
                // The terminal counts from the window's first row: screen row 25 in a window from
                // row 3 is terminal row 23.
                ASSERT_EQ(terminal.y, frame.cursorY - window.top + 1) << "step " << step;
            }
            ExpectShowsWindow(terminal, frame, profile, window);
            if (profile.lastCellScrolls) {
                // The counter is not reset between windows, so this also covers the ones before.
                EXPECT_EQ(terminal.lastCellWrites, 0);
            }
        }
    }
}

// --- Colours ---

TEST(AttributeSgr, EachColourLevel) {
    struct Case {
        ColourLevel level;
        // The low four bits are the foreground, the next three the background and the top bit is
        // blink. 9Eh is thus blink, background 1 (blue) and foreground 14 (yellow). VGA and SGR
        // number the colours differently: blue is 1 in the attribute but 4 in 34 or 44.
        std::uint8_t attr;
        const char* sgr;
    };
    const Case cases[] = {
        {ColourLevel::Sixteen, 0x07, "\x1b[0;37;40m"},
        {ColourLevel::Sixteen, 0x1F, "\x1b[0;97;44m"},
        {ColourLevel::Sixteen, 0x71, "\x1b[0;34;47m"},
        {ColourLevel::Sixteen, 0x46, "\x1b[0;33;41m"},
        {ColourLevel::Sixteen, 0x08, "\x1b[0;90;40m"},
        {ColourLevel::Sixteen, 0x3C, "\x1b[0;91;46m"},
        {ColourLevel::Sixteen, 0x5E, "\x1b[0;93;45m"},
        {ColourLevel::Sixteen, 0x29, "\x1b[0;94;42m"},
        {ColourLevel::Sixteen, 0x82, "\x1b[0;5;32;40m"},
        {ColourLevel::Sixteen, 0xF0, "\x1b[0;5;30;47m"},
        {ColourLevel::Eight, 0x07, "\x1b[0;37;40m"},
        {ColourLevel::Eight, 0x1F, "\x1b[0;1;37;44m"},
        {ColourLevel::Eight, 0x0E, "\x1b[0;1;33;40m"},
        {ColourLevel::Eight, 0x08, "\x1b[0;1;30;40m"},
        {ColourLevel::Eight, 0x63, "\x1b[0;36;43m"},
        {ColourLevel::Eight, 0x8C, "\x1b[0;5;1;31;40m"},
        {ColourLevel::TwoFiftySix, 0x07, "\x1b[0;38;5;248;48;5;16m"},
        {ColourLevel::TwoFiftySix, 0x06, "\x1b[0;38;5;130;48;5;16m"},
        {ColourLevel::TwoFiftySix, 0x1F, "\x1b[0;38;5;231;48;5;19m"},
        {ColourLevel::TwoFiftySix, 0x78, "\x1b[0;38;5;240;48;5;248m"},
        {ColourLevel::TwoFiftySix, 0xE9, "\x1b[0;5;38;5;63;48;5;130m"},
        // The VGA palette itself: the label's white on light grey, brown, blink.
        {ColourLevel::Direct, 0x7F, "\x1b[0;38;2;255;255;255;48;2;170;170;170m"},
        {ColourLevel::Direct, 0x06, "\x1b[0;38;2;170;85;0;48;2;0;0;0m"},
        {ColourLevel::Direct, 0x9E, "\x1b[0;5;38;2;255;255;85;48;2;0;0;170m"},
        // No colours: bright as bold, a background lighter than the text as reverse.
        {ColourLevel::Monochrome, 0x07, "\x1b[0m"},
        {ColourLevel::Monochrome, 0x7F, "\x1b[0;1m"},
        {ColourLevel::Monochrome, 0x71, "\x1b[0;7m"},
        {ColourLevel::Monochrome, 0x1F, "\x1b[0;1m"},
        {ColourLevel::Monochrome, 0x8E, "\x1b[0;5;1m"},
    };
    // The attribute is streamed because the table runs without a trace of its own, and a bare
    // string mismatch would not say which entry failed.
    for (const Case& c : cases) EXPECT_EQ(Visible(AttributeSgr(c.attr, c.level)), Visible(c.sgr)) << int(c.attr);
}

// The 256-colour entries are the nearest ones of the colour cube and grey ramp.
TEST(AttributeSgr, TwoFiftySixColoursAreTheNearestToTheVgaPalette) {
    struct Rgb {
        int r, g, b;
    };
    // In attribute order. Entry 6 is brown, with half the green of a plain dark yellow, which is
    // why it gets an index of its own choosing and not that of a mixed red and green.
    const Rgb vga[16] = {{0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                         {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                         {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                         {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};
    // Computes the standard xterm colour of an index: from 232 on a grey ramp in steps of 10,
    // below that a 6 x 6 x 6 cube. Index 130 is cube entry 114, with steps 3, 1 and 0, so 175, 95,
    // 0, the closest to brown at 170, 85, 0.
    auto xterm = [](int index) {
        if (index >= 232) {
            const int grey = 8 + 10 * (index - 232);
            return Rgb{grey, grey, grey};
        }
        auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
        const int cube = index - 16;
        return Rgb{level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
    };
    for (int colour = 0; colour < 16; ++colour) {
        int nearest = 16;
        long best = -1;
        // Starts at 16, as the first sixteen entries are commonly redefined by users and themes
        // and have no fixed colour to measure.
        for (int index = 16; index < 256; ++index) {
            const Rgb e = xterm(index);
            const long d = std::lround(std::pow(e.r - vga[colour].r, 2) + std::pow(e.g - vga[colour].g, 2) +
                                       std::pow(e.b - vga[colour].b, 2));
            // The strict comparison keeps the lowest index on a tie; -1 marks that nothing has
            // been measured yet.
            if (best < 0 || d < best) {
                best = d;
                nearest = index;
            }
        }
        const std::string sgr = AttributeSgr(static_cast<std::uint8_t>(colour), ColourLevel::TwoFiftySix);
        // The separators on both sides make the number match whole, so 16 is not found inside 160.
        // The background follows the foreground, hence the closing semicolon here and the closing
        // 'm' below.
        EXPECT_NE(sgr.find(";38;5;" + std::to_string(nearest) + ";"), std::string::npos) << "colour " << colour;
        // The background has three bits: 8 shifted left by four would be 80h, which is blink on
        // black.
        if (colour < 8) {
            const std::string background = AttributeSgr(static_cast<std::uint8_t>(colour << 4), ColourLevel::TwoFiftySix);
            EXPECT_NE(background.find(";48;5;" + std::to_string(nearest) + "m"), std::string::npos) << "colour " << colour;
        }
    }
}

// --- Cursor ---

TEST(RenderFrame, CursorLookChangesSendOnlyWhatChanged) {
    const TerminalProfile profile = XtermProfile(ColourLevel::Sixteen, Charset::Utf8);
    const std::string normal = profile.cursorNormal;
    const std::string hidden = profile.cursorInvisible;
    const std::string on = profile.storedShapeOn;
    const std::string off = profile.storedShapeOff;
    struct Step {
        CursorLook look;
        // The steps share one state, so each expectation depends on the one before. Hiding leaves
        // the stored shape on; showing the cursor again in that shape sends it once more after
        // cnorm. The switch back to the terminal's own shape is sent just where the stored one had
        // been on, so step 2 has no such part while step 11 has.
        std::string expected;
    };
    const Step steps[] = {
        {CursorLook::Normal, ""},
        {CursorLook::Hidden, hidden},
        {CursorLook::Normal, normal},
        {CursorLook::Stored, on},
        {CursorLook::Stored, ""},
        {CursorLook::Normal, off},
        {CursorLook::Stored, on},
        {CursorLook::Hidden, hidden},
        {CursorLook::Stored, normal + on},
        {CursorLook::Hidden, hidden},
        {CursorLook::Hidden, ""},
        {CursorLook::Normal, normal + off},
    };
    Frame frame = SetupLikeFrame();
    frame.cursor = CursorLook::Normal;
    TerminalState state;
    FakeTerminal terminal = Repainted(frame, profile, state);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        frame.cursor = steps[i].look;
        const std::string bytes = RenderFrame(frame, profile, state);
        EXPECT_EQ(Visible(bytes), Visible(steps[i].expected));
        terminal.Feed(bytes);
        EXPECT_EQ(terminal.visible, steps[i].look != CursorLook::Hidden);
        if (steps[i].look != CursorLook::Hidden) {
            // The first step sends nothing and already expects "0 ", so the repaint before the
            // loop must have set the shape: the fake starts with "own".
            EXPECT_EQ(terminal.shape, steps[i].look == CursorLook::Stored ? "4 " : "0 ");
        }
    }
}

TEST(RenderFrame, RepaintSetsTheWholeCursorLook) {
    const TerminalProfile profile = XtermProfile(ColourLevel::Sixteen, Charset::Utf8);
    struct Case {
        CursorLook look;
        std::string ending;
    };
    const Case cases[] = {
        {CursorLook::Hidden, profile.cursorInvisible + profile.storedShapeOff},
        {CursorLook::Normal, profile.cursorNormal + profile.storedShapeOff},
        {CursorLook::Stored, profile.cursorNormal + profile.storedShapeOn},
    };
    for (const Case& c : cases) {
        Frame frame = SetupLikeFrame();
        frame.cursor = c.look;
        TerminalState state;
        // A claim left over in a state whose `known` is still false. The repaint must not trust it
        // and has to send the shape in any case, as the Stored case shows.
        state.storedShape = true;
        const std::string bytes = RenderFrame(frame, profile, state);
        // Without this, shorter output would make the subtraction below wrap around and substr
        // throw.
        ASSERT_GE(bytes.size(), c.ending.size());
        EXPECT_EQ(Visible(bytes.substr(bytes.size() - c.ending.size())), Visible(c.ending));
    }
}

TEST(LookOfShape, HiddenStoredOrNormal) {
    struct Case {
        // Bit 20h in the start line hides the cursor whatever the end line says, so 20h with 20h
        // is Hidden although the two are equal. Otherwise equal lines mean Stored and different
        // ones Normal.
        std::uint8_t startLine, endLine;
        CursorLook look;
    };
    const Case cases[] = {
        {0x06, 0x07, CursorLook::Normal}, {0x00, 0x07, CursorLook::Normal}, {0x00, 0x00, CursorLook::Stored},
        {0x07, 0x07, CursorLook::Stored}, {0x20, 0x00, CursorLook::Hidden}, {0x26, 0x07, CursorLook::Hidden},
        {0x20, 0x20, CursorLook::Hidden},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LookOfShape(BiosCursorShape{c.startLine, c.endLine}), c.look)
            << int(c.startLine) << "," << int(c.endLine);
}

// --- The last screen ---

TEST(RenderFinalScreen, TwentyFiveLinesInTheirColoursEachEndingInReset) {
    for (const TerminalProfile& profile : AllProfiles()) {
        SCOPED_TRACE(Describe(profile));
        const Frame frame = AllBytesFrame();
        const std::string bytes = RenderFinalScreen(frame, profile);
        // The CR LF has to be part of the search: at the monochrome level attribute 07h is itself
        // a bare reset and can occur inside a row.
        const std::string lineEnd = "\x1b[0m\r\n";
        std::size_t start = 0;
        FakeTerminal lines;  // each line read back onto its own row
        lines.charset = profile.charset;
        for (int y = 1; y <= ScreenRows; ++y) {
            const std::size_t end = bytes.find(lineEnd, start);
            ASSERT_NE(end, std::string::npos) << "line " << y;
            // Replaces the line end that was cut off, and clears the wrap left pending by column
            // 80 of the row before.
            lines.MoveTo(1, y);
            lines.Feed(std::string_view(bytes).substr(start, end - start));
            start = end + lineEnd.size();
        }
        // Nothing may follow the last line end, since a shell's prompt comes directly after it.
        EXPECT_EQ(start, bytes.size());
        EXPECT_FALSE(lines.lineDrawing);
        if (profile.charset != Charset::Ascii) {
            ExpectShows(lines, frame, profile);
        } else {
            TerminalState state;
            EXPECT_TRUE(lines.cells == Repainted(frame, profile, state).cells);
        }
    }
}

// The number of lines a final screen holds.
int LineCount(const std::string& bytes) {
    int lines = 0;
    // Counts line ends of reset plus CR LF, so it suits just the profiles where a full row does
    // not wrap by itself.
    for (std::size_t at = bytes.find("\x1b[0m\r\n"); at != std::string::npos; at = bytes.find("\x1b[0m\r\n", at + 1))
        ++lines;
    return lines;
}

Frame BlankFrame(std::uint8_t attr) {
    Frame frame;
    Fill(frame, 1, 1, 80, 25, ' ', attr);
    return frame;
}

// Printed lines stop at their last cell that is not a blank, whatever its
// colour: what follows on a narrower terminal would wrap onto a line of its own.
TEST(RenderScreenLines, EachRowEndsAtItsLastFilledCellThenResetsAndEnds) {
    TerminalProfile profile;
    profile.colours = ColourLevel::Sixteen;
    Frame frame = BlankFrame(0x07);
    Fill(frame, 6, 21, 6, 21, '1', 0x0E);
    Fill(frame, 8, 21, 9, 21, 'x', 0x01);
    // Colour alone does not count as content: these red blanks are missing from the expected line,
    // which stops after "xx".
    Fill(frame, 10, 21, 80, 21, ' ', 0x40);  // blanks on red to the end
    // Text in column 80 makes the row full width, with its 79 leading blanks kept. Row 23 after it
    // holds nothing and shrinks to a reset and CR LF, without an SGR for its grey.
    Fill(frame, 80, 22, 80, 22, 'z', 0x07);
    const std::string grey = AttributeSgr(0x07, profile.colours);
    EXPECT_EQ(RenderScreenLines(frame, profile, 21, 23),
              grey + "     " + AttributeSgr(0x0E, profile.colours) + "1" + grey + " " +
                  AttributeSgr(0x01, profile.colours) + "xx\x1b[0m\r\n" + grey + std::string(79, ' ') +
                  "z\x1b[0m\r\n\x1b[0m\r\n");
}

// The closing screen: five lines and an empty one over a light grey clear,
// the cursor at the start of the row below.
Frame ClosingLikeFrame() {
    Frame frame = BlankFrame(0x70);
    Put(frame, 1, 1, "\xFE Thanx for using...", 0x7B);
    Put(frame, 1, 3, "\xFE Dial +1-555-0199", 0x7B);
    Put(frame, 1, 4, "\xFE This bbs is online", 0x7B);
    Put(frame, 1, 5, "  PLEASE REPORT ANY ERRORS", 0x7B);
    frame.cursorX = 1;
    // Row 5 is the last with text and the cursor is at the start of row 7, so six lines are due,
    // the sixth being empty.
    frame.cursorY = 7;
    return frame;
}

struct PromptCase {
    const char* name;
    Frame frame;
    // The larger of two numbers: the last row with anything but blanks, and the cursor's row, less
    // one when the cursor is in column 1. Text down to row 2 with the cursor at 5,6 gives 6, at
    // 1,6 gives 5 and at 1,2 still 2. A blank screen with the cursor at 1,1 gives 0.
    int lines;  // the prompt comes at the start of the row below them
};

std::vector<PromptCase> PromptCases() {
    auto twoLines = [](int cursorX, int cursorY) {
        Frame frame = BlankFrame(0x07);
        Put(frame, 1, 1, "A Directory Change error has occured", 0x0F);
        Put(frame, 1, 2, "/no/such", 0x0A);
        frame.cursorX = cursorX;
        frame.cursorY = cursorY;
        return frame;
    };
    Frame setup = SetupLikeFrame();
    setup.cursorX = 32;
    setup.cursorY = 4;
    Frame list = BlankFrame(0x70);
    Fill(list, 1, 1, 80, 25, 0xB1, 0x70);
    Frame blanks = BlankFrame(0x4F);
    Fill(blanks, 1, 1, 80, 1, 0x00, 0x1E);
    Fill(blanks, 1, 4, 80, 4, 0xFF, 0x2A);
    Put(blanks, 40, 3, "x", 0x07);
    blanks.cursorX = 1;
    // The x in row 3 is the last real content, so the fourth line is owed to the cursor at the
    // start of row 5.
    blanks.cursorY = 5;
    return {
        {"closing screen: the empty line, then the cursor's row", ClosingLikeFrame(), 6},
        {"cursor at the start of the row below the text", twoLines(1, 3), 2},
        {"cursor in the middle of the last written row", twoLines(9, 2), 2},
        {"cursor at the start of the last written row", twoLines(1, 2), 2},
        {"cursor in the middle of a blank row further down", twoLines(5, 6), 6},
        {"cursor at the start of a blank row further down", twoLines(1, 6), 5},
        {"cursor above the last written row", setup, 25},
        {"full screen, cursor at the top left", list, 25},
        {"blank screen", BlankFrame(0x07), 0},
        {"spaces of any colour, NUL and 255 are blanks", blanks, 4},
    };
}

TEST(RenderFinalScreen, EndsWhereTheShellPromptFollowsTheDosCursor) {
    const TerminalProfile profile = XtermProfile(ColourLevel::TwoFiftySix, Charset::Utf8);
    for (const PromptCase& c : PromptCases()) {
        SCOPED_TRACE(c.name);
        const std::string bytes = RenderFinalScreen(c.frame, profile);
        EXPECT_EQ(LineCount(bytes), c.lines);
        // With no lines there is no ending to look for.
        if (c.lines > 0) {
            EXPECT_TRUE(bytes.ends_with("\x1b[0m\r\n"));
        }
        // Each line holds its row whole, colours and all.
        FakeTerminal lines;
        std::size_t start = 0;
        for (int y = 1; y <= c.lines; ++y) {
            const std::size_t end = bytes.find("\x1b[0m\r\n", start);
            lines.MoveTo(1, y);
            lines.Feed(std::string_view(bytes).substr(start, end - start));
            // Six bytes: the four of the reset, then CR and LF.
            start = end + 6;
            for (int x = 1; x <= ScreenColumns; ++x)
                ASSERT_EQ(lines.At(x, y).glyph, Cp437GlyphUtf8(c.frame.cells[CellOffset(x, y)])) << x << "," << y;
        }
        EXPECT_TRUE(lines.faults.empty());
    }
}

// Where a terminal that wraps as soon as column 80 is written (ANSI.SYS and
// the PC ANSI terminals after it) has its cursor after the bytes, from the top
// left of a screen tall enough never to scroll.
std::pair<int, int> CursorAfterWrappingAtOnce(std::string_view bytes, Charset charset) {
    // Tracks the position alone, without cells. A glyph in column 80 moves on to column 1 of the
    // next row at once, unlike in FakeTerminal, where the wrap stays pending.
    int x = 1, y = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B) {
            if (bytes.substr(i + 1, 1) == "(") {
                // Lands on the letter after the bracket, and the loop's own step passes it, so the
                // three bytes of a line-drawing switch move nothing.
                i += 2;
                continue;
            }
            while (i + 1 < bytes.size() && (bytes[i + 1] < 0x40 || bytes[i + 1] > 0x7E || bytes[i + 1] == '[')) ++i;
            // The loop above stops before the final byte; '[' is excluded there because it falls
            // in the range of final bytes itself. For a reset it stops at the 0, this step reaches
            // the 'm' and the for loop goes past it.
            ++i;
        } else if (b == '\r') {
            x = 1;
        } else if (b == '\n') {
            // Changes the row and not the column; the CR before it has already taken care of that.
            ++y;
        } else if (charset != Charset::Utf8 || (b & 0xC0) != 0x80) {
            // UTF-8 continuation bytes were filtered out by the condition, so a box piece of three
            // bytes advances one column and not three.
            if (x == ScreenColumns) {
                x = 1;
                ++y;
            } else {
                ++x;
            }
        }
    }
    return {x, y};
}

TEST(RenderFinalScreen, OnATerminalThatWrapsAtOnceThePromptFollowsTheDosCursorToo) {
    for (Charset charset : {Charset::Cp437, Charset::Utf8, Charset::Ascii}) {
        TerminalProfile profile = XtermProfile(ColourLevel::Eight, charset);
        profile.lastCellScrolls = true;
        SCOPED_TRACE(Describe(profile));
        for (const PromptCase& c : PromptCases()) {
            SCOPED_TRACE(c.name);
            // The prompt must stand where it would on a terminal with the late wrap: column 1 of
            // the row after the printed lines, which is 1,1 for the blank screen.
            EXPECT_EQ(CursorAfterWrappingAtOnce(RenderFinalScreen(c.frame, profile), charset),
                      std::make_pair(1, c.lines + 1));
        }
    }
}

// The signal handlers' form: the same bytes in a fixed room, cut where the room ends.
TEST(RenderFinalScreenInto, GivesRenderFinalScreensBytesAsFarAsTheyFit) {
    for (const TerminalProfile& profile : AllProfiles()) {
        SCOPED_TRACE(Describe(profile));
        TerminalProfile wrapsAtOnce = profile;
        // Both line endings are covered this way, with CR LF after the reset and without it.
        wrapsAtOnce.lastCellScrolls = true;
        for (const TerminalProfile& each : {profile, wrapsAtOnce}) {
            for (const Frame& frame : {SetupLikeFrame(), ClosingLikeFrame(), AllBytesFrame()}) {
                const std::string whole = RenderFinalScreen(frame, each);
                // Ten bytes more than needed, so the returned count, and not the room's size, has
                // to mark the end of the output.
                std::vector<char> room(whole.size() + 10, '!');
                // The string is built after both arguments have been evaluated, so it copies the
                // room as the call has filled it.
                EXPECT_EQ(std::string(room.data(), RenderFinalScreenInto(room, frame, each)), whole);
                // Half the length falls wherever it falls, also inside an escape sequence: the
                // output is cut by bytes and fills the room to its end.
                const std::size_t cut = whole.size() / 2;
                // Wipes the bytes of the first call, which would otherwise make the prefix check
                // pass even if the second wrote nothing.
                std::fill(room.begin(), room.end(), '!');
                EXPECT_EQ(RenderFinalScreenInto(std::span(room).first(cut), frame, each), cut);
                EXPECT_EQ(std::string(room.data(), cut), whole.substr(0, cut));
                // The vector goes on beyond the span handed over, so the first byte after the cut
                // can be inspected for an overrun.
                EXPECT_EQ(room[cut], '!') << "written past the room";
            }
        }
    }
}

}  // namespace
}  // namespace platform
