/*
 * Ends the program in several ways on the in-memory host and checks what the exit chain leaves
 * behind. An earlier procedure records the colours it sees, which proves the order of the two
 * handlers as well as the final state.
 */
#include "door/startup/exit_handler.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/dos/console.h"
#include "platform/testing/memory_host.h"

namespace door {

namespace {

// The procedure that was installed before the door layer's handler.
int earlierRuns = 0;
std::uint8_t attrSeenByEarlier = 0;
void EarlierExitProcedure() {
    ++earlierRuns;
    attrSeenByEarlier = platform::Dos.ConsoleAttr;
}

TEST(DoorExitHandler, RunsFirstRestoresColoursAndHandsOn) {
    const struct {
        const char* name;
        std::function<void()> end;
        int exitCode;
    } cases[] = {
        {"normal end", [] { platform::Halt(0); }, 0},
        {"end with a code", [] { platform::Halt(6); }, 6},
        {"run-time error stop", [] { platform::RunError(platform::DosStatus::DiskWriteError, "lastuser.CFG"); }, 101},
    };
    for (const auto& c : cases) {
        platform::MemoryHost host{ResetStartupState};
        earlierRuns = 0;
        platform::Dos.ExitProc = EarlierExitProcedure;
        InstallDoorExitHandler();
        // Yellow on blue differs from 0x07 in both halves, so the expected value can come only
        // from the handler.
        platform::TextColor(14);
        platform::TextBackground(1);
        int exitCode = -1;
        try {
            c.end();
        } catch (const platform::ProgramEnded& ended) {
            exitCode = ended.exitCode;
        }
        EXPECT_EQ(exitCode, c.exitCode) << c.name;
        EXPECT_EQ(earlierRuns, 1) << c.name;
        EXPECT_EQ(attrSeenByEarlier, 0x07) << c.name << ": the door layer's handler ran after the earlier one";
        EXPECT_EQ(platform::Dos.ConsoleAttr, 0x07) << c.name;
        // EarlierExitProcedure leaves the pointer alone, so null here means the run time cleared
        // it before making that call.
        EXPECT_EQ(platform::Dos.ExitProc, nullptr) << c.name;
    }
}

TEST(DoorExitHandler, KeepsBlinkOffAndEndsAnEmptyChain) {
    platform::MemoryHost host{ResetStartupState};
    InstallDoorExitHandler();
    // 31 is white (15) plus 16 for blink, so the handler's TextColor(7) has to clear the blink bit
    // as well as the colour.
    platform::TextColor(31);
    platform::TextBackground(7);
    platform::RunExitChain();
    EXPECT_EQ(platform::Dos.ConsoleAttr, 0x07);
    EXPECT_EQ(platform::Dos.ExitProc, nullptr);
}

}  // namespace

}  // namespace door
