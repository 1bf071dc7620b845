// End-to-end test harness: runs a program on a pseudo-terminal and reads its
// screen back through libvterm, as a user's terminal would show it.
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
// Coordinates are 1-based, column first, as on the DOS screen: (1, 1) is the
// top left. Every wait pumps the program's output into the screen and gives up
// at its deadline with a message that shows the screen as it stands.
#pragma once

#include <chrono>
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
};

// A colour as the terminal holds it: the terminal's default, a palette index
// (0-255) or a direct RGB value.
struct CellColour {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    int index = -1;
    std::uint8_t red = 0, green = 0, blue = 0;
};

struct Cell {
    char32_t glyph = U' ';  // the cell's first code point; an empty cell reads as a space
    CellColour foreground;
    CellColour background;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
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

    // New terminal size: the pty (which sends SIGWINCH) and the screen.
    void Resize(int newColumns, int newRows);
    void Signal(int signal);
    // The terminal's foreground process group: a program that a job-control
    // shell runs as a job, which Signal (to the shell) does not reach.
    int ForegroundProcessGroup() const;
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
    bool ReadOnce(int timeoutMs);
    void Reap(bool wait);

    int master = -1;
    int stderrPipe = -1;
    int pid = -1;
    std::optional<ExitStatus> status;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int columns;
    int rows;
    TerminalProperties properties;
    std::string output;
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

// The state letter of a process as /proc shows it (R, S, T, ...), or ? when gone.
char ProcessState(int pid);

}  // namespace e2e
