/*
 * Runs a program on a pseudo-terminal with libvterm as its screen, or detached from any terminal,
 * and reports what it showed, wrote and how it ended. In a session ReadOnce alone takes the
 * program's output, keeping the raw bytes and feeding the emulator; nothing reads in the
 * background, so the screen moves on only while a method that pumps or waits is running. Keys
 * typed through the emulator and its answers to queries return to the program by one callback. A
 * closed descriptor is marked by -1, and the exit status is set once, by Reap; the other methods
 * test both before they touch the terminal or the process.
 */
#include "tests/e2e/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/dos/cp437.h"

extern char** environ;

namespace e2e {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The test's environment with names removed and NAME=value entries put in.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& additions,
                                          const std::vector<std::string>& unset) {
    // An entry without "=" is its own name: find gives npos and substr then keeps the whole text.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    auto drop = [&](const std::string& name) {
        std::erase_if(entries, [&](const std::string& entry) { return nameOf(entry) == name; });
    };
    // Removals come first, so a name both unset and added ends up set. Each addition drops earlier
    // entries of its name, so the last of several wins and no name added here stands twice.
    for (const std::string& name : unset) drop(name);
    for (const std::string& entry : additions) {
        drop(nameOf(entry));
        entries.push_back(entry);
    }
    return entries;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive them and stay unchanged
// until the exec or spawn. The null at the end is what execve and posix_spawn stop at.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// An exit with 143 gives exited and code 143, while a death by SIGTERM gives signal 15; the two
// are never mixed up.
ExitStatus StatusFromWait(int raw) {
    ExitStatus status;
    if (WIFEXITED(raw)) {
        status.exited = true;
        status.code = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        status.signal = WTERMSIG(raw);
    }
    return status;
}

// Appends what the descriptor has now; false at its end (EOF or EIO).
bool Drain(int fd, std::string& into) {
    // The descriptor must be non-blocking: after the last bytes only EAGAIN ends the loop for an
    // open one. What was appended before the end was met stays in `into`, so a caller must use it
    // even when the result is false.
    std::array<char, 4096> buffer;
    for (;;) {
        ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

CellColour ColourOf(const VTermColor& colour, bool foreground) {
    CellColour result;
    // The default flag is asked first because libvterm sets it beside the colour's type; a default
    // colour would otherwise pass for an indexed or RGB one.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return result;
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        result.kind = CellColour::Kind::Indexed;
        result.index = colour.indexed.idx;
    } else {
        result.kind = CellColour::Kind::Rgb;
        result.red = colour.rgb.red;
        result.green = colour.rgb.green;
        result.blue = colour.rgb.blue;
    }
    return result;
}

int OnTerminalProperty(VTermProp prop, VTermValue* value, void* user) {
    auto& properties = *static_cast<PtySession::TerminalProperties*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: properties.cursorVisible = value->boolean != 0; break;
    case VTERM_PROP_CURSORBLINK: properties.cursorBlink = value->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: properties.cursorShape = value->number; break;
    case VTERM_PROP_ALTSCREEN: properties.alternateScreen = value->boolean != 0; break;
    default: break;
    }
    return 1;
}

// What the terminal sends goes to the program: typed keys, and answers to its
// queries (cursor position, device attributes).
void OnTerminalOutput(const char* bytes, std::size_t length, void* user) {
    // `user` is the address of the session's descriptor, not a copy, so once the terminal is
    // closed this reads -1 and the bytes are dropped.
    const int master = *static_cast<int*>(user);
    while (length > 0 && master >= 0) {
        ssize_t count = ::write(master, bytes, length);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        bytes += count;
        length -= static_cast<std::size_t>(count);
    }
}

// The structure is zeroed and one member set by name; libvterm passes over callbacks that are
// null.
const VTermScreenCallbacks ScreenCallbacks = [] {
    VTermScreenCallbacks callbacks{};
    callbacks.settermprop = OnTerminalProperty;
    return callbacks;
}();

// How many bytes at the end of `text` begin a UTF-8 sequence that is not yet
// whole. libvterm misreads a sequence split between two writes to it (a real
// terminal does not), and a read of the pty may end anywhere.
std::size_t UnfinishedSequenceLength(std::string_view text) {
    // At most three bytes can be waiting, for a sequence has at most four. With E2 88 at the end,
    // 88 is passed over and E2 at back = 2 announces 3 bytes, so 2 are held; once 99 has followed,
    // back is 3 and nothing is held.
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
        auto byte = static_cast<std::uint8_t>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    // Empty text, or continuation bytes with no lead byte in reach, is not held back, so stray
    // bytes cannot pile up.
    return 0;
}

}  // namespace

// Bytes below 80h pass unchanged, which keeps control characters and escape sequences working; F9h
// becomes U+2219, the three bytes E2 88 99.
std::string Cp437AsUtf8(std::string_view bytes) {
    std::string text;
    for (char byte : bytes) {
        auto b = static_cast<std::uint8_t>(byte);
        text += b < 0x80 ? std::string(1, byte) : Utf8(platform::Cp437Glyph[b]);
    }
    return text;
}

// Each continuation byte carries six bits, the lead byte the rest: U+2219 gives E0 | 2, 80 | 08
// and 80 | 19, that is E2 88 99.
std::string Utf8(char32_t codePoint) {
    std::string text;
    auto c = static_cast<std::uint32_t>(codePoint);
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

std::string Utf8(std::u32string_view text) {
    std::string utf8;
    for (char32_t codePoint : text) utf8 += Utf8(codePoint);
    return utf8;
}

PtySession::PtySession(const PtyOptions& options)
    : codePage437(options.codePage437), columns(options.columns), rows(options.rows) {
    std::vector<std::string> unset = options.unset;
    std::vector<std::string> additions = options.environment;
    if (options.term.empty()) {
        unset.push_back("TERM");
    } else {
        // TERM goes in front, so a TERM entry in options.environment comes later and replaces it.
        additions.insert(additions.begin(), "TERM=" + options.term);
    }
    std::vector<std::string> environment = BuildEnvironment(additions, unset);
    std::vector<std::string> arguments{options.program};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    // Both arrays are built before the fork, so the child has nothing to allocate and goes
    // straight to its few system calls and the exec.
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);

    std::array<int, 2> errorPipe{-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copy dup2 makes as
    // its standard error does not inherit the flag and stays open.
    if (options.captureStderr && ::pipe2(errorPipe.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe for standard error failed");

    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    started = Clock::now();
    // Silence is measured from the start until the first output comes.
    lastOutput = started;
    // The size goes in with the fork, so the program finds it at its first query. The child leads
    // a new session with the pty as its controlling terminal and standard streams.
    pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error(std::string("forkpty failed: ") + std::strerror(errno));
    if (pid == 0) {
        // With a pipe, error messages stay off the screen. A failed chdir ends the child with 126
        // and a failed exec with 127, which WaitForExit reports like exit codes of the program.
        if (errorPipe[1] >= 0) ::dup2(errorPipe[1], STDERR_FILENO);
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) ::_exit(126);
        ::execve(options.program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    // While this process held the write end, the pipe would never come to its end, and WaitForExit
    // would use up its whole drain time.
    if (errorPipe[1] >= 0) ::close(errorPipe[1]);
    stderrPipe = errorPipe[0];
    // Drain reads until EAGAIN, so it would hang on a blocking descriptor.
    if (stderrPipe >= 0) ::fcntl(stderrPipe, F_SETFL, O_NONBLOCK);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    // libvterm takes rows before columns. It is set to UTF-8 for CP437 programs too, since
    // ReadOnce converts their output first.
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    // The callbacks keep the addresses of `master` and `properties`; the session never moves.
    vterm_output_set_callback(vt, OnTerminalOutput, &master);
    screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &ScreenCallbacks, &properties);
    // Without this libvterm keeps no second buffer and the switch to the alternate screen is not
    // carried out.
    vterm_screen_enable_altscreen(screen, 1);
    // The reset follows the callbacks, so the cursor properties it sets reach `properties` too.
    vterm_screen_reset(screen, 1);
    // G1 is made plain ASCII, so a shift out shows letters until the program designates the
    // line-drawing set itself. It has to follow the reset, which sets the character sets anew.
    if (options.asciiG1) vterm_input_write(vt, "\x1b)B", 3);
}

PtySession::~PtySession() {
    // No status means the child may still run: it is killed and then waited for, so that neither a
    // process nor a zombie outlives the session.
    if (!status && pid > 0) {
        ::kill(pid, SIGKILL);
        Reap(true);
    }
    if (master >= 0) ::close(master);
    if (stderrPipe >= 0) ::close(stderrPipe);
    if (vt != nullptr) vterm_free(vt);
}

void PtySession::Send(std::string_view bytes) {
    while (!bytes.empty() && master >= 0) {
        ssize_t count = ::write(master, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        // The pty's input is full, perhaps because the program is itself stuck writing. Pump takes
        // its output so that it can go on to read; if that finds the terminal closed, the loop
        // ends and the rest is dropped.
        if (count < 0 && errno == EAGAIN) {
            Pump(1ms);
            continue;
        }
        if (count <= 0) throw std::runtime_error(std::string("writing to the pty failed: ") + std::strerror(errno));
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

// The emulator encodes the key by the modes the program has set, such as application cursor keys,
// and OnTerminalOutput writes the result to the pty. Send, in contrast, passes its bytes as they
// are.
void PtySession::Type(Keystroke keystroke) {
    if (keystroke.key != VTERM_KEY_NONE) {
        vterm_keyboard_key(vt, static_cast<VTermKey>(keystroke.key), VTERM_MOD_NONE);
    } else {
        vterm_keyboard_unichar(vt, static_cast<std::uint32_t>(keystroke.character), VTERM_MOD_NONE);
    }
}

// Waits up to `wait` for output on either descriptor and takes all there is; true only when bytes
// arrived. A timeout, an interrupted wait and a bare end of a stream all give false. Descriptors
// of -1 need no special case, as ppoll ignores them.
bool PtySession::ReadOnce(microseconds wait) {
    std::array<pollfd, 2> waits{pollfd{master, POLLIN, 0}, pollfd{stderrPipe, POLLIN, 0}};
    // A wait of 2,500,000 microseconds becomes 2 seconds and 500,000,000 nanoseconds.
    const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000),
                           static_cast<long>(wait.count() % 1'000'000) * 1000};
    if (::ppoll(waits.data(), waits.size(), &timeout, nullptr) <= 0) return false;
    bool any = false;
    // Any event counts, not just POLLIN: a hang-up may be reported alone, and the read has to find
    // the end.
    if (waits[0].revents != 0) {
        std::string fresh;
        bool open = Drain(master, fresh);
        if (!fresh.empty()) {
            lastOutput = Clock::now();
            // The held bytes are already UTF-8, so only the fresh ones are converted, and the
            // unfinished tail is then held again for the next read.
            std::string shown = unfinishedSequence + (codePage437 ? Cp437AsUtf8(fresh) : fresh);
            std::size_t held = UnfinishedSequenceLength(shown);
            unfinishedSequence = shown.substr(shown.size() - held);
            vterm_input_write(vt, shown.data(), shown.size() - held);
            // The raw bytes are kept as the program wrote them, without the held ones, which were
            // added when they came.
            output += fresh;
            any = true;
        }
        // EIO: no process holds the terminal any more; stop polling it.
        if (!open) {
            // The modes can be asked for only while the descriptor is open; LineMode needs them
            // after the program's end.
            closedModes = ::tcgetattr(master, &closedModesValue) == 0;
            ::close(master);
            master = -1;
        }
    }
    if (waits[1].revents != 0) {
        std::size_t before = stderrText.size();
        if (!Drain(stderrPipe, stderrText)) {
            ::close(stderrPipe);
            stderrPipe = -1;
        }
        any = any || stderrText.size() != before;
    }
    return any;
}

// Lasts the whole of `wait`, even when output comes early. The first read does not wait, so a wait
// of 0 still takes what is ready.
void PtySession::Pump(std::chrono::milliseconds wait) {
    Clock::time_point deadline = Clock::now() + wait;
    ReadOnce(0us);
    for (;;) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left <= 0ms) return;
        if (master < 0 && stderrPipe < 0) {
            ::usleep(static_cast<useconds_t>(std::min<long>(left.count(), 10) * 1000));
        } else {
            ReadOnce(std::min<milliseconds>(left, 10ms));
        }
    }
}

// Columns and rows count from 1, libvterm's from 0 with the row first. A position off the screen
// gives a fresh Cell.
Cell PtySession::CellAt(int x, int y) const {
    Cell result;
    VTermScreenCell cell{};
    if (x < 1 || y < 1 || x > columns || y > rows) return result;
    if (vterm_screen_get_cell(screen, VTermPos{y - 1, x - 1}, &cell) == 0) return result;
    // 0 marks an empty cell and -1 the second half of a wide character; both leave the glyph of a
    // fresh Cell. Combining marks after the first code point are left out here, but Picture keeps
    // them.
    if (cell.chars[0] != 0 && cell.chars[0] != static_cast<std::uint32_t>(-1)) result.glyph = cell.chars[0];
    result.foreground = ColourOf(cell.fg, true);
    result.background = ColourOf(cell.bg, false);
    result.bold = cell.attrs.bold != 0;
    result.blink = cell.attrs.blink != 0;
    result.reverse = cell.attrs.reverse != 0;
    return result;
}

// Blanks at the end are cut and those at the start kept, so an expected row must not end in
// spaces.
std::string PtySession::RowText(int y) const {
    std::string text;
    for (int x = 1; x <= columns; ++x) text += Utf8(CellAt(x, y).glyph);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Looks at the screen as last read, without pumping, and row by row: text that wraps onto the next
// row is not found.
bool PtySession::ShowsText(std::string_view text) const {
    for (int y = 1; y <= rows; ++y)
        if (RowText(y).find(text) != std::string::npos) return true;
    return false;
}

ScreenPicture PtySession::Picture() const {
    ScreenPicture picture;
    picture.columns = columns;
    picture.rows = rows;
    picture.cells.reserve(static_cast<std::size_t>(columns * rows));
    for (int y = 1; y <= rows; ++y) {
        for (int x = 1; x <= columns; ++x) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{y - 1, x - 1}, &cell);
            // Cells go in row by row, so column x of row y is at (y - 1) * columns + x - 1: (5, 3)
            // on 80 columns is number 164.
            PictureCell& out = picture.cells.emplace_back();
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
    picture.cursorColumn = CursorX();
    picture.cursorRow = CursorY();
    picture.cursorVisible = properties.cursorVisible;
    picture.cursorBlink = properties.cursorBlink;
    picture.cursorShape = properties.cursorShape;
    return picture;
}

std::string PtySession::ScreenText() const {
    std::string text;
    for (int y = 1; y <= rows; ++y) text += std::to_string(y) + "|" + RowText(y) + "\n";
    return text;
}

Cell PtySession::Pen() const {
    Cell pen;
    // The pen belongs to the emulator's state, not to its screen, whose cells hold only the looks
    // of what was drawn.
    VTermState* state = vterm_obtain_state(vt);
    VTermValue value{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    pen.foreground = ColourOf(value.color, true);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    pen.background = ColourOf(value.color, false);
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
    pen.bold = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    pen.blink = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value);
    pen.reverse = value.boolean != 0;
    return pen;
}

int PtySession::CursorX() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &position);
    return position.col + 1;
}

int PtySession::CursorY() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &position);
    return position.row + 1;
}

bool PtySession::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    Clock::time_point end = Clock::now() + deadline;
    // Output already waiting is read before the first test, and the condition is tested before the
    // clock, so one that holds succeeds even with a deadline of 0.
    Pump();
    while (!condition()) {
        if (Clock::now() >= end) return false;
        Pump(5ms);
    }
    return true;
}

::testing::AssertionResult PtySession::WaitForText(int y, std::string_view text, std::chrono::milliseconds deadline) {
    if (WaitUntil([&] { return RowText(y).find(text) != std::string::npos; }, deadline))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << y << " did not show \"" << text << "\" within "
                                         << deadline.count() << " ms; the screen:\n"
                                         << ScreenText();
}

::testing::AssertionResult PtySession::WaitForRow(int y, std::string_view text, std::chrono::milliseconds deadline) {
    if (WaitUntil([&] { return RowText(y) == text; }, deadline)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << y << " did not read \"" << text << "\" within "
                                         << deadline.count() << " ms; it reads \"" << RowText(y)
                                         << "\"; the screen:\n"
                                         << ScreenText();
}

void PtySession::Reap(bool wait) {
    // A child may be waited for once only; afterwards its number can belong to another process.
    if (status || pid <= 0) return;
    int raw = 0;
    rusage resources{};
    pid_t done = ::wait4(pid, &raw, wait ? 0 : WNOHANG, &resources);
    // 0 means the child still runs and -1 that the wait failed; either way the status stays unset.
    if (done != pid) return;
    status = StatusFromWait(raw);
    auto micros = [](const timeval& time) { return microseconds(time.tv_sec * 1'000'000L + time.tv_usec); };
    usage.cpu = micros(resources.ru_utime) + micros(resources.ru_stime);
    // Linux gives ru_maxrss in KiB, so it needs no conversion.
    usage.peakResidentKiB = resources.ru_maxrss;
}

ChildUsage PtySession::Kill() {
    // For a program that has already ended the result is empty, not the usage recorded when it was
    // reaped.
    if (status || pid <= 0) return {};
    ::kill(pid, SIGKILL);
    Reap(true);
    return usage;
}

// True once the condition holds and no output has come for `quiet`. The deadline and the closed
// terminal are checked first, so either gives false even where the condition holds.
bool PtySession::WaitForSettled(const std::function<bool()>& condition, microseconds quiet, milliseconds deadline) {
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end = begin + deadline;
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= end || master < 0) return false;
        const auto left = std::chrono::duration_cast<microseconds>(end - now);
        if (condition()) {
            // Silence from before the call does not count. With a quiet of 50 ms and the last
            // output 30 ms ago, the next read waits at most 20 ms, and output in that time starts
            // the count again.
            const auto silent = std::chrono::duration_cast<microseconds>(now - std::max(lastOutput, begin));
            if (silent >= quiet) return true;
            ReadOnce(std::min(left, quiet - silent));
        } else {
            // The wait may take all the time left, since new output wakes it; a condition that
            // changes without output is not noticed sooner.
            ReadOnce(left);
        }
    }
}

bool PtySession::TypeAndAwaitAnswer(Keystroke keystroke, microseconds settle, milliseconds deadline) {
    Type(keystroke);
    // The deadline covers only the wait for the first output; after that, reading goes on until
    // `settle` passes without any.
    if (!ReadOnce(deadline)) return false;
    while (ReadOnce(settle)) {
    }
    return true;
}

long PtySession::ResidentHighWaterKiB() const {
    std::ifstream statusFile("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // In "VmHWM:    5120 kB" the name takes six characters; stol skips the blanks and stops at the
    // unit, giving 5120. Once the process has been reaped its file is gone and the result is 0.
    while (std::getline(statusFile, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// At the deadline a program that still runs is left running and nothing is returned. The last
// drain has its own limit of 500 ms, because a descendant may keep the terminal open after the
// program's end.
std::optional<ExitStatus> PtySession::WaitForExit(std::chrono::milliseconds deadline) {
    Clock::time_point end = Clock::now() + deadline;
    for (;;) {
        Reap(false);
        if (status) break;
        if (Clock::now() >= end) return std::nullopt;
        // Reading while waiting is needed: a program blocked on a full pty would never reach its
        // exit.
        Pump(5ms);
    }
    // What the program wrote before it ended is still in the pty.
    Clock::time_point drainEnd = Clock::now() + 500ms;
    while ((master >= 0 || stderrPipe >= 0) && Clock::now() < drainEnd) ReadOnce(20ms);
    return status;
}

void PtySession::Resize(int newColumns, int newRows) {
    // Output written for the old size is drawn at the old size first.
    Pump();
    columns = newColumns;
    rows = newRows;
    // The emulator changes before the program is told: TIOCSWINSZ raises SIGWINCH, and the redraw
    // that follows must meet the new size.
    vterm_set_size(vt, rows, columns);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (master >= 0) ::ioctl(master, TIOCSWINSZ, &size);
}

void PtySession::Signal(int signal) {
    // After the reaping the number may be another process's, so nothing is sent.
    if (!status && pid > 0) ::kill(pid, signal);
}

int PtySession::ForegroundProcessGroup() const { return master >= 0 ? ::tcgetpgrp(master) : -1; }

bool PtySession::LineMode() const {
    termios modes{};
    // On Linux the master reports the modes of the program's side. Once it is closed, the copy
    // ReadOnce saved stands in, and without one the answer is false.
    if (master >= 0 ? ::tcgetattr(master, &modes) != 0 : !closedModes) return false;
    if (master < 0) modes = closedModesValue;
    return (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

// Closing the master hangs up the program's terminal, and output not yet read is lost. With -1 in
// its place, Send, Resize and the reads pass it over.
void PtySession::CloseTerminal() {
    if (master >= 0) ::close(master);
    master = -1;
}

std::string PtySession::Stderr() {
    Pump();
    return stderrText;
}

DetachedResult RunWithoutTerminal(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment, std::chrono::milliseconds deadline) {
    std::vector<std::string> environmentTexts = BuildEnvironment(environment, {});
    std::vector<std::string> argumentTexts{program};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);

    std::array<int, 2> outPipe{-1, -1};
    std::array<int, 2> errPipe{-1, -1};
    if (::pipe2(outPipe.data(), O_CLOEXEC) != 0 || ::pipe2(errPipe.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is at its end from the first read, so a program that reads it does not wait.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session has no controlling terminal, so /dev/tty cannot be opened.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = -1;
    int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // posix_spawn returns the error number instead of setting errno. The write ends are closed by
    // now, so the pipes end when the child and its heirs let go of them.
    if (failed != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(failed));
    }

    DetachedResult result;
    std::array<pollfd, 2> waits{pollfd{outPipe[0], POLLIN, 0}, pollfd{errPipe[0], POLLIN, 0}};
    std::array<std::string*, 2> into{&result.out, &result.err};
    Clock::time_point end = Clock::now() + deadline;
    while ((waits[0].fd >= 0 || waits[1].fd >= 0) && Clock::now() < end) {
        // Waits of 20 ms let the loop look at the deadline even when the program is silent.
        if (::poll(waits.data(), waits.size(), 20) <= 0) continue;
        for (std::size_t i = 0; i < waits.size(); ++i) {
            if (waits[i].fd < 0 || waits[i].revents == 0) continue;
            std::array<char, 4096> buffer;
            // These pipes block, so each takes one read per round of poll; Drain, which reads
            // until EAGAIN, would hang here.
            ssize_t count = ::read(waits[i].fd, buffer.data(), buffer.size());
            if (count > 0) {
                into[i]->append(buffer.data(), static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                ::close(waits[i].fd);
                waits[i].fd = -1;
            }
        }
    }
    for (const pollfd& wait : waits)
        if (wait.fd >= 0) ::close(wait.fd);
    int raw = 0;
    // The program may close its outputs and run on, so its end is awaited separately, under the
    // same deadline. If it is killed there, the status shows signal 9 and no exit code.
    while (::waitpid(child, &raw, WNOHANG) == 0) {
        if (Clock::now() >= end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &raw, 0);
            break;
        }
        ::usleep(5000);
    }
    result.status = StatusFromWait(raw);
    return result;
}

char ProcessState(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold blanks and parentheses, so the last ")"
    // counts: "42 (a) b) S 1" gives S, two characters on. With no such process the text is empty
    // and the answer is '?'.
    std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

}  // namespace e2e
