#include "platform/dos_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/memory_host.h"
#include "platform/temp_directory.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DosFiles, StatusFromErrno) {
    struct Row { int error; bool writing; int status; };
    const Row rows[] = {
        {ENOENT, false, 2}, {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, false, 4},
        {EACCES, false, 5}, {EPERM, true, 5},   {EROFS, true, 5},    {EISDIR, false, 5},
        {ENOSPC, true, 101}, {EFBIG, true, 101}, {EIO, true, 101},   {EIO, false, 100},
    };
    for (const Row& row : rows) EXPECT_EQ(StatusFromErrno(row.error, row.writing), row.status) << row.error;
}

class DosFileTest : public ::testing::Test {
protected:
    MemoryHost host;
    TempDirectory dir;
    DosFile file;
};

TEST_F(DosFileTest, OpenStatusesAndReadAndClear) {
    struct Row { std::string path; int status; };
    std::filesystem::create_directory(dir.path() / "sub");
    const Row rows[] = {
        {dir.File("missing.CFG"), 2},
        {dir.File("gone/missing.CFG"), 3},
        {dir.File("sub"), 5},
    };
    for (const Row& row : rows) {
        Assign(file, row.path);
        Reset(file);
        EXPECT_EQ(PendingStatus(), row.status) << row.path;
        EXPECT_EQ(IOResult(), row.status) << row.path;
        EXPECT_EQ(IOResult(), 0) << row.path;
    }
}

TEST_F(DosFileTest, ShortReadLeavesStatus100AndTheBytesRead) {
    dir.Write("a", Bytes{1, 2, 3});
    Assign(file, dir.File("a"));
    Reset(file);
    Bytes into(5, 9);
    EXPECT_EQ(BlockRead(file, into), 3u);
    EXPECT_EQ(into, (Bytes{1, 2, 3, 9, 9}));
    EXPECT_EQ(IOResult(), 100);
    Close(file);
    EXPECT_EQ(IOResult(), 0);
}

TEST_F(DosFileTest, PendingStatusStopsFurtherOperations) {
    Assign(file, dir.File("missing"));
    Reset(file);
    DosFile other;
    Assign(other, dir.File("new"));
    Rewrite(other);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_FALSE(dir.Read("new").has_value());
}

TEST_F(DosFileTest, IoCheckStopsTheProgramWithTheStatus) {
    Assign(file, dir.File("missing"));
    Reset(file);
    try {
        IoCheck();
        FAIL();
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.exitCode, 2);
        EXPECT_EQ(end.report, "lastuser-setup: runtime error 2 (file not found): " + dir.File("missing"));
    }
}

TEST_F(DosFileTest, RewriteReplacesOnlyOnCloseAndKeepsNoTemporaryFile) {
    dir.Write("c", Bytes{7, 7});
    Assign(file, dir.File("c"));
    Rewrite(file);
    BlockWrite(file, Bytes{1, 2, 3});
    EXPECT_EQ(dir.Read("c"), (Bytes{7, 7}));  // the old file stands until the new one is whole
    Close(file);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(dir.Read("c"), (Bytes{1, 2, 3}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"c"});
}

TEST_F(DosFileTest, LinkToADeviceIsWrittenInPlace) {
    std::filesystem::create_symlink("/dev/null", dir.File("dev"));
    Assign(file, dir.File("dev"));
    Rewrite(file);
    BlockWrite(file, Bytes{1, 2, 3});
    Close(file);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"dev"});
}

TEST_F(DosFileTest, NewFileTakesTheUmaskPermissions) {
    mode_t old = ::umask(022);
    Assign(file, dir.File("n"));
    Rewrite(file);
    Close(file);
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("n").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(DosFileTest, UnfinishedSaveIsDiscarded) {
    Assign(file, dir.File("u"));
    Rewrite(file);
    BlockWrite(file, Bytes{1});
    EXPECT_EQ(dir.Entries().size(), 1u);  // the temporary file
    DiscardUnfinishedSaves();
    EXPECT_TRUE(dir.Entries().empty());
}

TEST_F(DosFileTest, TextFilesAppendLinesWithCrLf) {
    Assign(file, dir.File("log"));
    Append(file);
    EXPECT_EQ(IOResult(), 2);
    RewriteText(file);
    WriteLine(file, "one");
    Close(file);
    Append(file);
    WriteLine(file, "two");
    Close(file);
    EXPECT_EQ(IOResult(), 0);
    auto bytes = dir.Read("log");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "one\r\ntwo\r\n");

    Assign(file, dir.File("gone/log"));
    Append(file);
    EXPECT_EQ(IOResult(), 3);
}

}  // namespace
}  // namespace platform
