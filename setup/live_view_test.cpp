/*
 * Runs the field loop on a lastuser.CFG in a temporary directory while other saves arrive between
 * keys. Keys and file changes share one queue, so their order there is the order in which the run
 * meets them. A test queues both, calls Run, and then compares LastUserConfig, which the screen
 * shows, with LastUserConfigRead, which stands for what was read from the file.
 */
#include "setup/live_view.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/save_lock.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"
#include "platform/testing/temp_directory.h"
#include "screen/key_input.h"
#include "screen/video_output.h"
#include "setup/config_record.h"
#include "setup/field_editors.h"
#include "setup/program_directory_test_fixture.h"
#include "setup/setup_screen.h"

namespace setup {

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::AttrAt;
using platform::MemoryHost;

constexpr std::uint8_t Enter = 13, Esc = 27;
// Offsets in the record, not places in the walk: the loop begins on the header length, yet byte 0
// is ColorNumber.
constexpr std::size_t NumberByte = 0, NameByte = 1, LocalLogonsByte = 20;

// Eleven colours of 1 and zeros for the rest, the values a fresh record is expected to hold byte
// for byte.
Bytes Defaults() {
    Bytes bytes(ConfigRecordSize, 0);
    std::fill_n(bytes.begin(), 11, 1);
    return bytes;
}

// Works on its own copy, so calls can be nested to change several bytes.
Bytes With(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// The number cell of a colour field (row 5 for byte 0), as the screen shows it.
std::string NumberCell(std::size_t byte) { return MemoryHost::RowText(5 + static_cast<int>(byte)).substr(31, 3); }

// The setup screen standing on a lastuser.CFG of the defaults, its file watched.
class LiveSetupScreen : public ::testing::Test {
protected:
    MemoryHost host{setup::ResetSetupState};
    platform::TempDirectory dir;

    void SetUp() override {
        StartProgramIn(dir);
        screen::InitScreenToolkit();
        screen::Screen.FieldNavKeys = 1;
        SetConfigDefaults();
        SetConfigPath();
        // Written before ReadConfig, so the file and the run's two copies start out equal and only
        // a later save counts as a change.
        dir.Write("lastuser.CFG", Defaults());
        ReadConfig();
    }

    // Another program saves `bytes` between the keys pushed so far and the next.
    void SavedElsewhere(const Bytes& bytes) {
        // The bytes are captured by value because the write happens later, inside Run, when the
        // argument is gone.
        host.PushFileChange([this, bytes] { dir.Write("lastuser.CFG", bytes); });
    }
    // Looks at the run between two keys.
    void Between(std::function<void()> look) { host.PushFileChange(std::move(look)); }

    void Run() {
        // Esc goes in last, so everything a test has queued comes before the loop ends.
        host.PushKeys({Esc});
        DrawSetupScreen();
        StartLiveView(ConfigFileId::Record, Program.ConfigFileName, BytesOf(Program.LastUserConfigRead), ConfigBytes(), DrawOtherValues);
        RunFieldLoop();
        EndLiveView();
        EXPECT_EQ(host.PendingKeys(), 0u);
    }
};

TEST_F(LiveSetupScreen, WhatTheSysopLeftTakesTheFileAndWhatTheSysopChangedStays) {
    host.PushKeys({Enter, 0, 72});  // on "Color Number caller/node", Up: 1 -> 2
    // ColorNumber was read as 1, is 2 on the screen and 5 in the file: the 2 stays. ColorName is 1
    // both as read and as shown, so it takes the 6.
    SavedElsewhere(With(With(With(Defaults(), NumberByte, 5), NameByte, 6), LocalLogonsByte, 1));
    Run();
    EXPECT_EQ(Program.LastUserConfig.ColorNumber, 2) << "the sysop's change stays";
    EXPECT_EQ(Program.LastUserConfig.ColorName, 6);
    EXPECT_EQ(Program.LastUserConfig.LocalLogons, 1);
    EXPECT_EQ(NumberCell(NameByte), "6  ");
    EXPECT_EQ(MemoryHost::RowText(4).substr(62, 4), "YEAH");
    EXPECT_EQ(AttrAt(8, 21), 0x06) << "the preview follows";
    EXPECT_EQ(AttrAt(6, 21), 0x02);
    // What it read takes what it took; the sysop's field is still this run's change.
    EXPECT_EQ(Program.LastUserConfigRead.ColorName, 6);
    EXPECT_EQ(Program.LastUserConfigRead.LocalLogons, 1);
    // Still the 1 first read, not the file's 5, so the 2 goes on counting as a change of this run.
    EXPECT_EQ(Program.LastUserConfigRead.ColorNumber, 1);
}

TEST_F(LiveSetupScreen, TheFieldUnderTheCursorTakesTheFileWhenLeft) {
    host.PushKeys({Enter, Enter});  // on "Color name caller"
    SavedElsewhere(With(Defaults(), NameByte, 9));
    std::string shownWhileHeld;
    std::uint8_t heldValue = 0;
    // Runs after the save has come in but before the Enter that leaves the field, so it sees the
    // value being held back.
    Between([&] {
        shownWhileHeld = NumberCell(NameByte);
        heldValue = Program.LastUserConfig.ColorName;
    });
    host.PushKeys({Enter});
    Run();
    EXPECT_EQ(shownWhileHeld, "1  ");
    EXPECT_EQ(heldValue, 1);
    EXPECT_EQ(Program.LastUserConfig.ColorName, 9);
    EXPECT_EQ(Program.LastUserConfigRead.ColorName, 9);
    EXPECT_EQ(NumberCell(NameByte), "9  ");
}

TEST_F(LiveSetupScreen, ASaveUnderAnotherRunsLockIsTakenOnceTheLockIsFree) {
    // A flock belongs to the open file, not to the process, so this second handle keeps the view's
    // own lock out although both are in one process.
    const int lock = ::open(dir.File(std::string(platform::LockFileName)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    host.PushKeys({Enter});
    SavedElsewhere(With(Defaults(), NameByte, 4));
    // This key is handled while the lock is held: the screen must not wait for it.
    host.PushKeys({Enter});
    std::uint8_t whileLocked = 0;
    Between([&] {
        whileLocked = Program.LastUserConfig.ColorName;
        ::flock(lock, LOCK_UN);
    });
    Run();
    ::close(lock);
    EXPECT_EQ(whileLocked, 1);
    EXPECT_EQ(Program.LastUserConfig.ColorName, 4);
}

TEST_F(LiveSetupScreen, AFileRemovedOrCutShortChangesNothingShown) {
    struct Row {
        const char* name;
        std::function<void(const platform::TempDirectory&)> act;
    };
    // The short file holds ten 7s, so taking even its first bytes would show a 7 in the cell
    // checked for 1.
    const Row rows[] = {
        {"removed", [](const platform::TempDirectory& dir) { std::filesystem::remove(dir.path() / "lastuser.CFG"); }},
        {"cut short", [](const platform::TempDirectory& dir) { dir.Write("lastuser.CFG", Bytes(10, 7)); }},
        {"the same bytes again", [](const platform::TempDirectory& dir) { dir.Write("lastuser.CFG", Defaults()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Writes the file and reads it again, since the row before has removed or shortened it.
        SetUp();
        host.PushKeys({Enter});
        host.PushFileChange([&] { row.act(dir); });
        Run();
        EXPECT_EQ(Bytes(ConfigBytes().begin(), ConfigBytes().end()), Defaults());
        // The copy of what was read must stay whole too, as later changes are judged against it.
        EXPECT_EQ(Bytes(BytesOf(Program.LastUserConfigRead).begin(), BytesOf(Program.LastUserConfigRead).end()), Defaults());
        EXPECT_EQ(NumberCell(NameByte), "1  ");
        EXPECT_EQ(AttrAt(8, 21), 0x01);
    }
}

}  // namespace
}  // namespace setup
