// The renderer turns the DOS text screen into terminal bytes. It guarantees:
// - only cells that differ from what the terminal shows are sent, in runs, each
//   with at most one cursor move and one SGR per attribute change; an unchanged
//   frame sends nothing;
// - every colour is explicit (foreground and background in each SGR, which
//   starts with a reset), so the terminal's own default colours never show;
// - every byte 0-255 appears as its code page 437 glyph; no byte of the screen
//   reaches the terminal as a control character; in UTF-8 mode every glyph is
//   its UTF-8, in code page 437 mode its own byte, in ASCII mode nothing above
//   127 is sent;
// - nothing is written past column 80 and nothing relies on the terminal's
//   wrap, so writing row 25 column 80 never scrolls; where it would (a terminal
//   that wraps at once), that cell is never written: a full repaint clears
//   the screen in its colours, and a later change erases it in its colours;
// - a terminal shorter than 25 rows shows the rows of a window; the terminal's
//   row 1 is the window's top row, and a window that moves repaints;
// - the character set is the normal one again at the end of each frame;
// - a line below the window, where given, is written in the terminal's default
//   colours, only when it changed or the screen was cleared.
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/dos/ansi_colour.h"
#include "platform/dos/cp437.h"

namespace platform {

namespace {

// xterm-256 entries nearest (RGB distance) to the VGA palette. Only the colour
// cube (16-231) and the grey ramp (232-255) are used: entries 0-15 follow the
// terminal's theme. Brown #AA5500 is 130 (#AF5F00), not a dark yellow.
constexpr std::array<int, 16> Xterm256OfVga = {16, 19, 34, 37, 124, 127, 130, 248,
                                               240, 63, 83, 87, 203, 207, 227, 231};

// The VGA palette as the DOS screen showed it (brown, not dark yellow).
struct Rgb {
    std::uint8_t red, green, blue;
};
constexpr std::array<Rgb, 16> VgaPalette = {{
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},   {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},  {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

// Without colours: how light each PC colour looks (VGA luma, 0-255), so a light
// background shows as reverse video.
constexpr std::array<int, 16> VgaLightness = {0, 19, 100, 119, 51, 70, 101, 170, 85, 104, 185, 204, 136, 155, 236, 255};

// "00" to "99", so that a number is written without dividing.
constexpr auto TwoDigits = [] {
    std::array<char, 200> digits{};
    for (std::size_t i = 0; i < 100; ++i) {
        digits[i * 2] = static_cast<char>('0' + i / 10);
        digits[i * 2 + 1] = static_cast<char>('0' + i % 10);
    }
    return digits;
}();

// `value` (0-999) in decimal from `at` on, giving the end: the colour numbers
// of an SGR, the row and column of a move.
char* AddDecimal(char* at, int value) {
    if (value >= 100) {
        *at++ = static_cast<char>('0' + value / 100);
        value %= 100;
    } else if (value < 10) {
        *at++ = static_cast<char>('0' + value);
        return at;
    }
    *at++ = TwoDigits[static_cast<std::size_t>(value) * 2];
    *at++ = TwoDigits[static_cast<std::size_t>(value) * 2 + 1];
    return at;
}

// An SGR is built in place, without temporary strings: a key's frame and its
// last screen set colours dozens of times.
struct SgrText {
    std::array<char, 48> text;
    std::size_t length = 0;
    void Add(std::string_view part) {
        for (char c : part) text[length++] = c;
    }
    void Add(int value) {  // 0-255
        length = static_cast<std::size_t>(AddDecimal(text.data() + length, value) - text.data());
    }
    void AddDirectColour(int pc) {
        const Rgb& rgb = VgaPalette[static_cast<std::size_t>(pc)];
        Add(rgb.red);
        Add(";");
        Add(rgb.green);
        Add(";");
        Add(rgb.blue);
    }
};

constexpr std::string_view Csi = "\x1b[";

// More than a full repaint of 25 rows of UTF-8 box pieces in a few colours takes.
constexpr std::size_t RepaintReserve = 16 * 1024;

// Bytes into a fixed room, for the last screen a signal handler writes:
// nothing is allocated, and what does not fit is left out.
class FixedBytes {
public:
    explicit FixedBytes(std::span<char> room) : room(room) {}
    FixedBytes& operator+=(std::string_view bytes) {
        const std::size_t count = std::min(bytes.size(), room.size() - length);
        std::copy_n(bytes.data(), count, room.data() + length);
        length += count;
        return *this;
    }
    FixedBytes& operator+=(char c) { return *this += std::string_view(&c, 1); }
    void append(const char* bytes, std::size_t count) { *this += std::string_view(bytes, count); }
    std::size_t size() const { return length; }

private:
    std::span<char> room;
    std::size_t length = 0;
};

// Bytes gathered in place and added to a string (or a fixed room) a block at
// a time: a screen adds thousands of short pieces, and each append to the
// string checks and copies on its own.
template <typename Sink>
class ChunkedBytes {
public:
    explicit ChunkedBytes(Sink& into) : into(into) {}
    ~ChunkedBytes() { Flush(); }
    ChunkedBytes(const ChunkedBytes&) = delete;
    ChunkedBytes& operator=(const ChunkedBytes&) = delete;
    ChunkedBytes& operator+=(std::string_view bytes) {
        if (bytes.size() > chunk.size() - length) {
            Flush();
            if (bytes.size() > chunk.size()) {
                into += bytes;
                return *this;
            }
        }
        // A glyph is one to three bytes: copied here rather than by a call.
        if (bytes.size() <= 4) {
            for (char c : bytes) chunk[length++] = c;
        } else {
            std::copy_n(bytes.data(), bytes.size(), chunk.data() + length);
            length += bytes.size();
        }
        return *this;
    }
    ChunkedBytes& operator+=(char c) {
        if (length == chunk.size()) Flush();
        chunk[length++] = c;
        return *this;
    }
    void append(const char* bytes, std::size_t count) { *this += std::string_view(bytes, count); }
    // Room for `bytes` (at most a chunk) written in place, for a run of glyphs
    // checked once; Took says where the writing ended.
    char* Room(std::size_t bytes) {
        if (chunk.size() - length < bytes) Flush();
        return chunk.data() + length;
    }
    void Took(const char* end) { length = static_cast<std::size_t>(end - chunk.data()); }
    // A piece built in a fixed array (a move, an SGR): copied whole, which
    // takes no call, and counted by its length.
    template <std::size_t N>
    void AddBuilt(const std::array<char, N>& bytes, std::size_t size) {
        std::memcpy(Room(N), bytes.data(), N);
        length += size;
    }

private:
    void Flush() {
        into.append(chunk.data(), length);
        length = 0;
    }

    Sink& into;
    std::array<char, 1024> chunk;
    std::size_t length = 0;
};

// The first `size` bytes of a piece built in a fixed array (a move, an SGR).
template <typename Out, std::size_t N>
void AppendBuilt(Out& out, const std::array<char, N>& bytes, std::size_t size) {
    out.append(bytes.data(), size);
}

template <typename Sink, std::size_t N>
void AppendBuilt(ChunkedBytes<Sink>& out, const std::array<char, N>& bytes, std::size_t size) {
    out.AddBuilt(bytes, size);
}

// The cell helpers write to a std::string or ChunkedBytes (frames and the
// last screen, which a signal handler writes through FixedBytes).
template <typename Out>
void AppendAttributeSgr(Out& out, std::uint8_t attr, ColourLevel colours) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    SgrText sgr;
    sgr.Add(Csi);
    sgr.Add("0");
    if (attr & 0x80) sgr.Add(";5");
    switch (colours) {
    case ColourLevel::Direct:
        sgr.Add(";38;2;");
        sgr.AddDirectColour(fg);
        sgr.Add(";48;2;");
        sgr.AddDirectColour(bg);
        break;
    case ColourLevel::TwoFiftySix:
        sgr.Add(";38;5;");
        sgr.Add(Xterm256OfVga[static_cast<std::size_t>(fg)]);
        sgr.Add(";48;5;");
        sgr.Add(Xterm256OfVga[static_cast<std::size_t>(bg)]);
        break;
    case ColourLevel::Sixteen:
        sgr.Add(";");
        sgr.Add((fg & 8 ? 90 : 30) + AnsiColourDigit[static_cast<std::size_t>(fg & 7)]);
        sgr.Add(";");
        sgr.Add(40 + AnsiColourDigit[static_cast<std::size_t>(bg)]);
        break;
    case ColourLevel::Eight:
        if (fg & 8) sgr.Add(";1");
        sgr.Add(";");
        sgr.Add(30 + AnsiColourDigit[static_cast<std::size_t>(fg & 7)]);
        sgr.Add(";");
        sgr.Add(40 + AnsiColourDigit[static_cast<std::size_t>(bg)]);
        break;
    case ColourLevel::Monochrome:
        if (fg & 8) sgr.Add(";1");
        if (VgaLightness[static_cast<std::size_t>(bg)] > VgaLightness[static_cast<std::size_t>(fg)]) sgr.Add(";7");
        break;
    }
    sgr.Add("m");
    AppendBuilt(out, sgr.text, sgr.length);
}

// What is in force on the terminal while a frame is written.
struct Pen {
    int attr = -1;
    int column = -1;  // -1: unknown, also after a write into column 80
    int row = -1;
    bool lineDrawing = false;
};

// A cursor move, built in place like an SGR: a full repaint moves hundreds of times.
struct MoveText {
    std::array<char, 16> text;
    std::size_t length = 0;
    void Add(char c) { text[length++] = c; }
    void Add(int value) {  // 0-999
        length = static_cast<std::size_t>(AddDecimal(text.data() + length, value) - text.data());
    }
};

MoveText AbsoluteMove(int x, int y) {
    MoveText move;
    move.Add('\x1b');
    move.Add('[');
    if (y > 1 || x > 1) move.Add(y);
    if (x > 1) {
        move.Add(';');
        move.Add(x);
    }
    move.Add('H');
    return move;
}

MoveText RelativeMove(int distance) {
    MoveText move;
    move.Add('\x1b');
    move.Add('[');
    if (distance != 1 && distance != -1) move.Add(std::abs(distance));
    move.Add(distance > 0 ? 'C' : 'D');
    return move;
}

// The lengths of both forms, known before either is built.
std::size_t DigitCount(int value) { return value >= 100 ? 3 : value >= 10 ? 2 : 1; }  // 0-999

std::size_t AbsoluteMoveLength(int x, int y) {
    return 3 + (y > 1 || x > 1 ? DigitCount(y) : 0) + (x > 1 ? 1 + DigitCount(x) : 0);
}

std::size_t RelativeMoveLength(int distance) {
    return 3 + (distance != 1 && distance != -1 ? DigitCount(std::abs(distance)) : 0);
}

// Whether the move from the pen to (x, y) is shorter along the row.
bool MovesAlongTheRow(const Pen& pen, int x, int y) {
    return pen.row == y && pen.column > 0 && RelativeMoveLength(x - pen.column) < AbsoluteMoveLength(x, y);
}

// The shortest sequence that brings the cursor from the pen to (x, y).
MoveText MoveSequence(const Pen& pen, int x, int y) {
    if (pen.row == y && pen.column == x) return {};
    return MovesAlongTheRow(pen, x, y) ? RelativeMove(x - pen.column) : AbsoluteMove(x, y);
}

// Its length.
std::size_t MoveLength(const Pen& pen, int x, int y) {
    if (pen.row == y && pen.column == x) return 0;
    return MovesAlongTheRow(pen, x, y) ? RelativeMoveLength(x - pen.column) : AbsoluteMoveLength(x, y);
}

template <typename Out>
void MoveTo(Out& out, Pen& pen, int x, int y) {
    if (pen.row == y && pen.column == x) return;
    const MoveText move = MoveSequence(pen, x, y);
    AppendBuilt(out, move.text, move.length);
    pen.column = x;
    pen.row = y;
}

// The terminal's line-drawing character for a box piece, when it has a printable one.
std::optional<char> TerminalLineDrawingChar(std::uint8_t byte, const TerminalProfile& profile) {
    if (profile.enterLineDrawing.empty() || profile.exitLineDrawing.empty()) return std::nullopt;
    const std::optional<char> name = LineDrawingName(byte);
    if (!name) return std::nullopt;
    const std::string& pairs = profile.lineDrawingChars;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] != *name) continue;
        const char c = pairs[i + 1];
        // The Linux console maps to bytes above 127, which must not be sent here.
        if (c >= 0x20 && c < 0x7F) return c;
        return std::nullopt;
    }
    return std::nullopt;
}

template <typename Out>
void LeaveLineDrawing(Out& out, bool& lineDrawing, const TerminalProfile& profile) {
    if (!lineDrawing) return;
    out += profile.exitLineDrawing;
    lineDrawing = false;
}

// Without UTF-8 and code page 437: a box piece of the line-drawing set, or an ASCII stand-in.
template <typename Out>
void AppendAsciiGlyph(Out& out, bool& lineDrawing, std::uint8_t byte, const TerminalProfile& profile) {
    if (const std::optional<char> boxPiece = TerminalLineDrawingChar(byte, profile)) {
        if (!lineDrawing) {
            out += profile.enterLineDrawing;
            lineDrawing = true;
        }
        out += *boxPiece;
        return;
    }
    LeaveLineDrawing(out, lineDrawing, profile);
    out += AsciiStandIn(byte);
}

template <typename Out>
void AppendGlyphTo(Out& out, bool& lineDrawing, std::uint8_t byte, const TerminalProfile& profile) {
    switch (profile.charset) {
    case Charset::Utf8: out += Cp437GlyphUtf8(byte); return;
    case Charset::Cp437: out += static_cast<char>(Cp437SafeByte(byte, profile.c1AsLookAlikes)); return;
    case Charset::Ascii: AppendAsciiGlyph(out, lineDrawing, byte, profile); return;
    }
}

// Pre: the pen stands on the cell's column.
template <typename Out>
void AppendCell(Out& out, Pen& pen, std::uint8_t ch, std::uint8_t attr, const TerminalProfile& profile) {
    if (pen.attr != attr) {
        AppendAttributeSgr(out, attr, profile.colours);
        pen.attr = attr;
    }
    AppendGlyphTo(out, pen.lineDrawing, ch, profile);
    // After column 80 a terminal of that width waits to wrap; where the cursor
    // then is depends on the terminal.
    if (pen.column > 0) pen.column = pen.column >= ScreenColumns ? -1 : pen.column + 1;
}

// False for the one cell a terminal that wraps at once cannot take: the last
// of the window's bottom row (y is the DOS screen's row).
bool Writable(int x, int y, const RowWindow& window, const TerminalProfile& profile) {
    return !(profile.lastCellScrolls && x == ScreenColumns && y == window.top + window.rows - 1);
}

// The terminal's row that shows row y of the DOS screen.
int TerminalRow(int y, const RowWindow& window) { return y - window.top + 1; }

template <typename Out>
void AppendScreenCell(Out& out, Pen& pen, const TextScreen& cells, int x, int y, const TerminalProfile& profile) {
    const std::size_t offset = CellOffset(x, y);
    AppendCell(out, pen, cells[offset], cells[offset + 1], profile);
}

// The cells of row y.
std::span<const std::uint8_t> RowCells(const TextScreen& cells, int y) {
    return std::span(cells).subspan(CellOffset(1, y), ScreenColumns * 2);
}

// Sends the changed cells of one row. Unchanged cells between two changed ones
// are sent again when that is shorter than moving over them.
void AppendChangedRow(std::string& out, Pen& pen, const TextScreen& next, const TextScreen& shown, int y,
                      const RowWindow& window, const TerminalProfile& profile) {
    const int row = TerminalRow(y, window);
    auto changed = [&](int x) {
        const std::size_t offset = CellOffset(x, y);
        return Writable(x, y, window, profile) &&
               (next[offset] != shown[offset] || next[offset + 1] != shown[offset + 1]);
    };
    auto nextChanged = [&](int from) {
        while (from <= ScreenColumns && !changed(from)) ++from;
        return from;
    };
    int x = nextChanged(1);
    if (x > ScreenColumns) return;
    MoveTo(out, pen, x, row);
    AppendScreenCell(out, pen, next, x, y, profile);
    for (int following = nextChanged(x + 1); following <= ScreenColumns; following = nextChanged(x + 1)) {
        if (following > x + 1) {
            const std::size_t moveCost = MoveLength(pen, following, row);
            std::string through;
            Pen throughPen = pen;
            for (int gap = x + 1; gap < following && through.size() <= moveCost; ++gap)
                AppendScreenCell(through, throughPen, next, gap, y, profile);
            if (through.size() <= moveCost) {
                out += through;
                pen = throughPen;
            } else {
                MoveTo(out, pen, following, row);
            }
        }
        x = following;
        AppendScreenCell(out, pen, next, x, y, profile);
    }
}

// The runs of a repaint: cells of one attribute side by side on a row, each
// run sent after at most one cursor move. Each attribute's runs are chained in
// screen order by their first cells; `order` holds the attributes by the
// position of their last runs. Small types: the record is stack the program
// keeps touched.
struct RepaintRuns {
    std::array<std::int16_t, ScreenColumns * ScreenRows> nextRun;  // at a run's first cell
    std::array<std::int16_t, 256> firstRun;
    std::array<std::int16_t, 256> lastRun;  // -1: no cell of the attribute
    std::array<std::uint8_t, 256> order;
    std::size_t attrs = 0;
};

// Whether the four cells from `cell` on have attribute `attr`, read as one
// word: a screen's runs are long, and are passed over four cells a step.
constexpr auto FourAttributes =
    std::bit_cast<std::uint64_t>(std::to_array<std::uint8_t>({0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}));

bool FourCellsOf(const TextScreen& cells, int cell, std::uint8_t attr) {
    std::uint64_t word;
    std::memcpy(&word, cells.data() + static_cast<std::size_t>(cell) * 2, sizeof word);
    return (word & FourAttributes) == FourAttributes / 0xFF * attr;
}

void FindRepaintRuns(RepaintRuns& runs, const TextScreen& cells, int firstCell, int endCell) {
    auto attrOf = [&](int cell) { return cells[static_cast<std::size_t>(cell) * 2 + 1]; };
    runs.lastRun.fill(-1);
    for (int rowEnd = firstCell + ScreenColumns; rowEnd <= endCell; rowEnd += ScreenColumns) {
        for (int cell = rowEnd - ScreenColumns; cell < rowEnd;) {
            const std::uint8_t attr = attrOf(cell);
            if (runs.lastRun[attr] < 0) {
                runs.firstRun[attr] = static_cast<std::int16_t>(cell);
                runs.order[runs.attrs++] = attr;
            } else {
                runs.nextRun[static_cast<std::size_t>(runs.lastRun[attr])] = static_cast<std::int16_t>(cell);
            }
            runs.lastRun[attr] = static_cast<std::int16_t>(cell);
            ++cell;
            while (cell + 4 <= rowEnd && FourCellsOf(cells, cell, attr)) cell += 4;
            while (cell < rowEnd && attrOf(cell) == attr) ++cell;
        }
    }
    // Runs never overlap, so the last run's first cell orders as the last cell does.
    std::sort(runs.order.begin(), runs.order.begin() + static_cast<std::ptrdiff_t>(runs.attrs),
              [&](std::uint8_t a, std::uint8_t b) { return runs.lastRun[a] < runs.lastRun[b]; });
}

// Calls `render` with the charset as a constant (std::integral_constant), so
// that the run loops it reaches are made for that charset.
template <typename Render>
void WithCharset(Charset charset, Render render) {
    switch (charset) {
    case Charset::Utf8: return render(std::integral_constant<Charset, Charset::Utf8>{});
    case Charset::Cp437: return render(std::integral_constant<Charset, Charset::Cp437>{});
    case Charset::Ascii: return render(std::integral_constant<Charset, Charset::Ascii>{});
    }
}

// A charset's glyphs, made ready once for a whole screen: a run's glyphs then
// go out in a loop without a branch on the charset. Without UTF-8 the byte
// sent for each screen byte comes from a table (in ASCII mode with whether it
// is a box piece of the line-drawing set), rather than from a search per cell.
template <Charset charset>
class RunGlyphs {
public:
    explicit RunGlyphs(const TerminalProfile& profile) : profile(profile) {
        if constexpr (charset == Charset::Cp437) {
            for (std::size_t byte = 0; byte < sent.size(); ++byte)
                sent[byte] = static_cast<char>(Cp437SafeByte(static_cast<std::uint8_t>(byte), profile.c1AsLookAlikes));
        } else if constexpr (charset == Charset::Ascii) {
            for (std::size_t byte = 0; byte < sent.size(); ++byte) {
                const std::optional<char> piece = TerminalLineDrawingChar(static_cast<std::uint8_t>(byte), profile);
                boxPiece[byte] = piece.has_value();
                sent[byte] = piece.value_or(AsciiStandIn(static_cast<std::uint8_t>(byte)));
            }
        }
    }

    // The glyphs of a run from `cell` up to `end` or to a cell of another
    // attribute; the cell after the last one sent. The room of a row of
    // glyphs is checked once per run.
    template <typename Sink>
    int Append(ChunkedBytes<Sink>& out, bool& lineDrawing, const TextScreen& cells, int cell, int end) const {
        auto at = [&](int c) { return static_cast<std::size_t>(c) * 2; };
        const std::uint8_t attr = cells[at(cell) + 1];
        if constexpr (charset == Charset::Ascii) {
            do {
                const std::uint8_t byte = cells[at(cell)];
                if (boxPiece[byte] != lineDrawing) {
                    out += lineDrawing ? profile.exitLineDrawing : profile.enterLineDrawing;
                    lineDrawing = boxPiece[byte];
                }
                out += sent[byte];
            } while (++cell < end && cells[at(cell) + 1] == attr);
        } else {
            // A UTF-8 glyph is copied as its four bytes.
            char* write = out.Room(ScreenColumns * sizeof(Utf8Bytes::bytes));
            do {
                if constexpr (charset == Charset::Utf8) {
                    const Utf8Bytes& glyph = Cp437Utf8[cells[at(cell)]];
                    std::copy_n(glyph.bytes.data(), glyph.bytes.size(), write);
                    write += glyph.size;
                } else {
                    *write++ = sent[cells[at(cell)]];
                }
            } while (++cell < end && cells[at(cell) + 1] == attr);
            out.Took(write);
        }
        return cell;
    }

private:
    const TerminalProfile& profile;
    std::array<char, 256> sent;  // not for UTF-8
    std::array<bool, 256> boxPiece;  // ASCII only
};

// A full repaint goes attribute by attribute: each attribute's SGR is sent once
// and its runs of cells are reached by cursor moves, which are shorter than an
// SGR at every change of colour along the rows. The attribute of the last cell
// comes last, so the pen ends as after a repaint from top to bottom.
template <Charset charset>
void AppendRepaintIn(std::string& bytes, Pen& pen, const TextScreen& cells, const RowWindow& window,
                     const TerminalProfile& profile) {
    ChunkedBytes out(bytes);
    const int firstCell = (window.top - 1) * ScreenColumns;
    const int endCell = firstCell + window.rows * ScreenColumns;
    RepaintRuns runs;
    FindRepaintRuns(runs, cells, firstCell, endCell);
    const RunGlyphs<charset> glyphs(profile);
    // The cells go out in runs along a row: the pen's column is only worked
    // out where a run ends. `follows` is the cell the cursor stands on, -1
    // where that is unknown (after column 80).
    const bool lastWritable = Writable(ScreenColumns, window.top + window.rows - 1, window, profile);
    const int writableEnd = lastWritable ? endCell : endCell - 1;
    int follows = pen.row > 0 && pen.column > 0 ? (pen.row + window.top - 2) * ScreenColumns + pen.column - 1 : -1;
    for (std::size_t i = 0; i < runs.attrs; ++i) {
        const std::uint8_t attr = runs.order[i];
        for (int run = runs.firstRun[attr];; run = runs.nextRun[static_cast<std::size_t>(run)]) {
            const int rowEnd = (run / ScreenColumns + 1) * ScreenColumns;
            if (run < writableEnd) {
                if (run != follows) {
                    pen.column = follows < 0 ? -1 : follows % ScreenColumns + 1;
                    MoveTo(out, pen, run % ScreenColumns + 1, TerminalRow(run / ScreenColumns + 1, window));
                }
                if (pen.attr != attr) {
                    pen.attr = attr;
                    AppendAttributeSgr(out, attr, profile.colours);
                }
                const int after = glyphs.Append(out, pen.lineDrawing, cells, run, std::min(rowEnd, writableEnd));
                follows = after == rowEnd ? -1 : after;
            }
            if (run == runs.lastRun[attr]) break;
        }
    }
    pen.column = follows < 0 ? -1 : follows % ScreenColumns + 1;
}

void AppendRepaint(std::string& bytes, Pen& pen, const TextScreen& cells, const RowWindow& window,
                   const TerminalProfile& profile) {
    WithCharset(profile.charset, [&](auto charset) {
        AppendRepaintIn<decltype(charset)::value>(bytes, pen, cells, window, profile);
    });
}

// Cursor visibility and shape; `was` is empty when the terminal's look is unknown.
void AppendCursorLook(std::string& out, CursorLook look, std::optional<CursorLook> was, bool& storedShape,
                      const TerminalProfile& profile) {
    const bool wasVisible = was && *was != CursorLook::Hidden;
    switch (look) {
    case CursorLook::Hidden:
        if (!was || *was != CursorLook::Hidden) out += profile.cursorInvisible;
        if (!was) {
            out += profile.storedShapeOff;
            storedShape = false;
        }
        return;
    case CursorLook::Normal:
        if (!wasVisible) out += profile.cursorNormal;
        if (storedShape || !was) out += profile.storedShapeOff;
        storedShape = false;
        return;
    case CursorLook::Stored:
        // Showing the cursor may reset its shape (the Linux console's cnorm does).
        if (!wasVisible) out += profile.cursorNormal;
        if (!wasVisible || !storedShape) out += profile.storedShapeOn;
        storedShape = true;
        return;
    }
}

// The last column of row y holding anything but a blank (of any colour: a
// space, and the NUL and 255 that show as one); 0 for a blank row.
int LastFilledColumn(const TextScreen& cells, int y) {
    const auto row = RowCells(cells, y);
    for (int x = ScreenColumns; x >= 1; --x) {
        const std::uint8_t ch = row[static_cast<std::size_t>(x - 1) * 2];
        if (ch != ' ' && ch != 0 && ch != 0xFF) return x;
    }
    return 0;
}

// How many rows RenderFinalScreen prints.
int FinalRowCount(FrameView frame) {
    int lastFilled = 0;
    for (int y = 1; y <= ScreenRows; ++y)
        if (LastFilledColumn(frame.cells, y) > 0) lastFilled = y;
    const int cursorX = std::clamp(frame.cursorX, 1, ScreenColumns);
    const int cursorY = std::clamp(frame.cursorY, 1, ScreenRows);
    if (cursorY <= lastFilled) return lastFilled;
    return cursorX == 1 ? cursorY - 1 : cursorY;
}

// Cells 1 to `columns` of row y in their colours, each run of an attribute
// after its SGR, then a colour reset.
template <Charset charset, typename Sink>
void AppendLine(ChunkedBytes<Sink>& out, const RunGlyphs<charset>& glyphs, const TextScreen& cells, int y, int columns,
                const TerminalProfile& profile) {
    bool lineDrawing = false;
    const int rowStart = (y - 1) * ScreenColumns;
    for (int cell = rowStart; cell < rowStart + columns;) {
        AppendAttributeSgr(out, cells[static_cast<std::size_t>(cell) * 2 + 1], profile.colours);
        cell = glyphs.Append(out, lineDrawing, cells, cell, rowStart + columns);
    }
    LeaveLineDrawing(out, lineDrawing, profile);
    out += "\x1b[0m";
}

// RenderFinalScreen into a string or a fixed room.
template <typename Sink>
void AppendFinalScreen(Sink& sink, FrameView frame, const TerminalProfile& profile) {
    ChunkedBytes out(sink);
    const int rows = FinalRowCount(frame);
    WithCharset(profile.charset, [&](auto charset) {
        const RunGlyphs<decltype(charset)::value> glyphs(profile);
        for (int y = 1; y <= rows; ++y) {
            AppendLine(out, glyphs, frame.cells, y, ScreenColumns, profile);
            // A terminal that wraps at once stands on the next row after column 80
            // already, the last row's too; one that wraps late goes there with the
            // next character.
            if (!profile.lastCellScrolls) out += "\r\n";
        }
    });
}

// The row below the window, written again or erased. Pre: the normal
// character set is in force.
void AppendLineBelow(std::string& out, Pen& pen, std::string_view line, const RowWindow& window,
                     const TerminalProfile& profile) {
    MoveTo(out, pen, 1, window.rows + 1);
    out += Csi;
    out += "0m";
    out += line;
    if (!profile.eraseToLineEnd.empty()) {
        out += profile.eraseToLineEnd;
    } else {
        // Blanks over what a longer line left, short of column 80, which a
        // terminal that wraps at once would leave for the next row.
        std::size_t cells = 0;
        for (char c : line) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (cells < ScreenColumns - 1) out.append(ScreenColumns - 1 - cells, ' ');
    }
    pen.attr = -1;
    pen.column = -1;
}

}  // namespace

CursorLook LookOfShape(const BiosCursorShape& shape) {
    if (shape.startLine & 0x20) return CursorLook::Hidden;
    if (shape.startLine == shape.endLine) return CursorLook::Stored;
    return CursorLook::Normal;
}

std::string AttributeSgr(std::uint8_t attr, ColourLevel colours) {
    std::string sgr;
    AppendAttributeSgr(sgr, attr, colours);
    return sgr;
}

std::string RenderFrame(FrameView next, const TerminalProfile& profile, TerminalState& state,
                        RowWindow window, std::string_view lineBelow) {
    std::string out = RenderFrame(next, state.shown, profile, state, window, lineBelow);
    state.shown.cells = next.cells;
    state.shown.cursorX = next.cursorX;
    state.shown.cursorY = next.cursorY;
    state.shown.cursor = next.cursor;
    return out;
}

std::string RenderFrame(FrameView next, const Frame& shown, const TerminalProfile& profile, TerminalLook& state,
                        RowWindow window, std::string_view lineBelow) {
    std::string out;
    Pen pen{state.attr, state.column, state.row, state.lineDrawing};
    const int bottom = window.top + window.rows - 1;
    const std::size_t lastCell = CellOffset(ScreenColumns, bottom);
    // The cell a terminal that wraps at once cannot take changed: erased in its
    // colours where the terminal can, else the whole screen is cleared in them.
    const bool lastCellChanged = state.known && state.window == window &&
                                 !Writable(ScreenColumns, bottom, window, profile) &&
                                 (next.cells[lastCell] != shown.cells[lastCell] ||
                                  next.cells[lastCell + 1] != shown.cells[lastCell + 1]);
    const bool repaint = !state.known || state.window != window || (lastCellChanged && profile.eraseToLineEnd.empty());
    if (repaint) {
        // A whole screen: its size at once, rather than copied again as it grows.
        out.reserve(RepaintReserve);
        out += profile.exitLineDrawing;
        pen = Pen{};
        if (profile.lastCellScrolls) {
            // The clear paints the cell that cannot be written in its colours.
            pen.attr = next.cells[lastCell + 1];
            AppendAttributeSgr(out, static_cast<std::uint8_t>(pen.attr), profile.colours);
        } else {
            out += Csi;
            out += "0m";
        }
        out += Csi;
        out += "2J";
        AppendRepaint(out, pen, next.cells, window, profile);
    } else {
        // Most rows of a key's frame are unchanged: one comparison of the row
        // each, without a call.
        for (int y = window.top; y <= bottom; ++y)
            if (!std::ranges::equal(RowCells(next.cells, y), RowCells(shown.cells, y)))
                AppendChangedRow(out, pen, next.cells, shown.cells, y, window, profile);
        if (lastCellChanged) {
            MoveTo(out, pen, ScreenColumns, window.rows);
            if (pen.attr != next.cells[lastCell + 1]) {
                pen.attr = next.cells[lastCell + 1];
                AppendAttributeSgr(out, static_cast<std::uint8_t>(pen.attr), profile.colours);
            }
            out += profile.eraseToLineEnd;
        }
    }
    LeaveLineDrawing(out, pen.lineDrawing, profile);
    // A repaint cleared the row below as well.
    if (repaint ? !lineBelow.empty() : lineBelow != state.lineBelow)
        AppendLineBelow(out, pen, lineBelow, window, profile);

    if (next.cursor != CursorLook::Hidden)
        MoveTo(out, pen, std::clamp(next.cursorX, 1, ScreenColumns),
               TerminalRow(std::clamp(next.cursorY, window.top, bottom), window));
    AppendCursorLook(out, next.cursor, repaint ? std::nullopt : std::optional(shown.cursor), state.storedShape,
                     profile);

    state.known = true;
    state.attr = pen.attr;
    state.column = pen.column;
    state.row = pen.row;
    state.lineDrawing = pen.lineDrawing;
    state.window = window;
    state.lineBelow = lineBelow;
    return out;
}

std::string RenderFinalScreen(FrameView frame, const TerminalProfile& profile) {
    std::string out;
    AppendFinalScreen(out, frame, profile);
    return out;
}

std::string RenderScreenLines(FrameView frame, const TerminalProfile& profile, int first, int last) {
    std::string bytes;
    {
        ChunkedBytes out(bytes);
        WithCharset(profile.charset, [&](auto charset) {
            const RunGlyphs<decltype(charset)::value> glyphs(profile);
            for (int y = first; y <= last; ++y) {
                AppendLine(out, glyphs, frame.cells, y, LastFilledColumn(frame.cells, y), profile);
                out += "\r\n";
            }
        });
    }
    return bytes;
}

std::size_t RenderFinalScreenInto(std::span<char> room, FrameView frame, const TerminalProfile& profile) {
    FixedBytes out(room);
    AppendFinalScreen(out, frame, profile);
    return out.size();
}

void AppendGlyph(std::string& out, bool& lineDrawing, std::uint8_t byte, const TerminalProfile& profile) {
    AppendGlyphTo(out, lineDrawing, byte, profile);
}

}  // namespace platform
