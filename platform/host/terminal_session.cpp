#include "platform/host/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>

#include "platform/files/file_save.h"
#include "platform/host/ending_signals.h"

namespace platform {
namespace {

// What an end shows: rendered only then, so a frame costs a copy of its cells.
struct EndingScreen {
    std::string_view lead;
    Frame frame;
    const TerminalProfile* profile = nullptr;
};

// The session's one state record. Everything a signal handler reads is plain
// data set up before the handlers are installed, or a flag a handler may set.
struct TerminalSessionState {
    int inputFd = -1;
    int outputFd = -1;
    termios savedModes{};
    termios rawModes{};
    std::array<char, 1024> leaveBytes{};
    std::size_t leaveLength = 0;
    std::string enterBytes;
    bool stopShowsLastScreen = false;  // set before the handlers are installed
    volatile sig_atomic_t terminalTaken = 0;
    volatile sig_atomic_t resizePending = 0;
    volatile sig_atomic_t continuePending = 0;
    // A frame is being written; a stop that comes meanwhile waits for its end
    // (stopWaiting), so the terminal is never given back in the middle of a frame.
    volatile sig_atomic_t frameWriting = 0;
    volatile sig_atomic_t stopWaiting = 0;
    std::array<int, 2> eventPipe{-1, -1};
    // One copy of the last frame (once one is staged). While it is refilled
    // (restaging), a handler renders the frame being staged where it stands
    // (the DOS screen, which nothing changes meanwhile), with its lead and
    // profile.
    EndingScreen endingScreen{};
    volatile sig_atomic_t endingScreenStaged = 0;
    volatile sig_atomic_t restaging = 0;
    std::string_view restagingLead;
    const TextScreen* restagingCells = nullptr;
    int restagingCursorX = 1;
    int restagingCursorY = 1;
    CursorLook restagingCursor = CursorLook::Normal;
    const TerminalProfile* restagingProfile = nullptr;
    std::atomic<bool> endingScreenShown{false};
};

// Set up at compile time: nothing of it is written before the session begins.
// No layer's reset touches it: the terminal is the process's, its handlers read it.
// Not marked constinit: clang with this libstdc++ rejects that for a record
// holding a std::string, whose constant initialisation GCC does without it.
TerminalSessionState session;

// The rooms only a crash or an end uses, mapped once as the session begins
// and untouched, so costing no memory, until then: the stack of a crash
// handler when the stack itself has overflowed, and where the last screen is
// rendered at an end (a lead and 25 rows of 80 cells, each with a colour and a
// charset switch). As static arrays they stood between the records a run
// writes, which then took pages of their own.
constexpr std::size_t AlternateStackSize = 64 * 1024;
constexpr std::size_t EndingBytesSize = 1024 + ScreenRows * ScreenColumns * 64;
std::span<char> alternateStack;
std::span<char> endingBytes;

// Held back while the terminal is taken and at the program's own end.
constexpr auto FrameSignals = std::to_array({SIGTSTP, SIGCONT, SIGWINCH});

// CAN first: it cancels an escape sequence that a signal may have cut off.
constexpr std::string_view CancelSequence = "\x18";

void WriteWhatCan(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}

void WakeEventLoop() {
    char wake = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] ssize_t ignored = ::write(session.eventPipe[1], &wake, 1);
}

void WriteEndingScreen(std::string_view lead, FrameView frame, const TerminalProfile& profile) {
    const std::size_t leadSize = std::min(lead.size(), endingBytes.size());
    std::copy_n(lead.data(), leadSize, endingBytes.data());
    const std::size_t rows = RenderFinalScreenInto(endingBytes.subspan(leadSize), frame, profile);
    WriteWhatCan(session.outputFd, endingBytes.data(), leadSize + rows);
}

void WriteEndingScreen() {
    if (session.restaging != 0) {
        const FrameView frame(*session.restagingCells, session.restagingCursorX, session.restagingCursorY,
                              session.restagingCursor);
        WriteEndingScreen(session.restagingLead, frame, *session.restagingProfile);
    } else if (session.endingScreenStaged != 0) {
        const EndingScreen& screen = session.endingScreen;
        WriteEndingScreen(screen.lead, screen.frame, *screen.profile);
    }
}

void OnEndingSignal(int signal) {
    ReleaseTerminal();
    ShowEndingScreen();
    EndProcess(128 + signal);
}

void OnWriteSignal(int signal, siginfo_t* info, void*) {
    if (!RaisedByOwnWrite(info)) OnEndingSignal(signal);
}

void OnCrashSignal(int signal) {
    ReleaseTerminal();
    CleanUpForTheEnd();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    // Blocked until the handler returns, then the default action (a core dump).
    ::raise(signal);
}

void OnStopSignal(int) {
    if (session.frameWriting != 0) {
        session.stopWaiting = 1;
        return;
    }
    int savedErrno = errno;
    ReleaseTerminal();
    if (session.stopShowsLastScreen) WriteEndingScreen();
    struct sigaction stop {};
    struct sigaction ours {};
    stop.sa_handler = SIG_DFL;
    ::sigaction(SIGTSTP, &stop, &ours);
    sigset_t stopOnly;
    sigset_t before;
    ::sigemptyset(&stopOnly);
    ::sigaddset(&stopOnly, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stopOnly, &before);
    ::raise(SIGTSTP);  // the process stops here until SIGCONT
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
    session.continuePending = 1;
    WakeEventLoop();
    errno = savedErrno;
}

void OnContinueSignal(int) {
    int savedErrno = errno;
    session.continuePending = 1;
    WakeEventLoop();
    errno = savedErrno;
}

void OnResizeSignal(int) {
    int savedErrno = errno;
    session.resizePending = 1;
    WakeEventLoop();
    errno = savedErrno;
}

// The ending signals and the stop: none of them may cut into another's handler
// or into the release of the terminal.
sigset_t EndingSignalSet() {
    sigset_t set;
    ::sigemptyset(&set);
    ForEachEndingSignal([&set](int signal) { ::sigaddset(&set, signal); });
    for (int signal : WriteSignals) ::sigaddset(&set, signal);
    ::sigaddset(&set, SIGTSTP);
    return set;
}

void Install(int signal, void (*handler)(int), int flags, const sigset_t& blocked) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = blocked;
    ::sigaction(signal, &action, nullptr);
}

void InstallSignalHandlers() {
    stack_t stack{};
    stack.ss_sp = alternateStack.data();
    stack.ss_size = alternateStack.size();
    ::sigaltstack(&stack, nullptr);
    // Built once for the dozens of handlers.
    const sigset_t blocked = EndingSignalSet();
    ForEachEndingSignal([&blocked](int signal) { Install(signal, OnEndingSignal, 0, blocked); });
    for (int signal : CrashSignals) Install(signal, OnCrashSignal, SA_ONSTACK, blocked);
    for (int signal : WriteSignals) {
        struct sigaction action {};
        action.sa_sigaction = OnWriteSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        action.sa_mask = blocked;
        ::sigaction(signal, &action, nullptr);
    }
    Install(SIGTSTP, OnStopSignal, SA_RESTART, blocked);
    Install(SIGCONT, OnContinueSignal, SA_RESTART, blocked);
    Install(SIGWINCH, OnResizeSignal, SA_RESTART, blocked);
    InstallSignalHold({HoldEverySignal, ReleaseEverySignal});
}

sigset_t FrameSignalSet() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int signal : FrameSignals) ::sigaddset(&set, signal);
    return set;
}


bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace

bool OpenTerminalDevice(TerminalDevice& device) {
    device = TerminalDevice{};
    if (IsTerminal(STDIN_FILENO) && IsTerminal(STDOUT_FILENO)) {
        device.input = STDIN_FILENO;
        device.output = STDOUT_FILENO;
        return true;
    }
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!IsTerminal(fd)) {
        ::close(fd);
        return false;
    }
    device.input = device.output = device.opened = fd;
    return true;
}

void CloseTerminalDevice(TerminalDevice& device) {
    if (device.opened >= 0) ::close(device.opened);
    device = TerminalDevice{};
}

bool BeginTerminalSession(const TerminalDevice& device, const TerminalModeStrings& modes, std::string& error) {
    std::string leave = std::string(CancelSequence) + modes.leave;
    if (leave.size() > session.leaveBytes.size()) {
        error = "the terminal's reset strings are too long";
        return false;
    }
    if (::tcgetattr(device.input, &session.savedModes) != 0) {
        error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(session.eventPipe.data(), O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot set up the terminal session: ") + std::strerror(errno);
        return false;
    }
    void* rooms = ::mmap(nullptr, AlternateStackSize + EndingBytesSize, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (rooms == MAP_FAILED) {
        error = std::string("cannot set up the terminal session: ") + std::strerror(errno);
        return false;
    }
    alternateStack = std::span(static_cast<char*>(rooms), AlternateStackSize);
    endingBytes = std::span(static_cast<char*>(rooms) + AlternateStackSize, EndingBytesSize);
    session.inputFd = device.input;
    session.outputFd = device.output;
    std::memcpy(session.leaveBytes.data(), leave.data(), leave.size());
    session.leaveLength = leave.size();
    session.enterBytes = modes.enter;
    session.stopShowsLastScreen = modes.stopShowsLastScreen;

    termios& raw = session.rawModes;
    raw = session.savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // No ISIG: Ctrl-C, Ctrl-Z and Ctrl-\ reach the program as key codes.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    InstallSignalHandlers();
    return true;
}

void TakeTerminal() {
    sigset_t held = FrameSignalSet();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    // Marked first: an ending signal from here on puts the saved modes back.
    session.terminalTaken = 1;
    ::tcsetattr(session.inputFd, TCSANOW, &session.rawModes);
    WriteWhatCan(session.outputFd, session.enterBytes.data(), session.enterBytes.size());
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void ReleaseTerminal() {
    // Held across the release: an ending signal that came in the middle would
    // find the terminal marked released while still raw.
    sigset_t held = EndingSignalSet();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);
    if (session.terminalTaken != 0) {
        WriteWhatCan(session.outputFd, session.leaveBytes.data(), session.leaveLength);
        // Keys typed for the program and not read yet go with it, not to the shell.
        ::tcflush(session.inputFd, TCIFLUSH);
        ::tcsetattr(session.inputFd, TCSANOW, &session.savedModes);
        session.terminalTaken = 0;
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void StageEndingScreen(std::string_view lead, FrameView frame, const TerminalProfile& profile) {
    session.restagingLead = lead;
    session.restagingCells = &frame.cells;
    session.restagingCursorX = frame.cursorX;
    session.restagingCursorY = frame.cursorY;
    session.restagingCursor = frame.cursor;
    session.restagingProfile = &profile;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    session.restaging = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    EndingScreen& screen = session.endingScreen;
    screen.lead = lead;
    screen.profile = &profile;
    // Field by field: a whole Frame would be built on the stack first.
    screen.frame.cells = frame.cells;
    screen.frame.cursorX = frame.cursorX;
    screen.frame.cursorY = frame.cursorY;
    screen.frame.cursor = frame.cursor;
    session.endingScreenStaged = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    session.restaging = 0;
}

const Frame& StagedEndingFrame() { return session.endingScreen.frame; }

void ShowEndingScreen() {
    if (session.endingScreenShown.exchange(true)) return;
    WriteEndingScreen();
}

bool WriteToTerminal(std::string_view bytes) {
    // A flag rather than a signal mask: two system calls fewer on every key.
    // Resizes and continues only mark their event and wake the key wait, which
    // cannot cut into the frame.
    session.frameWriting = 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    bool written = true;
    while (!bytes.empty()) {
        ssize_t count = ::write(session.outputFd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{session.outputFd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        if (count <= 0) {
            written = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    std::atomic_signal_fence(std::memory_order_seq_cst);
    session.frameWriting = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // A stop that came after this point has stopped the program already.
    if (session.stopWaiting != 0) {
        session.stopWaiting = 0;
        ::raise(SIGTSTP);
    }
    return written;
}

std::optional<TerminalSize> MeasureTerminal() {
    winsize size{};
    if (::ioctl(session.outputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return std::nullopt;
    return TerminalSize{size.ws_col, size.ws_row};
}

int TerminalEventDescriptor() { return session.eventPipe[0]; }

bool TerminalEventsPending() { return session.resizePending != 0 || session.continuePending != 0; }

TerminalEvents TakeTerminalEvents() {
    std::array<char, 64> drained;
    while (::read(session.eventPipe[0], drained.data(), drained.size()) > 0) {
    }
    TerminalEvents events;
    events.resized = session.resizePending != 0;
    events.continued = session.continuePending != 0;
    session.resizePending = 0;
    session.continuePending = 0;
    return events;
}

bool ShellResumesAStop() {
    const pid_t group = ::getpgrp();
    return ::tcgetpgrp(session.inputFd) == group && ::getpgid(::getppid()) != group && ::getsid(0) != ::getpid();
}

void HoldStopAndResizeSignals() {
    sigset_t held = FrameSignalSet();
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
}

void EndForLostTerminal() {
    HoldStopAndResizeSignals();
    ReleaseTerminal();
    EndProcess(LostTerminalExitCode);
}

}  // namespace platform
