// The renderer: the text screen in, terminal bytes out. Pure: it never touches
// the terminal; the terminal session writes what it returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/dos/text_buffer.h"
#include "platform/terminal/output_forms.h"

namespace platform {

enum class CursorLook : std::uint8_t { Hidden, Normal, Stored };

// What the renderer needs to know of the terminal: made once from terminfo's
// TerminalCapabilities (BuildTerminalProfile, platform/host/terminal_capabilities.h).
struct TerminalProfile {
    ColourLevel colours = ColourLevel::Sixteen;
    Charset charset = Charset::Utf8;
    std::string cursorNormal = "\x1b[?25h";     // cnorm
    std::string cursorInvisible = "\x1b[?25l";  // civis
    std::string storedShapeOn;                  // shape of ApplyStoredCursor; empty when none
    std::string storedShapeOff;                 // back to the terminal's own shape
    std::string enterLineDrawing;               // smacs, for boxes without UTF-8
    std::string exitLineDrawing;                // rmacs
    std::string lineDrawingChars;               // acsc pairs
    // Auto margins without the late wrap (PC ANSI terminals): writing row 25
    // column 80 would scroll the screen, so that cell is left to the clear.
    bool lastCellScrolls = false;
    // Code page 437 taken from the locale on a terminal that is no PC ANSI one
    // (Linux console, xterm): it may take bytes 128-159 as C1 controls (CSI,
    // OSC), so those glyphs are sent as ASCII look-alikes.
    bool c1AsLookAlikes = false;
    // el: erases the cell lastCellScrolls leaves unwritten, in the colours in
    // force, when it changes later; without it such a change repaints the whole
    // screen.
    std::string eraseToLineEnd;
};

// The rows of the DOS screen a terminal shows: `rows` of them from row `top`,
// on the terminal's rows 1 to `rows`. All 25 on a terminal tall enough.
struct RowWindow {
    int top = 1;
    int rows = ScreenRows;
    bool operator==(const RowWindow&) const = default;
};

// One picture of the DOS screen: cells, cursor position (1-based) and look.
struct Frame {
    TextScreen cells{};
    int cursorX = 1;
    int cursorY = 1;
    CursorLook cursor = CursorLook::Normal;
};

// A frame whose cells stay where they are (the DOS screen itself, or a Frame):
// what the renderer reads, without a copy of the screen.
struct FrameView {
    const TextScreen& cells;
    int cursorX = 1;
    int cursorY = 1;
    CursorLook cursor = CursorLook::Normal;

    FrameView(const TextScreen& screen, int x, int y, CursorLook look)
        : cells(screen), cursorX(x), cursorY(y), cursor(look) {}
    FrameView(const Frame& frame) : FrameView(frame.cells, frame.cursorX, frame.cursorY, frame.cursor) {}
};

// What the terminal shows now besides the frame's cells and cursor look, as
// far as the renderer has sent it.
struct TerminalLook {
    bool known = false;  // false: the next render repaints everything
    int attr = -1;       // attribute in force on the terminal, -1 unknown
    int column = -1;     // terminal cursor, 1-based, -1 unknown
    int row = -1;
    bool lineDrawing = false;
    bool storedShape = false;  // the stored cursor shape is on
    RowWindow window;          // the rows shown; another window repaints
    std::string lineBelow;     // the text on the row below the window
};

// The same with the frame last sent.
struct TerminalState : TerminalLook {
    Frame shown;
};

CursorLook LookOfShape(const BiosCursorShape& shape);

// The one SGR sequence that sets a text attribute at a colour level: a reset,
// then blink, foreground and background, always explicit.
std::string AttributeSgr(std::uint8_t attr, ColourLevel colours);

// Bytes that bring the terminal from `state` to `next`, sending only cells that
// changed; updates `state` to match. The terminal shows the rows of `window`.
// `lineBelow` (terminal bytes, fewer than 80 cells, empty for none) goes on the
// terminal's row below the window in the terminal's own colours: it is no part
// of the DOS screen. The caller gives one only where the terminal has that row.
std::string RenderFrame(FrameView next, const TerminalProfile& profile, TerminalState& state,
                        RowWindow window = {}, std::string_view lineBelow = {});
// The same against `shown`, the frame rendered last, which the caller kept
// unchanged since (the terminal host's staged last screen): the state holds no
// copy of it.
std::string RenderFrame(FrameView next, const Frame& shown, const TerminalProfile& profile, TerminalLook& look,
                        RowWindow window = {}, std::string_view lineBelow = {});

// The frame as plain lines for the normal screen after the end, so that the
// shell's prompt comes where the DOS cursor stood: the rows down to the last
// one holding anything but blanks (of any colour), or down to the cursor's row
// when that is lower, each in its colours and ending in a colour reset and
// CR LF (without the CR LF where the terminal wraps at once: its own wrap
// after column 80 takes it to the next line). A cursor standing in the middle of its row, or above the last row
// printed, gives the start of the next line.
std::string RenderFinalScreen(FrameView frame, const TerminalProfile& profile);

// Rows `first` to `last` of the frame as lines of text: each up to its last
// cell that is not a blank, in its colours, then a colour reset and CR LF.
std::string RenderScreenLines(FrameView frame, const TerminalProfile& profile, int first, int last);

// The bytes that show CP437 byte `byte` on a terminal of `profile`, appended
// to `out`: its UTF-8 glyph, the byte itself, a box piece of the terminal's
// line-drawing set or an ASCII stand-in. `lineDrawing` tells whether that
// set is switched on, and is switched as the glyph needs (never, for a
// profile without one).
void AppendGlyph(std::string& out, bool& lineDrawing, std::uint8_t byte, const TerminalProfile& profile);

// RenderFinalScreen without allocating, for a signal handler: as many of its
// bytes as fit into `room`; their count.
std::size_t RenderFinalScreenInto(std::span<char> room, FrameView frame, const TerminalProfile& profile);

}  // namespace platform
