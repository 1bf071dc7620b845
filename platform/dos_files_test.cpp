/*
 * Exercises the DOS file layer on real files in a temporary directory: status codes, saves that
 * replace a file or write it in place, links, devices, permissions and text lines. The usual path
 * is Assign, an open, a transfer, Close and then IOResult, which both reports the status and
 * clears it for the next step. The status and FileMode are global to the process, so a test that
 * leaves either one changed affects what runs after it. Tests that give files to another user skip
 * themselves unless run as root.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/file_open.h"
#include "platform/memory_host.h"
#include "platform/temp_directory.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What a DOS program saw, by step: the errnos each system call can give.
TEST(DosFiles, StatusFromErrno) {
    using enum FileStep;
    // The step is part of the key because one errno can mean different things: ENOENT is 2 when
    // opening but 3 when creating, and EIO is 100 when opening or reading but 101 when creating or
    // writing.
    struct Row { int error; FileStep step; int status; };
    const Row rows[] = {
        {ENOENT, Open, 2},       {ENOENT, Create, 3},   {ENOTDIR, Open, 3},     {ENAMETOOLONG, Create, 3},
        {ELOOP, Open, 3},        {EMFILE, Open, 4},     {ENFILE, Create, 4},    {ENOMEM, Open, 4},
        {EACCES, Open, 5},       {EPERM, Create, 5},    {EROFS, Create, 5},     {EISDIR, Open, 5},
        {ETXTBSY, Open, 5},      {EBUSY, Create, 5},    {EEXIST, Create, 5},    {ENXIO, Open, 5},
        {ENODEV, Open, 5},       {EOPNOTSUPP, Create, 5}, {EXDEV, Create, 5},   {EMLINK, Create, 5},
        {ENOTEMPTY, Create, 5},  {EINVAL, Open, 5},     {EOVERFLOW, Open, 5},   {EAGAIN, Open, 5},
        {EIO, Open, 100},        {EIO, Create, 101},    {ENOSPC, Create, 101},  {EDQUOT, Create, 101},
        {EBADF, Open, 6},        {EBADF, Read, 6},      {EBADF, Write, 6},
        {EIO, Read, 100},        {EAGAIN, Read, 100},   {EINVAL, Read, 100},    {EISDIR, Read, 5},
        {ENOSPC, Write, 101},    {EDQUOT, Write, 101},  {EFBIG, Write, 101},    {EIO, Write, 101},
        {EPIPE, Write, 101},     {EAGAIN, Write, 101},  {EINVAL, Write, 101},   {EPERM, Write, 5},
        {EACCES, Write, 5},      {EROFS, Write, 5},
    };
    // The errno name and step go into the message because all rows share one assertion, whose line
    // number would not tell which row failed.
    for (const Row& row : rows)
        EXPECT_EQ(StatusFromErrno(row.error, row.step), row.status)
            << strerrorname_np(row.error) << " at step " << static_cast<int>(row.step);
}

// Googletest builds a new fixture for each test, so the directory and the closed DosFile start
// fresh every time.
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
        // PendingStatus is asked first because it leaves the status in place. The two IOResult
        // calls after it show that the first returns the code and clears it, so the second gives
        // 0.
        EXPECT_EQ(PendingStatus(), row.status) << row.path;
        EXPECT_EQ(IOResult(), row.status) << row.path;
        EXPECT_EQ(IOResult(), 0) << row.path;
    }
}

TEST_F(DosFileTest, ShortReadLeavesStatus100AndTheBytesRead) {
    dir.Write("a", Bytes{1, 2, 3});
    Assign(file, dir.File("a"));
    Reset(file);
    // The buffer is longer than the file and filled with 9, so the last two places show that
    // nothing beyond the three bytes read was touched.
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
    // With status 2 pending, Rewrite has to return before it does anything: the code stays 2 and
    // no file "new" appears.
    Rewrite(other);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_FALSE(dir.Read("new").has_value());
}

TEST_F(DosFileTest, IoCheckStopsTheProgramWithTheStatus) {
    Assign(file, dir.File("missing"));
    Reset(file);
    try {
        IoCheck();
        // Reached only if IoCheck returns; a pending status must leave through the ProgramEnded
        // exception.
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
    // The listing would also show a hidden temporary such as ".c.Ab12Cd", so a single entry proves
    // that it was renamed and not copied.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"c"});
}

// Replacing by rename would put a regular file where the link or the device node was. Both must
// still be there afterwards, with no temporary beside the link.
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
    // Fixing the umask makes the result independent of the environment: 0666 & ~022 is 0644. The
    // old value is put back because the umask belongs to the whole process.
    mode_t old = ::umask(022);
    Assign(file, dir.File("n"));
    Rewrite(file);
    Close(file);
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("n").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(DosFileTest, AnAbandonedSaveLeavesNothingAndTheOldFileWhole) {
    dir.Write("u", Bytes{7, 7});
    Assign(file, dir.File("u"));
    Rewrite(file);
    BlockWrite(file, Bytes{1});
    // Removes the temporary while the file is still open, so the DosFile goes on holding a handle
    // to a file without a name.
    DiscardUnfinishedSaves();
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"u"});
    DosFile missing;
    Assign(missing, dir.File("missing"));
    // This failure is there to leave a status pending, which makes the Close below drop the save.
    // The 2 read afterwards comes from here and shows that Close did not overwrite it.
    Reset(missing);
    Close(file);  // with a status pending: nothing is saved
    EXPECT_EQ(IOResult(), 2);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"u"});
    EXPECT_EQ(dir.Read("u"), (Bytes{7, 7}));
}

// Uses lstat, so a path that is a link reports the link itself. A failure is recorded without
// ending the test, and the result is then all zeros.
struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Runs a whole save with no test between the steps. A failure in an early one blocks the later
// ones and keeps its code, so the caller finds it with a single IOResult.
void Save(const std::string& path, const Bytes& bytes) {
    DosFile file;
    Assign(file, path);
    Rewrite(file);
    BlockWrite(file, bytes);
    Close(file);
}

// Who may set a file's owner: root (CI), or nobody here.
bool CanChown() { return ::geteuid() == 0; }
// Numeric ids need no account behind them for chown to accept them.
constexpr uid_t OtherUser = 12345;
constexpr gid_t OtherGroup = 12346;

TEST_F(DosFileTest, ASaveIsARenameThatKeepsOwnerGroupAndMode) {
    if (!CanChown()) GTEST_SKIP() << "giving a file to another user needs root";
    dir.Write("c", Bytes{7, 7, 7});
    ASSERT_EQ(::chown(dir.File("c").c_str(), OtherUser, OtherGroup), 0);
    ASSERT_EQ(::chmod(dir.File("c").c_str(), 02640), 0);
    struct stat before = StatOf(dir.File("c"));
    Save(dir.File("c"), Bytes{1, 2});
    EXPECT_EQ(IOResult(), 0);
    struct stat after = StatOf(dir.File("c"));
    // A new inode number under the same name shows that another file took its place; writing in
    // place would have kept the number.
    EXPECT_NE(after.st_ino, before.st_ino) << "not replaced by a rename";
    EXPECT_EQ(after.st_uid, OtherUser);
    EXPECT_EQ(after.st_gid, OtherGroup);
    // The mask 07777 takes in the set-group-ID bit of 02640, which 0777 would hide.
    EXPECT_EQ(after.st_mode & 07777, 02640u);
    EXPECT_EQ(dir.Read("c"), (Bytes{1, 2}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"c"});
}

// Hard links and a link's target: the new contents reach every name, written
// in place; a link into another directory takes no new file there.
TEST_F(DosFileTest, AHardLinkedFileAndALinkedOneInAnotherDirectoryAreWrittenInPlace) {
    // The old contents are longer than the new, so a write in place that did not truncate would
    // show up as {1, 2, 7, 7}.
    dir.Write("c", Bytes{7, 7, 7, 7});
    std::filesystem::create_hard_link(dir.File("c"), dir.File("other"));
    struct stat before = StatOf(dir.File("c"));
    Save(dir.File("c"), Bytes{1, 2});
    EXPECT_EQ(IOResult(), 0);
    // The same inode is what keeps the name "other" attached to the new contents; a rename would
    // leave it with the old bytes.
    EXPECT_EQ(StatOf(dir.File("c")).st_ino, before.st_ino);
    EXPECT_EQ(dir.Read("other"), (Bytes{1, 2}));

    std::filesystem::create_directory(dir.path() / "real");
    dir.Write("real/t", Bytes{9});
    before = StatOf(dir.File("real/t"));
    std::filesystem::create_symlink("real/t", dir.File("link"));
    Save(dir.File("link"), Bytes{3, 4});
    EXPECT_EQ(IOResult(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
    EXPECT_EQ(dir.Read("real/t"), (Bytes{3, 4}));
    EXPECT_EQ(StatOf(dir.File("real/t")).st_ino, before.st_ino);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"c", "link", "other", "real"}));

    // A link to a file in the same directory is still replaced whole.
    std::filesystem::create_symlink("c", dir.File("near"));
    // Removing the second name leaves "c" with one hard link, so the save through "near" is free
    // to replace it and the inode must change.
    std::filesystem::remove(dir.File("other"));
    before = StatOf(dir.File("c"));
    Save(dir.File("near"), Bytes{5});
    EXPECT_EQ(IOResult(), 0);
    EXPECT_NE(StatOf(dir.File("c")).st_ino, before.st_ino);
    EXPECT_EQ(dir.Read("c"), Bytes{5});
}

TEST_F(DosFileTest, ALinkToAMissingFileIsRefusedAndNothingMadeThrough) {
    std::filesystem::create_directory(dir.path() / "real");
    std::filesystem::create_symlink("real/t", dir.File("link"));
    // The directory "real" exists, so only the missing target stands in the way. Creating "real/t"
    // through the link would be possible, and the test asks that it is not done.
    Save(dir.File("link"), Bytes{3, 4});
    EXPECT_EQ(IOResult(), 5);
    Assign(file, dir.File("link"));
    Reset(file);
    EXPECT_EQ(IOResult(), 5);  // opened for writing too
    FileMode = OpenModeReadOnly;
    Reset(file);
    EXPECT_EQ(IOResult(), 2);  // only read, it is a missing file
    // FileMode is global, so it goes back to read/write before the remaining opens and later
    // tests.
    FileMode = OpenModeCompatibility;
    Append(file);
    EXPECT_EQ(IOResult(), 5);
    CreateText(file);
    EXPECT_EQ(IOResult(), 5);
    EXPECT_FALSE(std::filesystem::exists(dir.File("real/t")));
}

// A hidden copy from a killed save goes with the next save once it is old;
// a young one may be a save under way and stays, as do other names.
TEST_F(DosFileTest, TheNextSaveRemovesOldLeftoversOfKilledSaves) {
    // The accepted name is a dot, the file's own name, another dot and six letters or digits. Five
    // characters, a hyphen among them or another file's name must each be turned down.
    EXPECT_TRUE(IsLeftoverName(".lastuser.CFG.Ab12Cd", "lastuser.CFG"));
    EXPECT_FALSE(IsLeftoverName(".lastuser.CFG.Ab12C", "lastuser.CFG"));
    EXPECT_FALSE(IsLeftoverName(".lastuser.CFG.Ab1-Cd", "lastuser.CFG"));
    EXPECT_FALSE(IsLeftoverName(".FLGPROT.CFG.Ab12Cd", "lastuser.CFG"));
    for (const char* name : {".c.OLD123", ".c.young1", ".c.OLD1234", ".d.OLD123"}) dir.Write(name, Bytes{1});
    // The access time is left alone and the modification time goes back by twice LeftoverAge, well
    // past the limit. ".c.young1" is not in the loop below and so keeps its present time.
    const timespec old[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2 * LeftoverAge.count(), 0}};
    for (const char* name : {".c.OLD123", ".c.OLD1234", ".d.OLD123"})
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.File(name).c_str(), old, 0), 0);
    Save(dir.File("c"), Bytes{1});
    EXPECT_EQ(IOResult(), 0);
    // Only ".c.OLD123" goes. ".c.OLD1234" is old but has seven characters at the end, ".d.OLD123"
    // belongs to another file and ".c.young1" is too recent.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{".c.OLD1234", ".c.young1", ".d.OLD123", "c"}));
}

// Every way of opening a file, against what must not be opened: nothing
// blocks, nothing is written, and the status is 5.
TEST_F(DosFileTest, OnlyRegularFilesAndCharacterDevicesOpenAndReadOnlyHoldsForEveryOpen) {
    using Open = void (*)(DosFile&);
    const std::pair<const char*, Open> opens[] = {
        {"Reset", Reset}, {"Rewrite", Rewrite}, {"Append", Append}, {"CreateText", CreateText}};
    // This mode opens for reading and writing, which is why Reset too must refuse the file without
    // write permission.
    FileMode = OpenModeDenyNone;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = dir.File("socket");
    // sun_path is a fixed array, so a long temporary directory must stop the test before the copy.
    // The strict comparison leaves room for a final zero, which the zeroed address supplies.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    dir.Write("readonly", Bytes{5, 5});
    ::chmod(dir.File("readonly").c_str(), 0444);
    std::filesystem::create_directory(dir.path() / "directory");
    for (const char* name : {"fifo", "socket", "readonly", "directory"}) {
        for (auto [what, open] : opens) {
            Assign(file, dir.File(name));
            open(file);
            EXPECT_EQ(IOResult(), 5) << what << " " << name;
            EXPECT_EQ(file.state, FileState::Closed) << what << " " << name;
        }
    }
    ::close(listener);
    EXPECT_EQ(dir.Read("readonly"), (Bytes{5, 5}));
    // The four names and nothing else: no refused open may leave a temporary file behind.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"directory", "fifo", "readonly", "socket"}));
}

TEST_F(DosFileTest, ACharacterDeviceIsUsedWithoutWaiting) {
    std::filesystem::create_symlink("/dev/null", dir.File("null"));
    Assign(file, dir.File("null"));
    Reset(file);
    Bytes into(3);
    // /dev/null reports the end of the file at once, so the read gives 0 bytes and the short count
    // leaves status 100.
    EXPECT_EQ(BlockRead(file, into), 0u);
    EXPECT_EQ(IOResult(), 100);
    Close(file);
    std::filesystem::create_symlink("/dev/full", dir.File("full"));
    Save(dir.File("full"), Bytes{1});
    // /dev/full fails each write with ENOSPC, which gives 101.
    EXPECT_EQ(IOResult(), 101);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// In any directory, sticky or not: a link of a third account is never followed.
TEST(DosFiles, LinksFollowOnlyForRootTheUserOrTheDoorDirectorysOwner) {
    // A link is followed when its owner is root, the user or the directory's owner. In the first
    // row the user is root, yet a link of 12345 in root's directory is still refused.
    struct Row { uid_t directoryOwner; uid_t linkOwner; uid_t user; bool followed; };
    const Row rows[] = {
        {0, 12345, 0, false},    {0, 0, 0, true},         {12345, 12345, 0, true},   {0, 12345, 12345, true},
        {12346, 12345, 12347, false}, {12346, 0, 12347, true}, {12346, 12346, 12347, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LinkMayBeFollowed(row.linkOwner, row.directoryOwner, row.user), row.followed)
            << "dir of " << row.directoryOwner << ", link of " << row.linkOwner << ", user " << row.user;
}

TEST_F(DosFileTest, AnotherUsersLinkInAStickySharedDirectoryIsNotFollowed) {
    if (!CanChown()) GTEST_SKIP() << "a link of another user needs root";
    dir.Write("victim", Bytes{6, 6});
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    std::filesystem::create_symlink("victim", dir.File("planted"));
    // lchown changes the link itself, where chown would follow it and give away "victim".
    ASSERT_EQ(::lchown(dir.File("planted").c_str(), OtherUser, OtherGroup), 0);
    std::filesystem::create_symlink("victim", dir.File("own"));
    using Open = void (*)(DosFile&);
    for (Open open : {Reset, Rewrite, Append}) {
        Assign(file, dir.File("planted"));
        open(file);
        EXPECT_EQ(IOResult(), 5);
        Assign(file, dir.File("own"));
        open(file);
        EXPECT_EQ(IOResult(), 0);
        Close(file);
        EXPECT_EQ(IOResult(), 0);
    }
    // Rewrite through "own" saves without writing a byte, so the empty result is what it left;
    // Reset and Append do not remove contents.
    EXPECT_EQ(dir.Read("victim"), Bytes{});  // emptied through the user's own link only
}

TEST_F(DosFileTest, TextFilesAppendLinesWithCrLf) {
    Assign(file, dir.File("log"));
    Append(file);
    EXPECT_EQ(IOResult(), 2);
    CreateText(file);
    WriteLine(file, "one");
    Close(file);
    Append(file);
    WriteLine(file, "two");
    Close(file);
    EXPECT_EQ(IOResult(), 0);
    CreateText(file);  // never emptied: only a file not there is made
    EXPECT_EQ(IOResult(), 5);
    auto bytes = dir.Read("log");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "one\r\ntwo\r\n");

    // With the directory missing too, the status is 3, where the missing file in an existing
    // directory gave 2 above.
    Assign(file, dir.File("gone/log"));
    Append(file);
    EXPECT_EQ(IOResult(), 3);
}

}  // namespace
}  // namespace platform
