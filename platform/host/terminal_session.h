// The terminal session: the terminal's file descriptors, raw mode, the bytes
// that give the terminal back, and the signals that concern it. Signal handlers
// restore the terminal themselves; resizes and continues wake the key wait
// through a self-pipe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host/terminal_size.h"
#include "platform/terminal/renderer.h"

namespace platform {

// Exit code when the terminal goes away under the program (EOF, EIO or a hang-up
// on it): 129, the code of SIGHUP, which a closed terminal also sends.
inline constexpr int LostTerminalExitCode = 129;

struct TerminalDevice {
    int input = -1;
    int output = -1;
    int opened = -1;  // the controlling terminal when this session opened it
};

// Standard input and output when both are terminals, else the controlling
// terminal (/dev/tty) for both. False when there is no terminal at all.
bool OpenTerminalDevice(TerminalDevice& device);
void CloseTerminalDevice(TerminalDevice& device);

struct TerminalModeStrings {
    std::string enter;  // alternate screen, keypad transmit
    std::string leave;  // colours, cursor and screen back as they were
    // No alternate screen: the shell writes on the program's own screen, so a
    // stop prints the last screen again first and the shell's lines come below.
    bool stopShowsLastScreen = false;
};

// Saves the terminal's modes and installs the signal handlers; the terminal is
// not taken yet. False, with a message, when the modes cannot be read.
bool BeginTerminalSession(const TerminalDevice& device, const TerminalModeStrings& modes, std::string& error);

// Raw mode (no signals from keys, no flow control, no echo, no line editing)
// and the enter strings.
void TakeTerminal();
// The leave strings and the saved modes, once. Async-signal-safe.
void ReleaseTerminal();

// The last screen, as it goes on the normal screen once the terminal is given
// back: `lead`, then the frame's rows (RenderFinalScreen); the program's own
// end and an ending signal both show it. Only the frame is copied, into the
// one staged copy, which stays unchanged until the next stage; a signal during
// the copy renders `frame` where it stands, which must not change meanwhile.
// `lead` and `profile` must last to the end of the program, unchanged.
void StageEndingScreen(std::string_view lead, FrameView frame, const TerminalProfile& profile);
// The frame staged last (a blank one before the first stage).
const Frame& StagedEndingFrame();
// Writes the staged last screen, once, rendered then. Async-signal-safe.
void ShowEndingScreen();

// Writes all bytes to the terminal. A stop waits until the bytes are out, so
// a frame is never cut in two by it. False when the terminal is gone.
bool WriteToTerminal(std::string_view bytes);

// Nothing when the terminal does not tell its size.
std::optional<TerminalSize> MeasureTerminal();

// Readable when a signal event is pending: wakes a poll on the terminal.
int TerminalEventDescriptor();
struct TerminalEvents {
    bool resized = false;    // SIGWINCH
    bool continued = false;  // SIGCONT: the terminal must be taken back
};
// The events since the last call; never waits.
TerminalEvents TakeTerminalEvents();
// A signal event has come and not been taken. Each handler marks its event
// before it wakes the descriptor, so a wake-up always follows a mark.
bool TerminalEventsPending();

// A job-control shell runs the program as a job of its own in the terminal's
// foreground, so a stop is resumed by fg. Not so under a BBS menu's system()
// (the program in its parent's group) or as a session's leader.
bool ShellResumesAStop();

// Holds back stops, continues and resizes for the program's own end. Ending
// signals still end it, so a terminal that takes no output cannot hold it up.
void HoldStopAndResizeSignals();

// The terminal went away: restore what can be, write no file, end.
[[noreturn]] void EndForLostTerminal();

}  // namespace platform
