/*
 * Checks how lastuser.CFG is read and saved, byte for byte, on real files in a temporary
 * directory. The fixture starts the program there, sets the defaults and names the file, in the
 * order a read needs; a typical test then writes its own file, reads it, changes the record and
 * saves. A stop of the program arrives as a ProgramEnded exception, so a failed save can be
 * checked by its exit code and by what it left on disk.
 */
#include "setup/config_record.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/run_time.h"
#include "platform/files/file_open.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"
#include "platform/testing/temp_directory.h"
#include "setup/door_file_saves.h"
#include "setup/program_directory_test_fixture.h"

namespace setup {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected defaults, worked out apart from the field table: the ten colours and the header
// length fill bytes 0 to 10 with 1, and the other 14 bytes are 0.
Bytes Defaults() {
    Bytes bytes(25, 0);
    std::fill_n(bytes.begin(), 11, 1);
    return bytes;
}

// Neighbouring bytes differ, so a lost or shifted byte shows in a comparison: Sequence(3, 7) is 7,
// 8, 9.
Bytes Sequence(std::size_t count, std::uint8_t first) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

Bytes Record() { return Bytes(ConfigBytes().begin(), ConfigBytes().end()); }

class ConfigFile : public ::testing::Test {
protected:
    platform::MemoryHost host{setup::ResetSetupState};
    platform::TempDirectory dir;

    void SetUp() override {
        StartProgramIn(dir);
        SetConfigDefaults();
        SetConfigPath();
    }

    // Has to stay below dir, from which it is made, as members are initialised in the order of
    // their declaration.
    const std::string path = dir.File("lastuser.CFG");
};

TEST_F(ConfigFile, PathsLieBesideTheProgram) {
    EXPECT_EQ(Program.SetupDir, dir.path().string() + "/");
    EXPECT_TRUE(Program.ConfigFileName.IsDoorFile());
    EXPECT_EQ(platform::WholePathOf(Program.ConfigFileName), path);
}

TEST_F(ConfigFile, ProgramPathWithoutSeparatorGivesTheCurrentDirectory) {
    platform::SetProgramPath("lastuser-setup");
    ASSERT_TRUE(platform::OpenDoorDirectory().Usable());
    // The fixture has already set both names for the temporary directory, so they are worked out
    // again from the new program path.
    GetSetupDir();
    SetConfigPath();
    EXPECT_EQ(Program.SetupDir, "");
    EXPECT_EQ(Program.ConfigFileName.Text(), "lastuser.CFG");
    EXPECT_EQ(platform::WholePathOf(Program.ConfigFileName), std::filesystem::current_path().string() + "/lastuser.CFG");
}

TEST_F(ConfigFile, ReadConfigByFileLength) {
    struct Row {
        const char* name;
        // Without a value no file is written at all, while an empty vector gives a file of 0
        // bytes.
        std::optional<Bytes> file;
        Bytes record;
    };
    // The fifteen-byte file holds 100 to 114. Its bytes 0 to 10 go back to 1, so only 111 to 114
    // at offsets 11 to 14 survive, and offsets 15 to 24 keep the default 0.
    Bytes shortRecord = Defaults();
    for (std::size_t i = 11; i < 15; ++i) shortRecord[i] = static_cast<std::uint8_t>(100 + i);
    // Values from 0xC0 up lie outside the editors' ranges and must still be read unaltered. The
    // thirty-byte file gives this same record, its last five bytes being ignored.
    Bytes full = Sequence(25, 0xC0);
    const Row rows[] = {
        {"missing", std::nullopt, Defaults()},
        {"empty", Bytes{}, Defaults()},
        {"fifteen bytes", Sequence(15, 100), shortRecord},
        {"twenty-five bytes", full, full},
        {"thirty bytes", Sequence(30, 0xC0), full},
    };
    for (const Row& row : rows) {
        std::filesystem::remove(path);
        if (row.file) dir.Write("lastuser.CFG", *row.file);
        // A missing file leaves the record alone, so without this a row could see the bytes of the
        // row before it.
        SetConfigDefaults();
        ReadConfig();
        EXPECT_EQ(Record(), row.record) << row.name;
        // The reader has to use up the error of a short file itself, or a later check would stop
        // on it.
        EXPECT_EQ(platform::IOResult(), platform::DosStatus::Ok) << row.name;
    }
}

TEST_F(ConfigFile, WriteConfigWritesExactly25BytesAndKeepsReservedBytes) {
    Bytes file = Sequence(30, 1);
    dir.Write("lastuser.CFG", file);
    ReadConfig();
    Program.LastUserConfig.ColorName = 14;
    // As 16 bits -2 is 0xFFFE, so offset 23 gets 0xFE and offset 24 gets 0xFF.
    SetPromptColumn(-2);
    WriteConfig();

    // The save writes the record's image alone, so the five bytes that followed it in the old file
    // are gone.
    Bytes expected(file.begin(), file.begin() + 25);
    expected[1] = 14;
    expected[23] = 0xFE;
    expected[24] = 0xFF;
    EXPECT_EQ(dir.Read("lastuser.CFG"), expected);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"lastuser.CFG"});
}

TEST_F(ConfigFile, LeavingAtOnceCreatesTheDefaultRecord) {
    // There is no file yet, so the record stays at its defaults; the save must write it although
    // nothing was changed.
    ReadConfig();
    WriteConfig();
    EXPECT_EQ(dir.Read("lastuser.CFG"), Defaults());
}

// Read for reading only, a read-only file gives its own values; its save still stops.
TEST_F(ConfigFile, AReadOnlyFileReadsAsItIsAndItsSaveStopsWithAccessDenied) {
    dir.Write("lastuser.CFG", Sequence(25, 2));
    ::chmod(path.c_str(), 0444);
    ReadConfig();
    EXPECT_EQ(Program.ConfigReadFailure.status, platform::DosStatus::Ok);
    EXPECT_EQ(Record(), Sequence(25, 2));
    Program.LastUserConfig.ColorName = 9;
    try {
        WriteConfig();
        FAIL() << "the save of a read-only file must stop the program";
    } catch (const platform::ProgramEnded& end) {
        EXPECT_EQ(end.exitCode, 5);
        EXPECT_EQ(end.report, "lastuser-setup: runtime error 5 (access denied): " + path + " (read-only)");
    }
    // The refused save must leave the old bytes in place, with the new colour 9 nowhere in the
    // file.
    EXPECT_EQ(dir.Read("lastuser.CFG"), Sequence(25, 2));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"lastuser.CFG"});
}

TEST_F(ConfigFile, FailedWriteKeepsTheOldFileWhole) {
    dir.Write("lastuser.CFG", Sequence(25, 2));
    ReadConfig();
    Program.LastUserConfig.ColorName = 9;

    // A file-size limit below 25 bytes makes the write fail half way.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered. The hard limit is kept, as an ordinary process could not
    // raise it again afterwards.
    tiny.rlim_cur = 10;
    // Going over the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // write fail with an error the program can report.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    int exitCode = 0;
    // The stop is caught here so that the limit and the signal handler are put back before
    // anything is checked; otherwise later tests would run under the ten-byte limit.
    try {
        WriteConfig();
    } catch (const platform::ProgramEnded& end) {
        exitCode = end.exitCode;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    // 101 is the run-time error for a failed disk write.
    EXPECT_EQ(exitCode, 101);
    EXPECT_EQ(dir.Read("lastuser.CFG"), Sequence(25, 2));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"lastuser.CFG"});
}

TEST_F(ConfigFile, SaveIntoAMissingDirectoryStopsWithPathNotFound) {
    // Takes the place of the name the fixture found. A missing file is simply created by a save,
    // but a missing directory has to end it with run-time error 3.
    Program.ConfigFileName = platform::FileName(dir.File("gone/lastuser.CFG"));
    try {
        WriteConfig();
        FAIL();
    } catch (const platform::ProgramEnded& end) {
        EXPECT_EQ(end.exitCode, 3);
    }
}

TEST_F(ConfigFile, SaveKeepsPermissionsAndWritesThroughASymbolicLink) {
    std::filesystem::create_directory(dir.path() / "real");
    dir.Write("real/lastuser.CFG", Sequence(25, 7));
    ::chmod(dir.File("real/lastuser.CFG").c_str(), 0640);
    // The link's target is relative, so it is resolved from the directory the link lies in.
    std::filesystem::create_symlink("real/lastuser.CFG", path);
    ReadConfig();
    Program.LastUserConfig.UseHandles = 1;
    WriteConfig();

    // A save that put a new file in place of the link would leave the real file with its old
    // bytes.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    Bytes expected = Sequence(25, 7);
    expected[22] = 1;
    EXPECT_EQ(dir.Read("real/lastuser.CFG"), expected);
    struct stat info {};
    ::stat(dir.File("real/lastuser.CFG").c_str(), &info);
    // The mask drops the file type from st_mode and leaves the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Another program saved the file between this run's read and its save.
TEST_F(ConfigFile, WriteConfigLaysThisRunsChangesOverTheFileAsItIsNow) {
    struct Row {
        const char* name;
        std::optional<Bytes> meanwhile;  // the file another program left; nothing: removed
        Bytes saved;
        std::string notice;
    };
    const Bytes read = Sequence(25, 2);
    Bytes changed = read;
    changed[2] = 14, changed[12] = 0x55;  // colour.place and a reserved byte
    Bytes changedSaved = changed;
    // This run changes offset 1 alone, so the other program's values at offsets 2 and 12 must
    // outlive the save.
    changedSaved[1] = 9;
    Bytes removedSaved = Defaults();
    removedSaved[1] = 9;
    Bytes cut = Sequence(15, 2);
    Bytes cutSaved = Defaults();
    // The cut file still holds offsets 11 to 14, with the values 13 to 16, and these stay; the
    // colours and the header length before them read as 1, the bytes after them as 0.
    std::copy(cut.begin() + 11, cut.end(), cutSaved.begin() + 11);
    cutSaved[1] = 9;
    const std::string changedBy = " was changed by another program meanwhile: ";
    // colour.name was read as 3. In a removed or cut file it reads as 1, so both sides changed it
    // and this run's 9 is reported as overriding; in the changed file it is still 3, so only kept
    // fields are named.
    const Row rows[] = {
        {"unchanged", read, [&] { Bytes b = read; b[1] = 9; return b; }(), ""},
        {"changed", changed, changedSaved, changedBy + "kept colour.place, reserved"},
        {"removed", std::nullopt, removedSaved, changedBy + "kept header.length, colour.number, colour.place, "
                                                            "colour.stats, colour.total-caller, colour.login, colour.logoff, "
                                                            "colour.total-called, colour.number-called, colour.bottom, "
                                                            "switch.local-logons, switch.more-prompting, switch.use-handles, "
                                                            "prompt.column, reserved; overridden colour.name"},
        {"cut short", cut, cutSaved, changedBy + "kept header.length, colour.number, colour.place, colour.stats, "
                                                 "colour.total-caller, colour.login, colour.logoff, colour.total-called, "
                                                 "colour.number-called, colour.bottom, switch.local-logons, "
                                                 "switch.more-prompting, switch.use-handles, prompt.column, reserved; "
                                                 "overridden colour.name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.Write("lastuser.CFG", read);
        SetConfigDefaults();
        ReadConfig();
        Program.LastUserConfig.ColorName = 9;
        // From here to the write below the test plays the other program, after this run's read and
        // before its save.
        std::filesystem::remove(path);
        if (row.meanwhile) dir.Write("lastuser.CFG", *row.meanwhile);
        // Drops notes left from before, so those taken after the save belong to this row.
        platform::TakeEndNotes();
        WriteConfig();
        EXPECT_EQ(dir.Read("lastuser.CFG"), row.saved);
        EXPECT_EQ(Record(), row.saved) << "the record is what the file holds";
        EXPECT_FALSE(Changed(RecordDoorFile())) << "and counts as read";
        std::vector<std::string> notes = platform::TakeEndNotes();
        EXPECT_EQ(notes, row.notice.empty() ? std::vector<std::string>{} : std::vector{path + row.notice});
    }
}

TEST(ConfigRecord, PromptColumnIsLittleEndianSigned) {
    SetPromptColumn(0x1234);
    EXPECT_EQ(ConfigBytes()[23], 0x34);
    EXPECT_EQ(ConfigBytes()[24], 0x12);
    // Stored as 0xFFFF; read back without the signed cast it would be 65535.
    SetPromptColumn(-1);
    EXPECT_EQ(PromptColumn(), -1);
    EXPECT_EQ(ConfigBytes()[24], 0xFF);
}

}  // namespace

}  // namespace setup
