#include "platform/dos/run_time.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/dos/machine.h"
#include "platform/files/door_directory.h"
#include "platform/files/message_quote.h"

namespace platform {

namespace {

// The notes, then the report; the host ends the last line.
std::string EndReport(std::string_view report) {
    std::string text;
    for (const std::string& note : TakeEndNotes()) text += "lastuser-setup: " + note + "\n";
    // With notes alone the last newline is dropped, as the host adds it; before a report it stays,
    // to keep the two on separate lines.
    if (report.empty() && !text.empty()) text.pop_back();
    return text + std::string(report);
}

// A stop's report, then what the run was saving.
std::string StopReport(std::string_view report) {
    std::string text = EndReport(report);
    for (const std::string& line : std::exchange(Dos.stopNotes, {})) text += "\n" + line;
    return text;
}

}  // namespace

void NoteForTheEnd(std::string_view line) { Dos.endNotes.emplace_back(line); }

// The door directory's entries this run passed over come first: they were met at the start.
std::vector<std::string> TakeEndNotes() {
    std::vector<std::string> notes;
    for (const std::string& path : TakeUnusedEntries())
        notes.push_back("also here: " + QuotedIfNeeded(path) + ", which this run does not use");
    notes.insert(notes.end(), Dos.endNotes.begin(), Dos.endNotes.end());
    Dos.endNotes.clear();
    return notes;
}

void WithdrawNote(std::string_view line) { std::erase(Dos.endNotes, line); }

void SetQuitTakeBack(ExitProcedure takeBack) { Dos.quitTakeBack = takeBack; }

void StopByQuitKey(int exitCode, std::string_view report) {
    if (ExitProcedure takeBack = std::exchange(Dos.quitTakeBack, nullptr)) takeBack();
    // A quit's report carries its own lines (NoteForAQuit), not a stop's.
    Dos.stopNotes.clear();
    StopWithReport(exitCode, report);
}

void NoteForAQuit(std::vector<std::string> lines) { Dos.quitNotes = std::move(lines); }

void NoteForAStop(std::vector<std::string> lines) { Dos.stopNotes = std::move(lines); }

std::string QuitReport() {
    std::string report = "lastuser-setup: left with the quit key (F10 or Ctrl-\\): nothing was saved";
    for (const std::string& line : Dos.quitNotes) report += "\n" + line;
    return report;
}

void RunExitChain() {
    while (Dos.ExitProc != nullptr) {
        ExitProcedure procedure = Dos.ExitProc;
        Dos.ExitProc = nullptr;
        procedure();
    }
}

void Halt(int exitCode) {
    RunExitChain();
    CurrentMachine().End(exitCode, EndReport({}));
    // End never returns, but a virtual call does not carry the promise.
    __builtin_unreachable();
}

void StopWithReport(int exitCode, std::string_view report) {
    RunExitChain();
    CurrentMachine().End(exitCode, StopReport(report));
    __builtin_unreachable();
}

void RunError(DosStatus status, std::string_view fileName, std::string_view cause) {
    RunExitChain();
    const int number = StatusNumber(status);
    std::string report = "lastuser-setup: runtime error " + std::to_string(number) + " (" +
                         std::string(StatusMeaning(status)) + ")";
    if (!fileName.empty()) report += ": " + QuotedIfNeeded(fileName);
    if (!cause.empty()) report += " (" + std::string(cause) + ")";
    CurrentMachine().End(number, StopReport(report));
    __builtin_unreachable();
}

}  // namespace platform
