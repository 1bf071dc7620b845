#include "platform/host/terminal_host.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/host.h"
#include "platform/dos/run_time.h"
#include "platform/dos/text_buffer.h"
#include "platform/files/message_quote.h"
#include "platform/host/current_frame.h"
#include "platform/host/ending_signals.h"
#include "platform/host/terminal_capabilities.h"
#include "platform/host/terminal_session.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/row_window.h"
#include "platform/terminal/terminal_choice.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds DefaultEscapeDelay{50};
constexpr std::size_t ReadChunk = 256;
const std::vector<std::uint8_t> CtrlC{3};
// The platform's break, which no editor sees: F10 and Ctrl-\ (byte 28, which
// the decoder gives no code).
const std::vector<std::uint8_t> F10{0, 68};
constexpr std::string_view CtrlBackslash = "\x1c";
constexpr std::string_view QuitReport = "lastuser-setup: left with the quit key (F10 or Ctrl-\\): nothing was saved";

bool IsQuitKey(const KeyPress& press) { return press.codes == F10 || press.bytes == CtrlBackslash; }

// What the host needs besides the session: the terminal's picture and strings.
struct TerminalSetup {
    TerminalProfile profile;
    std::vector<KeySequence> keys;
    bool pcAnsiKeys = false;  // DEL is Delete
    std::string description;
    std::string resetAttributes;
    std::string clearScreen;
    std::string enableLineDrawing;  // enacs, again where a restore may undo it
    bool hasFullScreen = false;
    TerminalSize fallbackSize{ScreenColumns, ScreenRows};
    int input = -1;
};

// ncurses reads ESCDELAY in milliseconds; so do we.
milliseconds EscapeDelayFromEnvironment() {
    std::string text = GetEnv("ESCDELAY");
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 10000)
        return DefaultEscapeDelay;
    return milliseconds(value);
}

// The charset of the user's locale; the process's own locale is left as it was.
// A locale this system lacks is taken by its name.
std::string LocaleCharset() {
    const char* current = ::setlocale(LC_CTYPE, nullptr);
    std::string previous = current == nullptr ? "C" : current;
    std::string charset;
    if (::setlocale(LC_CTYPE, "") != nullptr) {
        charset = ::nl_langinfo(CODESET);
    } else {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            std::string name = GetEnv(variable);
            if (name.empty()) continue;
            charset = CharsetOfLocaleName(name);
            break;
        }
    }
    ::setlocale(LC_CTYPE, previous.c_str());
    return charset;
}

class TerminalHost final : public Host {
public:
    explicit TerminalHost(TerminalSetup terminal)
        : setup(std::move(terminal)), escapeDelay(EscapeDelayFromEnvironment()) {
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
        if (fits && state.known && IsCurrentFrame(state.shown)) return;
        const Frame frame = CurrentFrame();
        StageLastScreen(frame);
        if (!fits) {
            ShowSizeNotice();
            return;
        }
        // With state.known false (start, resize, continue) the renderer clears
        // the whole terminal first, notice and shell output included.
        Send(RenderFrame(frame, setup.profile, state, ChooseRowWindow(frame, size.rows)));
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
    [[noreturn]] void Quit() { StopWithReport(QuitExitCode, QuitReport); }

    void Send(std::string_view bytes) {
        if (bytes.empty()) return;
        if (!WriteToTerminal(bytes) && !ending) EndForLostTerminal();
    }

    // What an end shows on the normal screen, ready for an ending signal too.
    // Without an alternate screen the last frame is still there: it is printed
    // again from the top rather than below itself.
    void StageLastScreen(const Frame& frame) {
        if (!UpdateFinalScreen(lastScreen, frame, finalProfile)) return;
        StageEndingScreen(endingLead, lastScreen.bytes);
    }

    void Measure() {
        size = MeasureTerminal().value_or(setup.fallbackSize);
        fits = size.columns >= ScreenColumns && size.rows >= MinimumWindowRows;
        // A terminal that wraps at once does so after column 80 only when it
        // is 80 columns wide; a wider one needs the line breaks.
        finalProfile.lastCellScrolls = setup.profile.lastCellScrolls && size.columns == ScreenColumns;
        noticeShown = false;
        state = TerminalState{};
    }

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
        state = TerminalState{};
    }

    void WaitForKeys() {
        std::array<pollfd, 2> waits{pollfd{TerminalEventDescriptor(), POLLIN, 0}, pollfd{setup.input, POLLIN, 0}};
        int timeout = -1;
        if (DecoderWaiting(decoder)) {
            auto left = std::chrono::ceil<milliseconds>(lastByte + escapeDelay - Clock::now());
            timeout = static_cast<int>(std::max(left, milliseconds::zero()).count());
        }
        int ready = ::poll(waits.data(), waits.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) return;
            EndForLostTerminal();
        }
        std::vector<KeyPress> decoded;
        if (ready == 0) {
            DecodeKeyPressTimeout(decoder, decoded);
        } else {
            if (waits[0].revents != 0) {
                eventsWoken = true;
                Present();
            }
            if ((waits[1].revents & POLLNVAL) != 0) EndForLostTerminal();
            if ((waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadTerminalBytes(decoded);
        }
        if (fits) {
            for (KeyPress& press : decoded) presses.push_back(std::move(press));
            return;
        }
        // Keys typed while the notice stands are dropped, not kept for later.
        // The quit keys leave; Ctrl-C ends the program as SIGINT does.
        for (const KeyPress& press : decoded) {
            if (IsQuitKey(press)) Quit();
            if (press.codes == CtrlC) ::raise(SIGINT);
        }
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
    milliseconds escapeDelay;
    TerminalState state;
    TerminalProfile finalProfile = setup.profile;  // the last screen's, for the terminal's width
    FinalScreen lastScreen;
    KeyDecoderState decoder;
    bool eventsWoken = false;  // the event descriptor was readable: drain it
    std::deque<KeyPress> presses;
    std::size_t codesTaken = 0;  // codes of the first press already read
    Clock::time_point lastByte = Clock::now();
    TerminalSize size;
    bool fits = true;
    bool noticeShown = false;
    bool ending = false;
};

std::string CheckedTerminalType(std::string& error) {
    std::string term = GetEnv("TERM");
    if (term.empty()) error = "TERM is not set: cannot tell what terminal this is";
    return term;
}

// The terminfo entry of a terminal that can position the cursor, or the
// built-in profile for a PC ANSI type terminfo does not know; false with a
// message otherwise, and nothing stays loaded.
bool LoadUsableTerminfo(const std::string& term, int fd, TerminalCapabilities& capabilities,
                        std::vector<KeySequence>& keys, bool& hasTerminfo, std::string& error) {
    hasTerminfo = LoadTerminfo(term, fd, error);
    if (!hasTerminfo) {
        if (!IsPcAnsiTerminal(term, false, "")) return false;
        capabilities = AnsiBbsCapabilities();
        return true;
    }
    capabilities = ReadTerminalCapabilities();
    keys = TerminfoKeySequences();
    if (!capabilities.cursorAddress.empty()) return true;
    error = "terminal type " + Quoted(term) + " cannot position the cursor";
    UnloadTerminfo();
    return false;
}

TerminalModeStrings ModeStrings(const TerminalCapabilities& capabilities, const TerminalProfile& profile) {
    TerminalModeStrings modes;
    // enacs after smcup: entering the alternate screen may reset the character sets.
    modes.enter = capabilities.enterFullScreen + capabilities.enableLineDrawing + capabilities.enterKeypad;
    modes.leave = capabilities.resetAttributes + profile.storedShapeOff + profile.cursorNormal +
                  capabilities.exitKeypad + capabilities.exitFullScreen;
    modes.stopShowsLastScreen = capabilities.enterFullScreen.empty();
    return modes;
}

// The command line's value, else the variable's; false with a message when the
// variable holds no known value.
template <typename Value>
bool ChosenValue(const std::string& given, const char* variable, std::optional<Value> (*named)(std::string_view),
                 const std::string& values, std::optional<Value>& chosen, std::string& error) {
    std::string text = given.empty() ? GetEnv(variable) : given;
    if (text.empty()) return true;
    chosen = named(text);
    if (chosen) return true;
    error = std::string(variable) + ": invalid value " + Quoted(text) + ": one of " + values;
    return false;
}

std::string Description(const std::string& term, bool hasTerminfo, const TerminalOutput& output) {
    return "TERM=" + term + (hasTerminfo ? "" : " (built-in ANSI-BBS profile)") + ", charset " +
           std::string(CharsetName(output.charset)) + ", colours " + std::string(ColourLevelName(output.colours));
}

}  // namespace

bool StartTerminalHost(const TerminalChoices& choices, std::string& error) {
    std::optional<Charset> charset;
    std::optional<ColourLevel> colours;
    if (!ChosenValue(choices.charset, CharsetVariable, CharsetNamed, CharsetNames(), charset, error) ||
        !ChosenValue(choices.colours, ColoursVariable, ColourLevelNamed, ColourLevelNames(), colours, error))
        return false;
    TerminalDevice device;
    if (!OpenTerminalDevice(device)) {
        error = "no terminal: standard input and output are not terminals and there is no controlling terminal";
        return false;
    }
    std::string term = CheckedTerminalType(error);
    TerminalCapabilities capabilities;
    TerminalSetup setup;
    bool hasTerminfo = false;
    if (term.empty() || !LoadUsableTerminfo(term, device.output, capabilities, setup.keys, hasTerminfo, error)) {
        CloseTerminalDevice(device);
        return false;
    }

    std::string colourTerm = GetEnv("COLORTERM");
    std::string localeCharset = LocaleCharset();
    TerminalFacts facts{term, colourTerm, hasTerminfo, capabilities.colours, capabilities.directColour,
                        capabilities.lineDrawingChars, localeCharset, !GetEnv("STY").empty()};
    TerminalOutput output = ChooseTerminalOutput(facts, charset, colours);
    // Drawn on the normal screen there, the end prints the last screen once, over it.
    if (RunsInGnuScreen(facts)) {
        capabilities.enterFullScreen.clear();
        capabilities.exitFullScreen.clear();
    }
    setup.profile = BuildTerminalProfile(capabilities, term, output);
    setup.description = Description(term, hasTerminfo, output);
    setup.pcAnsiKeys = IsPcAnsiTerminal(term, hasTerminfo, capabilities.lineDrawingChars);
    if (setup.pcAnsiKeys)
        for (KeySequence& key : PcAnsiKeySequences()) setup.keys.push_back(std::move(key));
    setup.resetAttributes = capabilities.resetAttributes.empty() ? "\x1b[m" : capabilities.resetAttributes;
    setup.clearScreen = capabilities.clearScreen.empty() ? "\x1b[H\x1b[2J" : capabilities.clearScreen;
    setup.enableLineDrawing = capabilities.enableLineDrawing;
    setup.hasFullScreen = !capabilities.enterFullScreen.empty();
    setup.input = device.input;
    if (capabilities.columnCount > 0 && capabilities.lineCount > 0)
        setup.fallbackSize = TerminalSize{capabilities.columnCount, capabilities.lineCount};

    if (!BeginTerminalSession(device, ModeStrings(capabilities, setup.profile), error)) {
        UnloadTerminfo();
        CloseTerminalDevice(device);
        return false;
    }
    TakeTerminal();
    // Lives until the process ends.
    static TerminalHost host(std::move(setup));
    InstallHost(host);
    return true;
}

}  // namespace platform
