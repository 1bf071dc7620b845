// The run time's end of the program: the chain of exit procedures, the end
// with an exit code and the stop on an I/O status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_state.h"
#include "platform/files/file_status.h"

namespace platform {

// The installed exit procedure is Dos.ExitProc. At the end the run time takes
// it, clears the reference and calls it, as long as a procedure has been put back.

// Runs the exit chain, then the host ends the program with the code.
[[noreturn]] void Halt(int exitCode);

// The run-time error stop: the chain runs, the terminal is restored, one line
// "lastuser-setup: runtime error 5 (access denied): /srv/door/lastuser.CFG
// (read-only)" goes to stderr, and the status's number is the exit code. The
// cause is left out where it is not known.
[[noreturn]] void RunError(DosStatus status, std::string_view fileName, std::string_view cause = {});

// A stop of the program's own, not an I/O status: the chain runs, the
// terminal is restored, the report goes to stderr, the code is the exit code.
[[noreturn]] void StopWithReport(int exitCode, std::string_view report);

// A line that goes to stderr, after "lastuser-setup: ", at the end of the run:
// after the terminal is restored and the last screen printed, before a stop's
// report.
void NoteForTheEnd(std::string_view line);
// The notes so far, for an end that prints them itself; they are not printed again.
std::vector<std::string> TakeEndNotes();

// Takes back a note given before, when what it said is undone.
void WithdrawNote(std::string_view line);

// Exit code when the user leaves with the quit key (F10 or Ctrl-\): nothing saved.
inline constexpr int QuitExitCode = 80;
// What the end by the quit keys undoes first, such as a file the run made at
// its start: set by the program, run once. Nothing by default.
void SetQuitTakeBack(ExitProcedure takeBack);
// The end by the quit keys: the take-back, then StopWithReport without the
// stop's lines (NoteForAStop): the quit's own (NoteForAQuit) say what is lost.
[[noreturn]] void StopByQuitKey(int exitCode, std::string_view report);

// Lines that only the end by the quit keys prints, after its report: what
// the run would have saved. Each call replaces the lines before.
void NoteForAQuit(std::vector<std::string> lines);
// The quit keys' report: "lastuser-setup: left with the quit key (F10 or
// Ctrl-\): nothing was saved", then those lines.
std::string QuitReport();

// Lines that a stop (RunError, StopWithReport) prints after its report: what
// the run was saving when it stopped, so that nothing typed is lost. Each call
// replaces the lines before; none clears them.
void NoteForAStop(std::vector<std::string> lines);

// Runs the chain without ending; for the host's own ends (signals) and tests.
void RunExitChain();

}  // namespace platform
