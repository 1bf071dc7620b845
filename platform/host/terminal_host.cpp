#include "platform/host/terminal_host.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/door_file_watch.h"
#include "platform/dos/machine.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/run_time.h"
#include "platform/dos/text_buffer.h"
#include "platform/host/current_frame.h"
#include "platform/host/ending_signals.h"
#include "platform/host/terminal_session.h"
#include "platform/host/terminal_setup.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_line.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/row_window.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t ReadChunk = 256;
const std::vector<std::uint8_t> CtrlC{3};
// The platform's break, which no editor sees: F10 and Ctrl-\ (byte 28, which
// the decoder gives no code).
const std::vector<std::uint8_t> F10{0, ScanF10};
constexpr std::string_view CtrlBackslash = "\x1c";
constexpr std::string_view CtrlZ = "\x1a";

// The profile as it is, with lastCellScrolls off and on.
std::array<TerminalProfile, 2> FinalProfiles(const TerminalProfile& profile) {
    std::array<TerminalProfile, 2> profiles{profile, profile};
    profiles[0].lastCellScrolls = false;
    profiles[1].lastCellScrolls = true;
    return profiles;
}

// The stack the start-up reached below the wait for keys goes back to the
// system: libtinfo reads the terminal's entry through buffers some 110 KiB
// deep. The pages below the stack pointer hold nothing any caller needs;
// given back, they cost nothing until a deeper call touches them again (zero
// pages then). The pages just under this frame stay, for the wait's own calls.
// Below the stack's mapping nothing else is mapped for far more than the
// reach, and madvise passes over what is not mapped (saying ENOMEM).
constexpr std::uintptr_t KeptStackBytes = 16 * 1024;
constexpr std::size_t DeepStackReach = 256 * 1024;

[[gnu::noinline]] void GiveBackDeepStack() {
    volatile char here = 0;
    const auto page = static_cast<std::uintptr_t>(::getpagesize());
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(&here) - KeptStackBytes) & ~(page - 1);
    [[maybe_unused]] int ignored =
        ::madvise(reinterpret_cast<void*>(end - DeepStackReach), DeepStackReach, MADV_DONTNEED);
}

// The start-up's memory goes back once its first screen has stood this long:
// the zapped pages cost some 20 microseconds, which on a host with one CPU
// would run before the terminal, or the ssh that carries it, sends the frame on.
constexpr milliseconds GiveBackAfter{5};

bool IsQuitKey(const KeyPress& press) { return press.codes == F10 || press.bytes == CtrlBackslash; }

// Ctrl-Z suspends as in any Unix program where a shell will resume it (the
// stop's own path: terminal given back, the screen redrawn on fg); elsewhere
// it stays the key code 26, which no field takes.
bool SuspendedBy(const KeyPress& press) {
    if (press.bytes != CtrlZ || !ShellResumesAStop()) return false;
    ::raise(SIGTSTP);
    return true;
}

class TerminalHost final : public Machine {
public:
    explicit TerminalHost(TerminalSetup terminal)
        : setup(std::move(terminal)) {
        // Leaving the alternate screen restores the character sets saved on
        // entering it, from before enacs; without one the screen is cleared.
        endingLead = setup.hasFullScreen ? setup.enableLineDrawing
                                         : setup.resetAttributes + setup.clearScreen + setup.enableLineDrawing;
        decoder.utf8 = setup.profile.charset == Charset::Utf8;
        decoder.cp437 = setup.profile.charset == Charset::Cp437;
        decoder.delIsDelete = setup.pcAnsiKeys;
        for (KeySequence& key : setup.keys) AddKeySequence(decoder, std::move(key.bytes), std::move(key.codes));
        Measure();
    }

    void Present() override {
        HandleTerminalEvents();
        // Nothing drawn since the last frame (a key's second code, a wait
        // again): the renderer would send nothing and the last screen stands.
        if (fits && state.known && IsCurrentFrame(StagedEndingFrame()) && state.lineBelow == lineBelow) return;
        // Rendered against the staged copy before it takes this frame: while the
        // state is known, the copy is what the terminal shows, since every frame
        // rendered is staged. With state.known false (start, resize, continue)
        // the renderer clears the whole terminal first, notice and shell output
        // included.
        const FrameView frame = CurrentFrameView();
        std::string bytes;
        if (fits)
            bytes = RenderFrame(frame, StagedEndingFrame(), setup.profile, state, ChooseRowWindow(frame, size.rows),
                                lineBelow);
        StageLastScreen();
        if (!fits) {
            ShowSizeNotice();
            return;
        }
        Send(bytes);
    }

    std::uint8_t ReadKeyCode() override {
        Present();
        // Nothing is handed on while the size notice stands: no key may edit a
        // screen that nobody sees.
        for (;;) {
            if (!fits || presses.empty()) {
                WaitForKeys();
                continue;
            }
            // Keys typed before it still count, in order; its own codes reach no editor.
            if (codesTaken == 0 && IsQuitKey(presses.front())) Quit();
            if (codesTaken == 0 && SuspendedBy(presses.front())) codesTaken = presses.front().codes.size();
            if (presses.front().codes.size() > codesTaken) break;
            presses.pop_front();
            codesTaken = 0;
        }
        return presses.front().codes[codesTaken++];
    }

    KeyPress ReadKeyPress() override {
        Present();
        while (!fits || presses.empty()) WaitForKeys();
        KeyPress press = std::move(presses.front());
        presses.pop_front();
        press.codes.erase(press.codes.begin(), press.codes.begin() + static_cast<std::ptrdiff_t>(codesTaken));
        codesTaken = 0;
        return press;
    }

    std::string Describe() override { return setup.description; }

    void ShowKeyLine(std::span<const std::string_view> keys) override {
        keyLine = KeyLineText(keys, setup.profile.charset);
        FitLineBelow();
    }

    void Delay(milliseconds duration) override {
        Present();
        Clock::time_point deadline = Clock::now() + duration;
        for (;;) {
            auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
            if (left <= milliseconds::zero()) return;
            pollfd events{TerminalEventDescriptor(), POLLIN, 0};
            if (::poll(&events, 1, static_cast<int>(left.count())) > 0) {
                eventsWoken = true;
                Present();
            }
        }
    }

    void WaitQuitable(milliseconds duration) override {
        Present();
        for (const KeyPress& press : presses)
            if (IsQuitKey(press)) Quit();
        presses.clear();
        codesTaken = 0;
        Clock::time_point deadline = Clock::now() + duration;
        for (;;) {
            auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
            if (left <= milliseconds::zero()) return;
            std::array<pollfd, 2> waits{pollfd{TerminalEventDescriptor(), POLLIN, 0}, pollfd{setup.input, POLLIN, 0}};
            if (::poll(waits.data(), waits.size(), static_cast<int>(left.count())) <= 0) continue;
            if (waits[0].revents != 0) {
                eventsWoken = true;
                Present();
            }
            if ((waits[1].revents & POLLNVAL) != 0) EndForLostTerminal();
            if ((waits[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            std::vector<KeyPress> decoded;
            ReadTerminalBytes(decoded);
            for (const KeyPress& press : decoded)
                if (IsQuitKey(press)) Quit();
        }
    }

    // The terminal's own bell; nothing of it lands in the text screen.
    void Bell() override { Send("\a"); }

    LocalDateTime Now() override { return SystemDateTime(); }

    void End(int exitCode, const std::string& report) override {
        HoldStopAndResizeSignals();
        ending = true;
        Present();
        ReleaseTerminal();
        ShowEndingScreen();
        if (!report.empty()) {
            std::string line = report + "\n";
            [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
        }
        EndProcess(exitCode);
    }

private:
    // The break: the end of every other way out, with nothing saved.
    [[noreturn]] void Quit() { StopByQuitKey(QuitExitCode, QuitReport()); }

    void Send(std::string_view bytes) {
        if (bytes.empty()) return;
        if (!WriteToTerminal(bytes) && !ending) EndForLostTerminal();
    }

    // What an end shows on the normal screen, ready for an ending signal too:
    // the screen as it stands. Without an alternate screen the last frame is
    // still there: it is printed again from the top rather than below itself.
    void StageLastScreen() { StageEndingScreen(endingLead, CurrentFrameView(), finalProfiles[finalRowsRunOn ? 1 : 0]); }

    void Measure() {
        size = MeasureTerminal().value_or(setup.fallbackSize);
        fits = size.columns >= ScreenColumns && size.rows >= MinimumWindowRows;
        // A terminal that wraps at once does so after column 80 only when it
        // is 80 columns wide; a wider one needs the line breaks.
        finalRowsRunOn = setup.profile.lastCellScrolls && size.columns == ScreenColumns;
        noticeShown = false;
        state = TerminalLook{};
        FitLineBelow();
    }

    // The key line goes on row 26 where the terminal has one; the DOS screen
    // keeps its 25 rows whole at 25 rows and fewer.
    void FitLineBelow() { lineBelow = size.rows > ScreenRows ? keyLine : std::string(); }

    // Taken when a wake-up was seen or an event is marked; else nothing is
    // there, and a key costs no reads of the event descriptor.
    void HandleTerminalEvents() {
        if (!eventsWoken && !TerminalEventsPending()) return;
        eventsWoken = false;
        TerminalEvents events = TakeTerminalEvents();
        if (events.continued) TakeTerminal();
        if (events.continued || events.resized) Measure();
    }

    // Held while the terminal is too small; keys go on being read, and are
    // dropped. Two lines, each cut to the terminal's width.
    void ShowSizeNotice() {
        if (noticeShown) return;
        const auto width = static_cast<std::size_t>(size.columns);
        std::string needs = "needs 80x" + std::to_string(MinimumWindowRows) + " or more, this terminal is " +
                            std::to_string(size.columns) + "x" + std::to_string(size.rows);
        std::string keys = "F10 or Ctrl-\\ quits without saving";
        needs.resize(std::min(needs.size(), width));
        keys.resize(std::min(keys.size(), width));
        std::string notice = setup.resetAttributes + setup.clearScreen + needs;
        if (size.rows >= 2) notice += "\x1b[2H" + keys;
        Send(notice);
        noticeShown = true;
        state = TerminalLook{};
    }

    // The wait between keys also watches the door file a screen shows
    // (door_file_watch.h; a descriptor of -1 is no wait), set up once its
    // first frame is out.
    void WaitForKeys() {
        ArmDoorFileWatch();
        if (!giveBackDue) giveBackDue = Clock::now() + GiveBackAfter;
        if (Clock::now() >= *giveBackDue) GiveBackStartUpMemory();
        std::array<pollfd, 3> waits{pollfd{TerminalEventDescriptor(), POLLIN, 0}, pollfd{setup.input, POLLIN, 0},
                                    pollfd{DoorFileWatchDescriptor(), POLLIN, 0}};
        std::optional<Clock::time_point> wake;
        if (DecoderWaiting(decoder)) wake = lastByte + setup.escapeDelay;
        if (fileLookDue && (!wake || *fileLookDue < *wake)) wake = fileLookDue;
        if (!startUpMemoryGivenBack && (!wake || *giveBackDue < *wake)) wake = giveBackDue;
        int timeout = -1;
        if (wake) {
            auto left = std::chrono::ceil<milliseconds>(*wake - Clock::now());
            timeout = static_cast<int>(std::max(left, milliseconds::zero()).count());
        }
        int ready = ::poll(waits.data(), waits.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) return;
            EndForLostTerminal();
        }
        std::vector<KeyPress> decoded;
        if (ready == 0 && DecoderWaiting(decoder) && Clock::now() >= lastByte + setup.escapeDelay) {
            DecodeKeyPressTimeout(decoder, decoded);
        } else if (ready > 0) {
            if (waits[0].revents != 0) {
                eventsWoken = true;
                Present();
            }
            if ((waits[1].revents & POLLNVAL) != 0) EndForLostTerminal();
            if ((waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadTerminalBytes(decoded);
            if (waits[2].revents != 0 && TakeDoorFileEvents() && !fileLookDue) fileLookDue = Clock::now();
        }
        if (decoded.empty() && fits) LookAtDoorFileWhenDue();
        if (fits) {
            for (KeyPress& press : decoded) presses.push_back(std::move(press));
            return;
        }
        // Keys typed while the notice stands are dropped, not kept for later.
        // The quit keys leave; Ctrl-C ends the program as SIGINT does.
        for (const KeyPress& press : decoded) {
            if (IsQuitKey(press)) Quit();
            if (press.codes == CtrlC) ::raise(SIGINT);
            SuspendedBy(press);
        }
    }

    // Once, GiveBackAfter after the first screen began to wait for keys: what
    // the start-up left free at the top of the heap (the first frame's bytes
    // among it) and the stack it reached go back to the system, where they
    // would stay the run's dirty memory to the end. One brk and one madvise.
    void GiveBackStartUpMemory() {
        if (startUpMemoryGivenBack) return;
        startUpMemoryGivenBack = true;
        ::malloc_trim(0);
        GiveBackDeepStack();
    }

    // Between keys only, so no key is read against a screen it did not see.
    void LookAtDoorFileWhenDue() {
        if (!fileLookDue || !presses.empty() || Clock::now() < *fileLookDue) return;
        fileLookDue.reset();
        if (LookAtDoorFile() == FileLook::Later) fileLookDue = Clock::now() + FileLookRetry;
        Present();
    }

    void ReadTerminalBytes(std::vector<KeyPress>& decoded) {
        std::array<std::uint8_t, ReadChunk> bytes;
        ssize_t count = ::read(setup.input, bytes.data(), bytes.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // End of file or EIO: the terminal is gone, and waiting on it would spin.
        if (count <= 0) EndForLostTerminal();
        for (ssize_t i = 0; i < count; ++i) DecodeKeyPress(decoder, bytes[static_cast<std::size_t>(i)], decoded);
        lastByte = Clock::now();
    }

    TerminalSetup setup;
    std::string endingLead;  // what goes before the last screen's rows
    TerminalLook state;
    // The last screen's profiles, rows broken by CR LF and run on, never
    // changed once made: a signal handler renders with them.
    const std::array<TerminalProfile, 2> finalProfiles = FinalProfiles(setup.profile);
    bool finalRowsRunOn = false;  // for the terminal's width
    KeyDecoderState decoder;
    bool eventsWoken = false;  // the event descriptor was readable: drain it
    std::optional<Clock::time_point> fileLookDue;  // when to look at the watched door file
    std::optional<Clock::time_point> giveBackDue;  // when the start-up's memory goes back
    std::deque<KeyPress> presses;
    std::size_t codesTaken = 0;  // codes of the first press already read
    Clock::time_point lastByte = Clock::now();
    TerminalSize size;
    std::string keyLine;    // the screen's keys, for a terminal taller than the screen
    std::string lineBelow;  // what goes below the screen at this size
    bool fits = true;
    bool startUpMemoryGivenBack = false;
    bool noticeShown = false;
    bool ending = false;
};

}  // namespace

void StartTerminalHost(TerminalSetup setup) {
    TakeTerminal();
    // Lives until the process ends.
    static TerminalHost host(std::move(setup));
    InstallMachine(host);
}

}  // namespace platform
