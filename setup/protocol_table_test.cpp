/*
 * Checks how the protocol table is loaded, read without creating, and saved, by comparing the
 * bytes on disk with the bytes in memory. The tests work in a temporary directory that the fixture
 * starts the program in, usually on a pattern image where neighbouring bytes differ. A typical
 * test writes a file, loads it, edits an entry, saves, and then builds the expected image by hand
 * from file offsets. Failing steps run through EndOf, which turns the program's end into an exit
 * code and report that can be compared.
 */
#include "setup/protocol_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/run_time.h"
#include "platform/files/door_directory.h"
#include "platform/files/file_open.h"
#include "setup/door_file_saves.h"
#include "setup/protocol_test_fixture.h"

namespace setup {

namespace {

constexpr auto FileName = "FLGPROT.CFG";

// What a test can compare before and after: the bytes of a regular file.
std::optional<Bytes> RegularFileBytes(const platform::TempDirectory& dir) {
    // A directory or a missing file gives nullopt, so two calls compare equal when neither found a
    // regular file.
    if (!std::filesystem::is_regular_file(dir.File(FileName))) return std::nullopt;
    return dir.Read(FileName);
}

TEST_F(ProtocolFile, PathLiesBesideTheProgram) {
    EXPECT_TRUE(ProtocolFileName().IsDoorFile());
    EXPECT_EQ(platform::WholePathOf(ProtocolFileName()), dir.File(FileName));
}

TEST_F(ProtocolFile, MissingFileIsCreatedAtOnceWithZeros) {
    // The 0xAA fill shows that the zeros found later come from the load itself and not from a
    // table that was already blank.
    std::fill(ProtocolBytes().begin(), ProtocolBytes().end(), std::uint8_t{0xAA});
    LoadProtocols();
    EXPECT_EQ(FileBytes(), Bytes(1793, 0));
    EXPECT_EQ(TableBytes(), Bytes(1793, 0));
    // The listing holds one name, so the creation left neither a temporary file nor a lock file
    // behind.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{FileName});
}

TEST_F(ProtocolFile, ReadingOnlyNeverCreatesTheFile) {
    std::fill(ProtocolBytes().begin(), ProtocolBytes().end(), std::uint8_t{0xAA});
    ReadProtocols();
    EXPECT_EQ(TableBytes(), Bytes(1793, 0));
    EXPECT_TRUE(dir.Entries().empty());
    // Seven bytes more than the table holds: the read takes the first 1793, and the file keeps all
    // 1800.
    Bytes file = PatternBytes(1800);
    dir.Write(FileName, file);
    ReadProtocols();
    EXPECT_EQ(TableBytes(), Bytes(file.begin(), file.begin() + 1793));
    EXPECT_EQ(FileBytes(), file);
}

TEST_F(ProtocolFile, WholeFileGoesBackByteForByte) {
    Bytes file = PatternBytes(1793);
    dir.Write(FileName, file);
    LoadProtocols();
    EXPECT_EQ(TableBytes(), file);
    // Nothing was edited, so this also proves that the bytes behind each text and the eleventh
    // record survive the round trip.
    SaveProtocols();
    EXPECT_EQ(FileBytes(), file);
}

// Another program saved, cut or removed the file between this run's read and
// its save: this run's text goes onto what is there, zeros where nothing is.
TEST_F(ProtocolFile, SaveLaysThisRunsChangesOverTheFileAsItIsNow) {
    struct Row {
        const char* name;
        std::optional<Bytes> meanwhile;
        std::string kept;
    };
    const Bytes read = PatternBytes(1793);
    Bytes changed = read;
    // An entry is 163 bytes and its name takes 41 (length byte and 40 characters), so 163 + 41 =
    // 204 is the command's length byte and "sz" lands at 205 and 206.
    PutText(changed, 163 + 41, "sz");    // entry 2's download command
    // The eleventh record runs from 1630 to 1792. Flipping all bits makes the byte differ from
    // what was read, whatever it held.
    changed[1700] ^= 0xFF;               // the eleventh record
    const Row rows[] = {
        {"changed", changed, "protocol.2.download, protocol.11"},
        {"cut short", PatternBytes(900), ""},
        {"removed", std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.Write(FileName, read);
        LoadProtocols();
        ProtocolEntryAt(1).Name = "Zmodem";
        // Removed in every row, so that the "removed" row, which writes nothing back, saves with
        // no file there.
        std::filesystem::remove(dir.File(FileName));
        if (row.meanwhile) dir.Write(FileName, *row.meanwhile);
        // Drops notes from earlier steps, so the single note expected below belongs to this save.
        platform::TakeEndNotes();
        SaveProtocols();

        // The expected image starts from what the save finds: the other program's bytes, or zeros
        // when the file is short or gone. The name is compared as a std::string because comparing
        // two char pointers would compare addresses.
        Bytes want = row.name == std::string("changed") ? changed : Bytes(1793, 0);
        // A changed field goes back whole, so all 41 bytes of entry 1's name come from this run,
        // including the pattern bytes behind "Zmodem". Over the zeroed base this copy is what puts
        // them there.
        std::copy(read.begin(), read.begin() + 41, want.begin());
        PutText(want, 0, "Zmodem");
        EXPECT_EQ(FileBytes(), want);
        EXPECT_EQ(TableBytes(), want);
        // After the save the table and its read copy agree again, so a second save would not count
        // the name as changed.
        EXPECT_FALSE(Changed(ProtocolDoorFile()));
        std::vector<std::string> notes = platform::TakeEndNotes();
        ASSERT_EQ(notes.size(), 1u);
        // Only the "changed" row leaves entry 1's name alone on disk. In the other two the name
        // became zeros, which counts as another program's change that this run overrides; the long
        // list of kept fields before it is not spelled out.
        if (!row.kept.empty())
            EXPECT_EQ(notes[0], dir.File(FileName) + " was changed by another program meanwhile: kept " + row.kept);
        else
            EXPECT_TRUE(notes[0].ends_with("; overridden protocol.1.name")) << notes[0];
    }
}

TEST_F(ProtocolFile, ShortFileStopsWithReadFailureAndStaysAsItWas) {
    // An empty file, exactly one entry, and one byte too few: the last catches a size check that
    // is off by one.
    for (std::size_t size : {std::size_t{0}, std::size_t{163}, std::size_t{1792}}) {
        Bytes file = PatternBytes(size);
        dir.Write(FileName, file);
        platform::ProgramEnded ended = EndOf(LoadProtocols);
        EXPECT_EQ(ended.exitCode, 100) << size << " bytes";
        EXPECT_EQ(ended.report, "lastuser-setup: runtime error 100 (disk read error): " + dir.File(FileName) +
                                    " (holds " + std::to_string(size) + " bytes, 1793 expected)");
        EXPECT_EQ(FileBytes(), file) << size << " bytes";
    }
}

TEST_F(ProtocolFile, LongFileIsReadInPartAndSavedWithExactly1793Bytes) {
    Bytes file = PatternBytes(2000);
    dir.Write(FileName, file);
    LoadProtocols();
    Bytes first(file.begin(), file.begin() + 1793);
    EXPECT_EQ(TableBytes(), first);
    // The save writes the table's size, so the 207 bytes past it are dropped even though nothing
    // was edited.
    SaveProtocols();
    EXPECT_EQ(FileBytes(), first);
}

TEST_F(ProtocolFile, AssignedTextKeepsTheRoomBehindIt) {
    Bytes file = PatternBytes(1793);
    dir.Write(FileName, file);
    LoadProtocols();
    ProtocolEntryAt(3).UploadCmd = "dsz rz *U";
    SaveProtocols();
    // Entry 3 starts at 326 and its upload command at 428. Only the length byte and nine
    // characters change in the expected image; from 438 on the pattern must still stand.
    PutText(file, 2 * 163 + 102, "dsz rz *U");
    EXPECT_EQ(FileBytes(), file);
}

// Only a missing file is made: one that is there but cannot be read is left as it is.
TEST_F(ProtocolFile, FileThatCannotBeReadOrMadeStopsTheProgram) {
    struct Row {
        const char* name;
        void (*prepare)(const platform::TempDirectory& dir);
        int exitCode;
    };
    const Row rows[] = {
        {"directory in its place", [](const platform::TempDirectory& d) {
             std::filesystem::create_directory(d.File(FileName));
         }, 5},
        {"program directory is a file", [](const platform::TempDirectory& d) {
             d.Write("not-a-directory", {});
             // Replaces the path looked up before the row was prepared with one whose parent is a
             // regular file, so the file can be neither opened nor created.
             ProtocolFileName() = platform::FileName(d.File("not-a-directory/FLGPROT.CFG"));
         }, 3},
    };
    for (const Row& row : rows) {
        platform::TempDirectory rowDir;
        StartProgramIn(rowDir);
        // ProtocolFileName keeps the entry it found first, so each row has to point it at its own
        // directory.
        ProtocolFileName() = platform::FindDoorFile(FileName);
        row.prepare(rowDir);
        auto before = RegularFileBytes(rowDir);
        EXPECT_EQ(EndOf(LoadProtocols).exitCode, row.exitCode) << row.name;
        EXPECT_EQ(RegularFileBytes(rowDir), before) << row.name;
        // The one entry is what the row itself put there: the directory, or the file standing in
        // for one.
        EXPECT_EQ(rowDir.Entries().size(), 1u) << row.name << ": no temporary file left";
        // Called only for its effect: as in Pascal, reading the result clears the failed status,
        // which would otherwise carry over into the next row.
        platform::IOResult();
    }
}

TEST_F(ProtocolFile, FailedSaveLeavesTheOldFileWhole) {
    Bytes file = PatternBytes(1793);
    dir.Write(FileName, file);
    LoadProtocols();
    ProtocolEntryAt(1).Name = "changed";
    // Made read-only after the load, so it is the save that meets the refusal.
    std::filesystem::permissions(dir.File(FileName), std::filesystem::perms(0444));
    platform::ProgramEnded ended = EndOf(SaveProtocols);
    EXPECT_EQ(ended.exitCode, 5);
    EXPECT_EQ(FileBytes(), file);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{FileName});
}

}  // namespace

}  // namespace setup
