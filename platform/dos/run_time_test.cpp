/*
 * Checks that Halt and RunError run the exit chain before the host ends the run; the in-memory
 * host ends it by throwing ProgramEnded, whose code and report are then compared.
 */
#include "platform/dos/run_time.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/memory_host.h"

namespace platform {
namespace {

std::vector<int> calls;
ExitProcedure savedByFirst = nullptr;

void Earlier() { calls.push_back(1); }
void Later() {
    calls.push_back(2);
    Dos.ExitProc = savedByFirst;  // hands the chain on
}

TEST(RunTime, ExitChainRunsTheLastInstalledFirstAndHandsOn) {
    MemoryHost host;
    calls.clear();
    Dos.ExitProc = Earlier;
    // Later puts this back into Dos.ExitProc, which RunExitChain cleared before calling it, so the
    // chain's loop goes round once more and reaches Earlier: 2, then 1.
    savedByFirst = Dos.ExitProc;
    Dos.ExitProc = Later;
    try {
        Halt(6);
        FAIL();
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.exitCode, 6);
        EXPECT_EQ(end.report, "");
    }
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    EXPECT_EQ(Dos.ExitProc, nullptr);
}

TEST(RunTime, RunErrorReportsStatusMeaningAndFile) {
    MemoryHost host;
    calls.clear();
    Dos.ExitProc = Earlier;
    try {
        RunError(DosStatus::DiskWriteError, "/srv/bbs/FLGPROT.CFG");
        FAIL();
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.exitCode, 101);
        EXPECT_EQ(end.report, "lastuser-setup: runtime error 101 (disk write error): /srv/bbs/FLGPROT.CFG");
    }
    EXPECT_EQ(calls, std::vector<int>{1});
}

}  // namespace
}  // namespace platform
