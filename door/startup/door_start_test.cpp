/*
 * Runs the door's start-up as a whole on the in-memory host and checks what it leaves behind in
 * Startup, the DOS state, the screen and the directory. A plain run must leave no visible trace;
 * with debugging on there is a log, a notice in bright white and a pause. The last test goes on to
 * the program's end, to see the installed exit handler at work.
 */
#include "door/startup/door_start.h"

#include <string>
#include <vector>

#include "door/startup/debug_log.h"
#include "door/startup/detection.h"
#include "door/startup/exit_handler.h"
#include "door/startup/startup_test_fixture.h"
#include "platform/dos/dos_files.h"

namespace door {

namespace {

using DoorStartTest = StartupTest;

// Needed for its address alone: the start-up must put DoorExitHandler in its place and keep this
// one in SavedExitProc.
void PlatformExitProcedure() {}

TEST_F(DoorStartTest, PlainRunShowsNothingAndInstallsTheHandler) {
    platform::Dos.ExitProc = PlatformExitProcedure;
    // A copy from before the start-up, so that the whole screen can be compared afterwards.
    const platform::TextScreen before = platform::Dos.TextBuffer;
    RunStartUp();

    EXPECT_EQ(platform::Dos.TextBuffer, before);
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 1);
    EXPECT_EQ(host.totalDelay.count(), 0);
    EXPECT_TRUE(temp.Entries().empty());
    EXPECT_EQ(Startup.ThisNode, "001");
    EXPECT_FALSE(Startup.DebugMode);
    EXPECT_EQ(Startup.ProgramDir, dir.string() + "/");
    // QXDoorUnitInit sets this mode itself, so it holds although no SHARE or shell answers and
    // FileSharing stays off.
    EXPECT_EQ(platform::Dos.FileMode, platform::OpenModeDenyNone);
    EXPECT_FALSE(Startup.FileSharing);
    EXPECT_EQ(platform::Dos.ExitProc, DoorExitHandler);
    EXPECT_EQ(Startup.SavedExitProc, PlatformExitProcedure);
    EXPECT_EQ(Startup.AdapterSegment, 0xB800);
    EXPECT_EQ(Startup.VideoSegment, 0xB800);
    EXPECT_EQ(Startup.VideoOffset, 0);
    EXPECT_EQ(Startup.DosVersionText, "DOS V5.0");
    EXPECT_FALSE(Startup.DesqViewPresent);
    EXPECT_EQ(Startup.NovellText, "");
}

TEST_F(DoorStartTest, QxDebugTracesEveryStepWithTheNoticeAndItsPause) {
    // Debugging is turned on by the environment here, so the trace begins with GetEnvironment,
    // after the arguments are read.
    platform::SetProgramEnvironment({"QX_DEBUG=ON"});
    RunStartUp();

    const std::string before = " % 12-22-26  16:30:00.00   ";
    // Delay moves the host's clock by 2000 ms, so the lines logged after the notice carry a time
    // two seconds later.
    const std::string after = " % 12-22-26  16:30:02.00   ";
    EXPECT_EQ(FileLines(dir / "DEBUG001.QXD"), (std::vector<std::string>{
                                                   before + "GetEnvironment Begin",
                                                   before + "GetEnvironment End",
                                                   before + "InitVideo Begin",
                                                   before + "Get_Video_Mode Begin",
                                                   before + "Get_Video_Mode End - 3",
                                                   before + "EGAVGASystem Begin",
                                                   before + "EGAVGASystem End",
                                                   before + "Color Video Detected",
                                                   before + "InitVideo End",
                                                   before + "Detected DOS V5.0",
                                                   before + "Checking For DesqView",
                                                   before + "InitQXDoor Begin",
                                                   after + "InitQXDoor End",
                                                   after + "QXDoor Unit Initialization Complete",
                                               }));
    EXPECT_EQ(temp.Entries(), std::vector<std::string>{"DEBUG001.QXD"});
    const std::string notice = "Debugging Log enabled - DEBUG001.QXD";
    EXPECT_EQ(platform::MemoryHost::RowText(1), notice + std::string(80 - notice.size(), ' '));
    for (int x = 1; x <= static_cast<int>(notice.size()); ++x) EXPECT_EQ(platform::AttrAt(x, 1), 0x0F) << x;
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 2);
    EXPECT_EQ(host.totalDelay.count(), 2000);
    EXPECT_EQ(platform::Dos.ExitProc, DoorExitHandler);
}

TEST_F(DoorStartTest, NoticeNamesTheNodesLog) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        const char* file;
    } cases[] = {
        {{"lastuser-setup", "/N12"}, {"QX_DEBUG=on"}, "DEBUG012.QXD"},
        {{"lastuser-setup", "/debug", "/N7"}, {}, "DEBUG007.QXD"},
        {{"lastuser-setup", "/DEBUG", "/n"}, {}, "DEBUG.QXD"},
    };
    for (const auto& c : cases) {
        // Screen, switches and log of the case before would otherwise mix with this one; the
        // notice is looked for on row 1.
        StartAgain();
        EmptyDirectory();
        platform::SetProgramArguments(c.arguments);
        platform::SetProgramEnvironment(c.environment);
        RunStartUp();
        const std::string notice = std::string("Debugging Log enabled - ") + c.file;
        EXPECT_EQ(platform::MemoryHost::RowText(1).substr(0, notice.size() + 1), notice + " ") << c.file;
        EXPECT_EQ(temp.Entries(), std::vector<std::string>{c.file});
    }
}

TEST_F(DoorStartTest, EndAfterTheStartUpRestoresTheColours) {
    RunStartUp();
    // Foreground 14 on background 4 makes 0x4E, so the 0x07 at the end cannot be a colour left
    // unchanged.
    platform::TextColor(14);
    platform::TextBackground(4);
    try {
        // Halt ends by an exception here, so the test can go on and look at the colours.
        platform::Halt(0);
    } catch (const platform::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 0);
    }
    EXPECT_EQ(platform::Dos.ConsoleAttr, 0x07);
}

}  // namespace

}  // namespace door
