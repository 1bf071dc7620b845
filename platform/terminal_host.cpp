#include "platform/terminal_host.h"

#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/host.h"
#include "platform/key_decoder.h"
#include "platform/renderer.h"
#include "platform/terminal_profile.h"
#include "platform/terminal_session.h"
#include "platform/text_buffer.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds DefaultEscapeDelay{50};
constexpr std::size_t ReadChunk = 256;

// What the host needs besides the session: the terminal's picture and strings.
struct TerminalSetup {
    TerminalProfile profile;
    std::vector<KeySequence> keys;
    std::string resetAttributes;
    std::string clearScreen;
    bool hasFullScreen = false;
    TerminalSize fallbackSize{ScreenColumns, ScreenRows};
    int input = -1;
};

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// ncurses reads ESCDELAY in milliseconds; so do we.
milliseconds EscapeDelayFromEnvironment() {
    std::string text = EnvironmentValue("ESCDELAY");
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 10000)
        return DefaultEscapeDelay;
    return milliseconds(value);
}

// The locale decides UTF-8; the process's own locale is left as it was.
bool LocaleIsUtf8() {
    const char* current = ::setlocale(LC_CTYPE, nullptr);
    std::string previous = current == nullptr ? "C" : current;
    bool utf8 = false;
    if (::setlocale(LC_CTYPE, "") != nullptr) utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    ::setlocale(LC_CTYPE, previous.c_str());
    return utf8;
}

class TerminalHost final : public Host {
public:
    explicit TerminalHost(TerminalSetup terminal)
        : setup(std::move(terminal)), escapeDelay(EscapeDelayFromEnvironment()) {
        decoder.utf8 = setup.profile.utf8;
        for (KeySequence& key : setup.keys) AddKeySequence(decoder, std::move(key.bytes), std::move(key.codes));
        Measure();
    }

    void Present() override {
        HandleTerminalEvents();
        const Frame frame = CurrentFrame();
        StageLastScreen(frame);
        if (!fits) {
            ShowSizeNotice();
            return;
        }
        // With state.known false (start, resize, continue) the renderer clears
        // the whole terminal first, notice and shell output included.
        Send(RenderFrame(frame, setup.profile, state));
    }

    std::uint8_t ReadKeyCode() override {
        Present();
        // Nothing is handed on while the size notice stands: no key may edit a
        // screen that nobody sees.
        while (codes.empty() || !fits) WaitForKeys();
        std::uint8_t code = codes.front();
        codes.pop_front();
        return code;
    }

    void Delay(milliseconds duration) override {
        Present();
        Clock::time_point deadline = Clock::now() + duration;
        for (;;) {
            auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
            if (left <= milliseconds::zero()) return;
            pollfd events{TerminalEventDescriptor(), POLLIN, 0};
            if (::poll(&events, 1, static_cast<int>(left.count())) > 0) Present();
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
        DiscardUnfinishedSaves();
        ::_exit(exitCode);
    }

private:
    void Send(std::string_view bytes) {
        if (bytes.empty()) return;
        if (!WriteToTerminal(bytes) && !ending) EndForLostTerminal();
    }

    // What an end shows on the normal screen, ready for an ending signal too.
    // Without an alternate screen the last frame is still there: it is printed
    // again from the top rather than below itself.
    void StageLastScreen(const Frame& frame) {
        if (!UpdateFinalScreen(lastScreen, frame, setup.profile)) return;
        if (setup.hasFullScreen) {
            StageEndingScreen(lastScreen.bytes);
        } else {
            StageEndingScreen(setup.resetAttributes + setup.clearScreen + lastScreen.bytes);
        }
    }

    void Measure() {
        size = MeasureTerminal().value_or(setup.fallbackSize);
        fits = size.columns >= ScreenColumns && size.rows >= ScreenRows;
        noticeShown = false;
        state = TerminalState{};
    }

    void HandleTerminalEvents() {
        TerminalEvents events = TakeTerminalEvents();
        if (events.continued) TakeTerminal();
        if (events.continued || events.resized) Measure();
    }

    // Held while the terminal is too small; keys go on being read, and are dropped.
    void ShowSizeNotice() {
        if (noticeShown) return;
        std::string notice =
            "needs 80x25, this terminal is " + std::to_string(size.columns) + "x" + std::to_string(size.rows);
        notice.resize(std::min<std::size_t>(notice.size(), static_cast<std::size_t>(size.columns)));
        Send(setup.resetAttributes + setup.clearScreen + notice);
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
        std::vector<std::uint8_t> decoded;
        if (ready == 0) {
            DecodeKeyTimeout(decoder, decoded);
        } else {
            if (waits[0].revents != 0) Present();
            if ((waits[1].revents & POLLNVAL) != 0) EndForLostTerminal();
            if ((waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadTerminalBytes(decoded);
        }
        // Keys typed while the notice stands are dropped, not kept for later.
        if (fits) codes.insert(codes.end(), decoded.begin(), decoded.end());
    }

    void ReadTerminalBytes(std::vector<std::uint8_t>& decoded) {
        std::array<std::uint8_t, ReadChunk> bytes;
        ssize_t count = ::read(setup.input, bytes.data(), bytes.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // End of file or EIO: the terminal is gone, and waiting on it would spin.
        if (count <= 0) EndForLostTerminal();
        for (ssize_t i = 0; i < count; ++i) DecodeKeyByte(decoder, bytes[static_cast<std::size_t>(i)], decoded);
        lastByte = Clock::now();
    }

    TerminalSetup setup;
    milliseconds escapeDelay;
    TerminalState state;
    FinalScreen lastScreen;
    KeyDecoderState decoder;
    std::deque<std::uint8_t> codes;
    Clock::time_point lastByte = Clock::now();
    TerminalSize size;
    bool fits = true;
    bool noticeShown = false;
    bool ending = false;
};

std::string CheckedTerminalType(std::string& error) {
    std::string term = EnvironmentValue("TERM");
    if (term.empty()) error = "TERM is not set: cannot tell what terminal this is";
    return term;
}

// The terminfo entry of a terminal that can position the cursor; false with a
// message otherwise, and nothing stays loaded.
bool LoadUsableTerminfo(const std::string& term, int fd, TerminalCapabilities& capabilities, std::string& error) {
    if (!LoadTerminfo(term, fd, error)) return false;
    capabilities = ReadTerminalCapabilities();
    if (!capabilities.cursorAddress.empty()) return true;
    error = "terminal type '" + term + "' cannot position the cursor";
    UnloadTerminfo();
    return false;
}

TerminalModeStrings ModeStrings(const TerminalCapabilities& capabilities, const TerminalProfile& profile) {
    TerminalModeStrings modes;
    modes.enter = capabilities.enterFullScreen + capabilities.enterKeypad;
    modes.leave = capabilities.resetAttributes + profile.storedShapeOff + profile.cursorNormal +
                  capabilities.exitKeypad + capabilities.exitFullScreen;
    return modes;
}

}  // namespace

bool StartTerminalHost(std::string& error) {
    TerminalDevice device;
    if (!OpenTerminalDevice(device)) {
        error = "no terminal: standard input and output are not terminals and there is no controlling terminal";
        return false;
    }
    std::string term = CheckedTerminalType(error);
    TerminalCapabilities capabilities;
    if (term.empty() || !LoadUsableTerminfo(term, device.output, capabilities, error)) {
        CloseTerminalDevice(device);
        return false;
    }

    TerminalSetup setup;
    setup.profile = BuildTerminalProfile(capabilities, term, EnvironmentValue("COLORTERM"), LocaleIsUtf8());
    setup.keys = TerminfoKeySequences();
    setup.resetAttributes = capabilities.resetAttributes.empty() ? "\x1b[m" : capabilities.resetAttributes;
    setup.clearScreen = capabilities.clearScreen.empty() ? "\x1b[H\x1b[2J" : capabilities.clearScreen;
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
