// A lean terminal for measuring a program: starts it on a pseudo-terminal,
// counts and times every byte it writes, keeps the screen through libvterm and
// types keys as that terminal sends them (its cursor-key mode included).
// Coordinates are 1-based, column first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace bench {

using Clock = std::chrono::steady_clock;

struct Launch {
    std::string program;
    std::vector<std::string> arguments;    // after argv[0]
    std::vector<std::string> environment;  // the whole environment, NAME=value
    std::string workingDirectory;
    int columns = 80;
    int rows = 25;
};

// What the child used over its life, from wait4.
struct ChildUsage {
    std::chrono::microseconds cpu{0};  // user + system
    long peakResidentKiB = 0;          // ru_maxrss
};

struct ScreenColour {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    std::uint32_t value = 0;  // palette index, or 0xRRGGBB
    bool operator==(const ScreenColour&) const = default;
};

struct ScreenCell {
    std::u32string glyph;  // the cell's code points; empty for a blank cell or the right half of a wide one
    ScreenColour foreground;
    ScreenColour background;
    bool bold = false, underline = false, italic = false, blink = false, reverse = false;
    bool operator==(const ScreenCell&) const = default;
};

// The terminal's screen at one moment.
struct ScreenPicture {
    int columns = 0;
    int rows = 0;
    std::vector<ScreenCell> cells;  // row by row
    int cursorColumn = 1;
    int cursorRow = 1;
    bool cursorVisible = true;
    bool cursorBlink = true;
    int cursorShape = 1;

    const ScreenCell& At(int column, int row) const {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
};

// The cursor as the terminal's mode changes have left it.
struct CursorState {
    bool visible = true;
    bool blink = true;
    int shape = 1;  // VTERM_PROP_CURSORSHAPE_*
};

// One key typed on the terminal: a named key (VTermKey) or a character.
struct Keystroke {
    int key = 0;            // VTermKey; 0 (VTERM_KEY_NONE) for a character
    char32_t character = 0;
};

class PtyTerminal {
public:
    explicit PtyTerminal(const Launch& launch);
    ~PtyTerminal();
    PtyTerminal(const PtyTerminal&) = delete;
    PtyTerminal& operator=(const PtyTerminal&) = delete;

    // Just before the child was forked.
    Clock::time_point Started() const { return started; }
    // When the last byte so far was read.
    Clock::time_point LastOutput() const { return lastOutput; }
    std::size_t OutputBytes() const { return outputBytes; }

    void Type(Keystroke keystroke);

    // Reads until `condition` holds and then nothing arrives for `quiet` (counted
    // from the call at the earliest); false
    // when the deadline passes or the program ends first.
    bool WaitForSettled(const std::function<bool()>& condition, std::chrono::microseconds quiet,
                        std::chrono::milliseconds deadline);
    // Reads until nothing arrives for `quiet`.
    bool WaitForQuiet(std::chrono::microseconds quiet, std::chrono::milliseconds deadline) {
        return WaitForSettled([] { return true; }, quiet, deadline);
    }
    // Types the key and reads its answer: the first output, then more until
    // `settle` passes without any. False when no answer came by the deadline.
    bool TypeAndAwaitAnswer(Keystroke keystroke, std::chrono::microseconds settle,
                            std::chrono::milliseconds deadline);

    bool ShowsText(std::string_view utf8) const;
    bool CursorAt(int column, int row) const;
    ScreenPicture Picture() const;
    std::string ScreenText() const;

    // Peak resident set of the running child so far (VmHWM), 0 when unknown.
    long ResidentHighWaterKiB() const;
    // Ends the child with SIGKILL, so nothing of an orderly end is counted.
    ChildUsage Kill();

private:
    // One read of what is there after waiting at most `wait`; false when nothing came.
    bool ReadOnce(std::chrono::microseconds wait);
    std::string RowText(int row) const;

    int master = -1;
    pid_t pid = -1;
    bool ended = false;
    int columns;
    int rows;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    CursorState cursor;
    Clock::time_point started;
    Clock::time_point lastOutput;
    std::size_t outputBytes = 0;
};

std::string Utf8(std::u32string_view text);

}  // namespace bench
