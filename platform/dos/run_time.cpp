#include "platform/dos/run_time.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/dos/host.h"
#include "platform/files/message_quote.h"

namespace platform {

ExitProcedure ExitProc = nullptr;

namespace {

std::vector<std::string> endNotes;

// The notes, then the report; the host ends the last line.
std::string EndReport(std::string_view report) {
    std::string text;
    for (const std::string& note : TakeEndNotes()) text += "lastuser-setup: " + note + "\n";
    if (report.empty() && !text.empty()) text.pop_back();
    return text + std::string(report);
}

}  // namespace

void NoteForTheEnd(std::string_view line) { endNotes.emplace_back(line); }

std::vector<std::string> TakeEndNotes() { return std::exchange(endNotes, {}); }

void RunExitChain() {
    while (ExitProc != nullptr) {
        ExitProcedure procedure = ExitProc;
        ExitProc = nullptr;
        procedure();
    }
}

void Halt(int exitCode) {
    RunExitChain();
    CurrentHost().End(exitCode, EndReport({}));
    // End never returns, but a virtual call does not carry the promise.
    __builtin_unreachable();
}

void StopWithReport(int exitCode, std::string_view report) {
    RunExitChain();
    CurrentHost().End(exitCode, EndReport(report));
    __builtin_unreachable();
}

std::string_view StatusMeaning(int status) {
    switch (status) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 6: return "invalid file handle";
    case 100: return "disk read error";
    case 101: return "disk write error";
    case 102: return "file not assigned";
    case 103: return "file not open";
    default: return "I/O error";
    }
}

void RunError(int status, std::string_view fileName, std::string_view cause) {
    RunExitChain();
    std::string report = "lastuser-setup: runtime error " + std::to_string(status) + " (" +
                         std::string(StatusMeaning(status)) + ")";
    if (!fileName.empty()) report += ": " + QuotedIfNeeded(fileName);
    if (!cause.empty()) report += " (" + std::string(cause) + ")";
    CurrentHost().End(status, EndReport(report));
    __builtin_unreachable();
}

}  // namespace platform
