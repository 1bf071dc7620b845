/*
 * Ends the program in two ways, a plain halt or a run-time error; both run the exit chain first,
 * then leave through the current host's End.
 */
#include "platform/run_time.h"

#include <string>

#include "platform/host.h"
#include "platform/message_quote.h"

namespace platform {

ExitProcedure ExitProc = nullptr;

void RunExitChain() {
    while (ExitProc != nullptr) {
        ExitProcedure procedure = ExitProc;
        // Cleared before the call: a procedure that halts is not entered again, and one that sets
        // ExitProc makes the loop run that next.
        ExitProc = nullptr;
        procedure();
    }
}

void Halt(int exitCode) {
    RunExitChain();
    CurrentHost().End(exitCode, std::string());
    // End never returns, but a virtual call does not carry the promise.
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

void RunError(int status, std::string_view fileName) {
    RunExitChain();
    // Status 101 without a file name gives "lastuser-setup: runtime error 101 (disk write error)";
    // the status is also the exit code.
    std::string report = "lastuser-setup: runtime error " + std::to_string(status) + " (" +
                         std::string(StatusMeaning(status)) + ")";
    if (!fileName.empty()) report += ": " + QuotedIfNeeded(fileName);
    CurrentHost().End(status, report);
    __builtin_unreachable();
}

}  // namespace platform
