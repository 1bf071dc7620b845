/*
 * Runs a program on a pseudo-terminal and plays the terminal's part with libvterm. ReadOnce takes
 * the program's bytes from `master` and feeds them to libvterm, which updates the screen, reports
 * cursor changes to `cursor` and sends replies back through OnTerminalOutput; typed keys leave by
 * that same callback. The screen advances only while a waiting method reads, so Picture, RowText
 * and CursorAt show what has been read so far. Once the program closes its side, `master` is -1
 * and further reads and writes do nothing.
 */
#include "bench/pty_terminal.h"

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cuchar>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bench {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The pointers lead into `texts`, which must stay alive and unchanged until execve has used them.
// The closing null ends the list, as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

ScreenColour ColourOf(const VTermColor& colour, bool foreground) {
    // Tested first because a default colour also carries an indexed or RGB value, which would
    // otherwise be reported as an explicit colour.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return {};
    if (VTERM_COLOR_IS_INDEXED(&colour)) return {ScreenColour::Kind::Indexed, colour.indexed.idx};
    // Red 1, green 2, blue 3 become 0x010203.
    return {ScreenColour::Kind::Rgb,
            static_cast<std::uint32_t>(colour.rgb.red << 16 | colour.rgb.green << 8 | colour.rgb.blue)};
}

int OnTerminalProperty(VTermProp prop, VTermValue* value, void* user) {
    auto& cursor = *static_cast<CursorState*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: cursor.visible = value->boolean != 0; break;
    case VTERM_PROP_CURSORBLINK: cursor.blink = value->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: cursor.shape = value->number; break;
    default: break;
    }
    return 1;
}

// What the terminal sends, keys and answers to queries alike, goes to the program.
void OnTerminalOutput(const char* bytes, std::size_t length, void* user) {
    // `user` is the address of the descriptor, not a copy, so the -1 stored when ReadOnce closes
    // it is seen here.
    const int master = *static_cast<int*>(user);
    while (length > 0 && master >= 0) {
        ssize_t count = ::write(master, bytes, length);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        bytes += count;
        length -= static_cast<std::size_t>(count);
    }
}

// libvterm keeps a pointer to this table, so it has to outlive every terminal. The callbacks left
// null are not called.
const VTermScreenCallbacks ScreenCallbacks = [] {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = OnTerminalProperty;
    return callbacks;
}();

}  // namespace

std::string Utf8(std::u32string_view text) {
    // Whatever the process's own locale, the encoding is UTF-8.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{}) throw std::runtime_error("the C.UTF-8 locale is missing");
    // c32rtomb encodes by the current locale. uselocale switches the calling thread alone, and the
    // previous locale is put back before returning.
    const locale_t previous = ::uselocale(utf8);
    std::string out;
    std::mbstate_t state{};
    std::array<char, MB_LEN_MAX> bytes;
    for (char32_t codePoint : text) {
        const std::size_t length = std::c32rtomb(bytes.data(), codePoint, &state);
        // A code point that cannot be encoded, such as a lone surrogate, is left out.
        if (length != static_cast<std::size_t>(-1)) out.append(bytes.data(), length);
    }
    ::uselocale(previous);
    return out;
}

// The argument and environment lists are built before the fork, so the child has only to change
// directory and exec. The program is also argv[0], and execve does not search PATH, so it must be
// a usable path.
PtyTerminal::PtyTerminal(const Launch& launch) : columns(launch.columns), rows(launch.rows) {
    std::vector<std::string> arguments{launch.program};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> environment = launch.environment;
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    started = Clock::now();
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error(std::string("forkpty failed: ") + std::strerror(errno));
    if (pid == 0) {
        // _exit leaves the parent's exit handlers and buffered output, both copied by the fork,
        // alone. 126 means the directory could not be entered, 127 that the program could not be
        // started.
        if (!launch.workingDirectory.empty() && ::chdir(launch.workingDirectory.c_str()) != 0) ::_exit(126);
        ::execve(launch.program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // Until the first byte arrives, silence counts from the start.
    lastOutput = started;

    // The callbacks keep the addresses of `master` and `cursor`; the terminal never moves.
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, OnTerminalOutput, &master);
    screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &ScreenCallbacks, &cursor);
    vterm_screen_enable_altscreen(screen, 1);
    // The reset comes after the callbacks are set, so the cursor properties it initialises reach
    // `cursor`.
    vterm_screen_reset(screen, 1);
}

PtyTerminal::~PtyTerminal() {
    // `ended` is set by Kill alone. A program that ended by itself is therefore still reaped here,
    // and until then its pid cannot pass to another process.
    if (!ended && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    if (master >= 0) ::close(master);
    if (vt != nullptr) vterm_free(vt);
}

// libvterm encodes the key for the mode the program has set and calls OnTerminalOutput before
// returning. Down, for example, is ESC O B in application cursor mode and ESC [ B otherwise.
void PtyTerminal::Type(Keystroke keystroke) {
    if (keystroke.key != VTERM_KEY_NONE) {
        vterm_keyboard_key(vt, static_cast<VTermKey>(keystroke.key), VTERM_MOD_NONE);
    } else {
        vterm_keyboard_unichar(vt, static_cast<std::uint32_t>(keystroke.character), VTERM_MOD_NONE);
    }
}

bool PtyTerminal::ReadOnce(microseconds wait) {
    if (master < 0) return false;
    pollfd ready{master, POLLIN, 0};
    // ppoll takes nanoseconds, which keeps waits below a millisecond exact: 1'500'000 µs become 1
    // s and 500'000'000 ns.
    const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000),
                           static_cast<long>(wait.count() % 1'000'000) * 1000};
    if (::ppoll(&ready, 1, &timeout, nullptr) <= 0) return false;
    std::array<char, 16384> buffer;
    bool any = false;
    // Drains all that is there without waiting again; this relies on `master` being non-blocking,
    // as the last read would otherwise hang.
    for (;;) {
        ssize_t count = ::read(master, buffer.data(), buffer.size());
        if (count > 0) {
            // Stamped before libvterm parses the bytes, so that parsing time does not count as the
            // program's.
            lastOutput = Clock::now();
            outputBytes += static_cast<std::size_t>(count);
            vterm_input_write(vt, buffer.data(), static_cast<std::size_t>(count));
            any = true;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return any;
        // EIO: the program has closed the terminal, it has ended.
        ::close(master);
        master = -1;
        return any;
    }
}

bool PtyTerminal::WaitForSettled(const std::function<bool()>& condition, microseconds quiet,
                                 milliseconds deadline) {
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end = begin + deadline;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // Checked before the condition, so a program that has ended gives false even when the
        // screen already shows what was awaited.
        if (now >= end || master < 0) return false;
        const auto left = std::chrono::duration_cast<microseconds>(end - now);
        if (condition()) {
            // Output older than the call does not shorten the wait: with `quiet` at 50 ms and the
            // last byte 200 ms ago, 50 ms of silence are still required.
            const auto silent = std::chrono::duration_cast<microseconds>(now - std::max(lastOutput, begin));
            if (silent >= quiet) return true;
            // Waits only for the missing part, 30 ms when 20 of 50 have passed, and not beyond the
            // deadline.
            ReadOnce(std::min(left, quiet - silent));
        } else {
            // New output is what can change the screen, so there is no need to wake before it
            // comes.
            ReadOnce(left);
        }
    }
}

bool PtyTerminal::TypeAndAwaitAnswer(Keystroke keystroke, microseconds settle, milliseconds deadline) {
    Type(keystroke);
    // The deadline bounds the first output only; after that each pause is measured against
    // `settle`. Unread output from before the key would count as its answer, so let the screen
    // settle before typing.
    if (!ReadOnce(deadline)) return false;
    while (ReadOnce(settle)) {
    }
    return true;
}

std::string PtyTerminal::RowText(int row) const {
    std::u32string text;
    for (int column = 1; column <= columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
        // A blank cell becomes a space to keep the columns aligned. The right half of a wide glyph
        // holds -1 and adds nothing, so after such a glyph text positions fall behind columns.
        if (cell.chars[0] == 0) text += U' ';
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
            if (cell.chars[i] != static_cast<std::uint32_t>(-1)) text += static_cast<char32_t>(cell.chars[i]);
    }
    return Utf8(text);
}

// Rows are searched one by one, so text that continues on the next row is not found.
bool PtyTerminal::ShowsText(std::string_view utf8) const {
    for (int row = 1; row <= rows; ++row)
        if (RowText(row).find(utf8) != std::string::npos) return true;
    return false;
}

bool PtyTerminal::CursorAt(int column, int row) const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &position);
    return position.col + 1 == column && position.row + 1 == row;
}

ScreenPicture PtyTerminal::Picture() const {
    ScreenPicture picture;
    picture.columns = columns;
    picture.rows = rows;
    picture.cells.reserve(static_cast<std::size_t>(columns * rows));
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &cell);
            // Cells are appended row by row, the order At computes its index from. Unlike in
            // RowText, a blank cell keeps an empty glyph.
            ScreenCell& out = picture.cells.emplace_back();
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
                if (cell.chars[i] != static_cast<std::uint32_t>(-1)) out.glyph += static_cast<char32_t>(cell.chars[i]);
            out.foreground = ColourOf(cell.fg, true);
            out.background = ColourOf(cell.bg, false);
            out.bold = cell.attrs.bold != 0;
            out.underline = cell.attrs.underline != 0;
            out.italic = cell.attrs.italic != 0;
            out.blink = cell.attrs.blink != 0;
            out.reverse = cell.attrs.reverse != 0;
        }
    }
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &position);
    picture.cursorColumn = position.col + 1;
    picture.cursorRow = position.row + 1;
    // Visibility, blink and shape come from what OnTerminalProperty recorded, while the position
    // is asked of libvterm.
    picture.cursorVisible = cursor.visible;
    picture.cursorBlink = cursor.blink;
    picture.cursorShape = cursor.shape;
    return picture;
}

std::string PtyTerminal::ScreenText() const {
    std::string text;
    for (int row = 1; row <= rows; ++row) text += RowText(row) + "\n";
    return text;
}

long PtyTerminal::ResidentHighWaterKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // stol skips the padding and stops at the unit, so "VmHWM:   5120 kB" gives 5120. Without the
    // file or the line the result is 0.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

ChildUsage PtyTerminal::Kill() {
    ChildUsage usage;
    // A second call returns zeros, since the usage can be collected only once.
    if (ended || pid <= 0) return usage;
    ::kill(pid, SIGKILL);
    int status = 0;
    rusage resources{};
    ::wait4(pid, &status, 0, &resources);
    // wait4 has reaped the child and its pid may be reused, so the destructor must not signal it
    // again.
    ended = true;
    auto micros = [](const timeval& time) { return microseconds(time.tv_sec * 1'000'000L + time.tv_usec); };
    usage.cpu = micros(resources.ru_utime) + micros(resources.ru_stime);
    usage.peakResidentKiB = resources.ru_maxrss;
    return usage;
}

}  // namespace bench
