// The pseudo-terminal driver of the end-to-end tests and the benchmark: runs a
// program on a pseudo-terminal and reads its screen back through libvterm, as a
// user's terminal would show it; it times and keeps every byte the program writes.
//
//   e2e::PtyOptions options{.program = LASTUSER_SETUP_PATH, .term = "xterm-256color"};
//   e2e::PtySession pty(options);
//   ASSERT_TRUE(pty.WaitForText(3, "Color name caller"));
//   pty.Send("\x1b[A");                      // Up, as xterm sends it
//   EXPECT_EQ(pty.CellAt(8, 21).foreground.index, 14);
//   pty.Send("\x1b");
//   auto status = pty.WaitForExit();
//   ASSERT_TRUE(status); EXPECT_EQ(status->code, 0);
//
// The benchmark types keys as the terminal sends them in the modes the program
// has set (Type), times the output (Started, LastOutput, WaitForSettled), takes
// whole-screen pictures (Picture) and the child's CPU and memory (Kill).
//
// Coordinates are 1-based, column first, as on the DOS screen: (1, 1) is the
// top left. Every wait pumps the program's output into the screen and gives up
// at its deadline with a message that shows the screen as it stands.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

struct VTerm;
struct VTermScreen;

namespace e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds DefaultWait = 5s;

struct PtyOptions {
    std::string program;                 // path of the executable
    std::vector<std::string> arguments;  // after argv[0], which is `program`
    std::vector<std::string> environment;  // NAME=value, added to (or replacing in) the test's own
    std::vector<std::string> unset;        // names removed from the environment
    std::string workingDirectory;          // empty: the test's own
    std::string term = "xterm-256color";   // TERM; empty: TERM unset
    int columns = 80;
    int rows = 25;
    bool captureStderr = false;  // standard error to a pipe (Stderr()) instead of the terminal
    // A terminal that shows code page 437 (a BBS terminal): each byte above 127
    // is read as its glyph. Output() keeps the bytes as they came.
    bool codePage437 = false;
    // The terminal's G1 starts as ASCII, as xterm's does; libvterm's own starts
    // as the line-drawing set, which hides a program that never designates it.
    bool asciiG1 = false;
};

// A colour as the terminal holds it: the terminal's default, a palette index
// (0-255) or a direct RGB value.
struct CellColour {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    int index = -1;
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const CellColour&) const = default;
};

struct Cell {
    char32_t glyph = U' ';  // the cell's first code point; an empty cell reads as a space
    CellColour foreground;
    CellColour background;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

// One cell of a whole-screen picture: every code point it holds (none for a
// blank cell or the right half of a wide one) and its whole look.
struct PictureCell {
    std::u32string glyph;
    CellColour foreground;
    CellColour background;
    bool bold = false, underline = false, italic = false, blink = false, reverse = false;
    bool operator==(const PictureCell&) const = default;
};

// The terminal's screen and cursor at one moment.
struct ScreenPicture {
    int columns = 0;
    int rows = 0;
    std::vector<PictureCell> cells;  // row by row
    int cursorColumn = 1;
    int cursorRow = 1;
    bool cursorVisible = true;
    bool cursorBlink = false;
    int cursorShape = 1;

    const PictureCell& At(int column, int row) const {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
};

// One key typed on the terminal: a named key (VTermKey) or a character.
struct Keystroke {
    int key = 0;  // VTermKey; 0 (VTERM_KEY_NONE) for a character
    char32_t character = 0;
};

// What the child used over its life, from wait4.
struct ChildUsage {
    std::chrono::microseconds cpu{0};  // user + system
    long peakResidentKiB = 0;          // ru_maxrss
};

struct ExitStatus {
    bool exited = false;  // ended through exit: `code` holds the code
    int code = -1;
    int signal = 0;       // killed by this signal when !exited
};

class PtySession {
public:
    explicit PtySession(const PtyOptions& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Bytes typed on the terminal, as a terminal sends a key.
    void Send(std::string_view bytes);
    // A key as the terminal sends it in its present modes (application cursor keys, say).
    void Type(Keystroke keystroke);
    // Reads what the program wrote within `wait` (at least once, without waiting
    // when `wait` is zero) into the screen.
    void Pump(std::chrono::milliseconds wait = 0ms);

    Cell CellAt(int x, int y) const;
    // Row y as UTF-8, trailing blanks removed.
    std::string RowText(int y) const;
    // The whole screen, one row per line, for failure messages.
    std::string ScreenText() const;
    // The colours and attributes the next character would get: after a clean
    // end the terminal's defaults.
    Cell Pen() const;
    int CursorX() const;
    int CursorY() const;
    bool CursorVisible() const { return properties.cursorVisible; }
    bool CursorBlinking() const { return properties.cursorBlink; }
    int CursorShape() const { return properties.cursorShape; }  // VTERM_PROP_CURSORSHAPE_*
    bool AlternateScreen() const { return properties.alternateScreen; }
    int Columns() const { return columns; }
    int Rows() const { return rows; }
    // Every byte the program has written to the terminal so far.
    const std::string& Output() const { return output; }
    // Just before the program was forked; when its last byte so far was read.
    Clock::time_point Started() const { return started; }
    Clock::time_point LastOutput() const { return lastOutput; }
    // Some row contains `text` (UTF-8) now.
    bool ShowsText(std::string_view text) const;
    ScreenPicture Picture() const;

    // Pumps until the condition holds or the deadline passes.
    bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = DefaultWait);
    // Row y contains `text` (UTF-8) by the deadline.
    ::testing::AssertionResult WaitForText(int y, std::string_view text,
                                           std::chrono::milliseconds deadline = DefaultWait);
    // Row y reads exactly `text` (trailing blanks ignored) by the deadline.
    ::testing::AssertionResult WaitForRow(int y, std::string_view text,
                                          std::chrono::milliseconds deadline = DefaultWait);
    // The program has ended by the deadline; its output is pumped to the end.
    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds deadline = DefaultWait);
    // Reads until `condition` holds and then nothing arrives for `quiet` (counted
    // from the call at the earliest); false when the deadline passes or the
    // terminal closes first.
    bool WaitForSettled(const std::function<bool()>& condition, std::chrono::microseconds quiet,
                        std::chrono::milliseconds deadline = DefaultWait);
    // Types the key and reads its answer: the first output, then more until
    // `settle` passes without any. False when no answer came by the deadline.
    bool TypeAndAwaitAnswer(Keystroke keystroke, std::chrono::microseconds settle,
                            std::chrono::milliseconds deadline = DefaultWait);
    // Peak resident set of the running program so far (VmHWM), 0 when unknown.
    long ResidentHighWaterKiB() const;
    // Ends the program with SIGKILL, so nothing of an orderly end is counted,
    // and returns what it used; nothing when it had already been reaped.
    ChildUsage Kill();

    // New terminal size: the pty (which sends SIGWINCH) and the screen.
    void Resize(int newColumns, int newRows);
    void Signal(int signal);
    // The terminal's foreground process group: a program that a job-control
    // shell runs as a job, which Signal (to the shell) does not reach.
    int ForegroundProcessGroup() const;
    // The terminal cooks its input and echoes it (ICANON and ECHO), as a shell
    // expects, and not raw as the program runs it.
    bool LineMode() const;
    // Closes the master side, as when the terminal window is closed.
    void CloseTerminal();
    // Standard error so far, when captured.
    std::string Stderr();
    int Pid() const { return pid; }

    // What the terminal's mode changes have set, kept by a libvterm callback.
    struct TerminalProperties {
        bool cursorVisible = true;
        bool cursorBlink = false;
        int cursorShape = 1;
        bool alternateScreen = false;
    };

private:
    // One read of what is there after waiting at most `wait`; false when nothing came.
    bool ReadOnce(std::chrono::microseconds wait);
    bool codePage437 = false;
    void Reap(bool wait);

    int master = -1;
    // The terminal's modes when the program's end closed it.
    bool closedModes = false;
    termios closedModesValue{};
    int stderrPipe = -1;
    int pid = -1;
    std::optional<ExitStatus> status;
    ChildUsage usage;
    Clock::time_point started;
    Clock::time_point lastOutput;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int columns;
    int rows;
    TerminalProperties properties;
    std::string output;
    // The start of a UTF-8 sequence that the last read cut off, held for the next.
    std::string unfinishedSequence;
    std::string stderrText;
};

// Runs a program with no terminal at all: a new session without a controlling
// terminal, standard input from /dev/null, standard output and error captured.
struct DetachedResult {
    ExitStatus status;
    std::string out;
    std::string err;
};
DetachedResult RunWithoutTerminal(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment = {},
                                  std::chrono::milliseconds deadline = DefaultWait);

// The code point as UTF-8.
std::string Utf8(char32_t codePoint);
// Code page 437 bytes as the UTF-8 of their glyphs (bytes below 128 kept).
std::string Cp437AsUtf8(std::string_view bytes);
std::string Utf8(std::u32string_view text);

// The state letter of a process as /proc shows it (R, S, T, ...), or ? when gone.
char ProcessState(int pid);

}  // namespace e2e
