/*
 * Runs the DOS file calls on real files in a temporary directory and compares the status they
 * leave with what is then on disk. The usual path is Assign, an open, reads or writes and Close,
 * after which IOResult or TakeIoFailure takes the status. Taking it matters as much as testing it:
 * the status is kept in the global Dos record, and one left pending turns the next operations into
 * no-ops. The open mode is kept there too, so a test that changes it changes its own later opens.
 * Cases that need root or ACLs are left out where the account or the filesystem cannot provide
 * them.
 */
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "platform/testing/memory_host.h"
#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

class DosFileTest : public ::testing::Test {
protected:
    MemoryHost host;
    TempDirectory dir;
    // Declared last and so destroyed first: an unclosed file gives up its descriptor and any
    // unfinished save while the directory still stands.
    DosFile file;
};

TEST_F(DosFileTest, OpenStatusesAndReadAndClear) {
    struct Row { std::string path; DosStatus status; };
    std::filesystem::create_directory(dir.path() / "sub");
    // The first two paths differ in what is missing: only the file in one, its directory in the
    // other. The third names a directory that does exist, so it is refused and not reported as
    // missing.
    const Row rows[] = {
        {dir.File("missing.CFG"), DosStatus::FileNotFound},
        {dir.File("gone/missing.CFG"), DosStatus::PathNotFound},
        {dir.File("sub"), DosStatus::AccessDenied},
    };
    for (const Row& row : rows) {
        Assign(file, FileName(row.path));
        Reset(file);
        // PendingStatus only looks, so the IOResult after it still finds the same status; the
        // second IOResult finds Ok because the first one cleared it.
        EXPECT_EQ(PendingStatus(), row.status) << row.path;
        EXPECT_EQ(IOResult(), row.status) << row.path;
        EXPECT_EQ(IOResult(), DosStatus::Ok) << row.path;
    }
}

TEST_F(DosFileTest, ShortReadLeavesStatus100AndTheBytesRead) {
    dir.Write("a", Bytes{1, 2, 3});
    Assign(file, FileName(dir.File("a")));
    Reset(file);
    // Filled with 9 so that bytes the read must not touch show up: three bytes arrive and the last
    // two stay 9.
    Bytes into(5, 9);
    EXPECT_EQ(BlockRead(file, into), 3u);
    EXPECT_EQ(into, (Bytes{1, 2, 3, 9, 9}));
    IoFailure failure = TakeIoFailure();
    EXPECT_EQ(failure.status, DosStatus::DiskReadError);
    EXPECT_EQ(failure.cause, "holds 3 bytes, 5 expected");
    Close(file);
    EXPECT_EQ(IOResult(), DosStatus::Ok);
    // A read after the first counts from where the file stood.
    Reset(file);
    Bytes two(2);
    EXPECT_EQ(BlockRead(file, two), 2u);
    EXPECT_EQ(BlockRead(file, into), 1u);
    // Two bytes were read before and five are asked for now, so the file would need 2 + 5 = 7
    // bytes; it holds 3, and just one was left to read.
    EXPECT_EQ(TakeIoFailure().cause, "holds 3 bytes, 7 expected");
    Close(file);
}

TEST_F(DosFileTest, PendingStatusStopsFurtherOperations) {
    Assign(file, FileName(dir.File("missing")));
    Reset(file);
    DosFile other;
    Assign(other, FileName(dir.File("new")));
    // Skipped because the failed Reset is still pending, so no file appears and the first failure
    // remains the one reported.
    Rewrite(other);
    EXPECT_EQ(IOResult(), DosStatus::FileNotFound);
    EXPECT_FALSE(dir.Read("new").has_value());
}

TEST_F(DosFileTest, IoCheckStopsTheProgramWithTheStatus) {
    Assign(file, FileName(dir.File("missing")));
    Reset(file);
    // The stop arrives here as a ProgramEnded exception, so FAIL is reached only if IoCheck
    // returns.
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
    Assign(file, FileName(dir.File("c")));
    Rewrite(file);
    BlockWrite(file, Bytes{1, 2, 3});
    EXPECT_EQ(dir.Read("c"), (Bytes{7, 7}));  // the old file stands until the new one is whole
    Close(file);
    EXPECT_EQ(IOResult(), DosStatus::Ok);
    EXPECT_EQ(dir.Read("c"), (Bytes{1, 2, 3}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"c"});
}

TEST_F(DosFileTest, NewFileTakesTheUmaskPermissions) {
    // The umask belongs to the whole process, so the old one is put back before any assertion can
    // leave the test. The bits of 0666 without those of 022 give the 0644 expected below.
    mode_t old = ::umask(022);
    Assign(file, FileName(dir.File("n")));
    Rewrite(file);
    Close(file);
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("n").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(DosFileTest, AnAbandonedSaveLeavesNothingAndTheOldFileWhole) {
    dir.Write("u", Bytes{7, 7});
    Assign(file, FileName(dir.File("u")));
    Rewrite(file);
    BlockWrite(file, Bytes{1});
    // Drops the save while `file` is still open, which leaves a later Close with an image but no
    // save to finish.
    DiscardUnfinishedSaves();
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"u"});
    DosFile missing;
    Assign(missing, FileName(dir.File("missing")));
    Reset(missing);
    Close(file);  // with a status pending: nothing is saved
    EXPECT_EQ(IOResult(), DosStatus::FileNotFound);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"u"});
    EXPECT_EQ(dir.Read("u"), (Bytes{7, 7}));
}

// Tests no status itself: after a failing step the rest are skipped, so the caller's IOResult or
// TakeIoFailure gets the first failure. The local file variable releases whatever a skipped Close
// left open.
void Save(const std::string& path, const Bytes& bytes) {
    DosFile file;
    Assign(file, FileName(path));
    Rewrite(file);
    BlockWrite(file, bytes);
    Close(file);
}

// An access ACL on `path` that lets one more account read it, written as the
// kernel's xattr (version 2, then tag, permissions and id per entry); false
// where the filesystem takes no ACLs.
bool GrantReadingAcl(const char* path) {
    // Two 16-bit fields and one 32-bit field fill 8 bytes without padding, which lets the array be
    // copied raw behind the 4-byte version: 4 + 5 * 8 = 44 bytes.
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t NoId = 0xFFFFFFFF;
    // Nobody but the owner gets write permission here, so a refusal in the ACL row comes from the
    // ACL being present, not from what it grants.
    const Entry entries[] = {
        {0x01, 7, NoId}, {0x02, 5, 12345}, {0x04, 5, NoId}, {0x10, 5, NoId}, {0x20, 5, NoId}};
    std::vector<std::uint8_t> value = {2, 0, 0, 0};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(entries);
    value.insert(value.end(), bytes, bytes + sizeof entries);
    return ::setxattr(path, "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

// Who may set a file's owner: root (CI), or nobody here.
bool CanChown() { return ::geteuid() == 0; }
// The expected cause in the hard link test spells this number out, so the two must change
// together.
constexpr uid_t OtherUser = 12345;
constexpr gid_t OtherGroup = 12346;

TEST_F(DosFileTest, ALinkToAMissingFileIsRefusedAndNothingMadeThrough) {
    std::filesystem::create_directory(dir.path() / "real");
    // The target is relative to the link's own directory. `real` exists and `t` does not, so a
    // plain create through the link would succeed and make the file.
    std::filesystem::create_symlink("real/t", dir.File("link"));
    Save(dir.File("link"), Bytes{3, 4});
    EXPECT_EQ(IOResult(), DosStatus::AccessDenied);
    Assign(file, FileName(dir.File("link")));
    Reset(file);
    EXPECT_EQ(IOResult(), DosStatus::AccessDenied);  // opened for writing too
    Dos.FileMode = OpenModeReadOnly;
    Reset(file);
    EXPECT_EQ(IOResult(), DosStatus::FileNotFound);  // only read, it is a missing file
    Dos.FileMode = OpenModeCompatibility;
    Append(file);
    EXPECT_EQ(IOResult(), DosStatus::AccessDenied);
    CreateText(file);
    EXPECT_EQ(IOResult(), DosStatus::AccessDenied);
    EXPECT_FALSE(std::filesystem::exists(dir.File("real/t")));
}

// Every way of opening a file, against what must not be opened: nothing
// blocks, nothing is read or written, and the status is 5. The devices are
// reached through links, as an account without mknod would place them.
TEST_F(DosFileTest, OnlyRegularFilesOpenAndReadOnlyHoldsForEveryOpen) {
    using Open = void (*)(DosFile&);
    const std::pair<const char*, Open> opens[] = {
        {"Reset", Reset}, {"Rewrite", Rewrite}, {"Append", Append}, {"CreateText", CreateText}};
    Dos.FileMode = OpenModeDenyNone;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = dir.File("socket");
    // The path must be shorter than the fixed array: the copy has no bound of its own, and the
    // zeroed rest ends the string.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    dir.Write("readonly", Bytes{5, 5});
    ::chmod(dir.File("readonly").c_str(), 0444);
    std::filesystem::create_directory(dir.path() / "directory");
    std::filesystem::create_symlink("/dev/null", dir.File("null"));
    std::filesystem::create_symlink("/dev/full", dir.File("full"));
    std::filesystem::create_symlink("/dev/tty", dir.File("tty"));
    // Also the listing expected at the end, so it stays in alphabetical order and names everything
    // made above; a leftover temporary would show as an extra entry.
    const std::vector<std::string> names = {"directory", "fifo", "full", "null", "readonly", "socket", "tty"};
    for (const std::string& name : names) {
        for (auto [what, open] : opens) {
            Assign(file, FileName(dir.File(name)));
            open(file);
            EXPECT_EQ(IOResult(), DosStatus::AccessDenied) << what << " " << name;
            EXPECT_EQ(file.state, FileState::Closed) << what << " " << name;
        }
    }
    ::close(listener);
    EXPECT_EQ(dir.Read("readonly"), (Bytes{5, 5}));
    EXPECT_EQ(dir.Entries(), names);
}

// A hard link is made by whoever may write some directory holding the file:
// a second name is written through only where no account but the acting one
// could have made it.
TEST_F(DosFileTest, AFileWithMoreLinksIsWrittenOnlyInADirectoryNoOtherAccountCanWrite) {
    struct Row {
        const char* directory;
        mode_t mode;
        bool acl;
        bool another;  // the directory is another account's (root only)
        const char* cause;  // nullptr: the save is made, through both names
    };
    // Each mode opens one way in: 02775 gives write to the group but not to others, 01757 to
    // others but not to the group. The sticky bit in the latter does not make the save acceptable.
    const Row rows[] = {
        {"closed to others", 0755, false, false, nullptr},
        {"writable by its group", 02775, false, false,
         "more than one hard link, and its directory is writable by its group"},
        {"writable by all", 01757, false, false,
         "more than one hard link, and its directory is writable by every account"},
        {"with an access ACL", 0755, true, false, "more than one hard link, and its directory has an access ACL"},
        {"another account's", 0755, false, true,
         "more than one hard link, and its directory belongs to uid 12345, not to root"},
    };
    for (const Row& row : rows) {
        if (row.another && !CanChown()) continue;
        // A fresh directory for each row, since the rows change its mode, ACL and owner.
        TempDirectory place;
        place.Write("a", Bytes{7, 7});
        std::filesystem::create_hard_link(place.File("a"), place.File("b"));
        ASSERT_EQ(::chmod(place.path().c_str(), row.mode), 0);
        if (row.another) {
            ASSERT_EQ(::chown(place.path().c_str(), OtherUser, OtherGroup), 0);
        }
        if (row.acl && !GrantReadingAcl(place.path().c_str())) {
            std::cout << "no ACLs on this filesystem: the ACL row is left out\n";
            continue;
        }
        Save(place.File("a"), Bytes{1, 2});
        IoFailure failure = TakeIoFailure();
        Bytes kept = row.cause == nullptr ? Bytes{1, 2} : Bytes{7, 7};
        EXPECT_EQ(failure.status, row.cause == nullptr ? DosStatus::Ok : DosStatus::AccessDenied) << row.directory;
        EXPECT_EQ(failure.cause, row.cause == nullptr ? "" : row.cause) << row.directory;
        // Read through the second name: new bytes here mean the shared file itself was written, as
        // a replacement of `a` alone would leave `b` with 7, 7.
        EXPECT_EQ(place.Read("b"), kept) << row.directory;
        // Reading the account's own file stays possible.
        Assign(file, FileName(place.File("b")));
        Dos.FileMode = OpenModeReadOnly;
        Reset(file);
        Dos.FileMode = OpenModeCompatibility;
        EXPECT_EQ(IOResult(), DosStatus::Ok) << row.directory;
        Close(file);
        ::chmod(place.path().c_str(), 0700);
        if (row.another) ::chown(place.path().c_str(), ::geteuid(), ::getegid());
    }
}

TEST_F(DosFileTest, AnotherUsersLinkInAStickySharedDirectoryIsNotFollowed) {
    if (!CanChown()) GTEST_SKIP() << "a link of another user needs root";
    dir.Write("victim", Bytes{6, 6});
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    std::filesystem::create_symlink("victim", dir.File("planted"));
    // Changes the owner of the link itself; chown would follow it and give away `victim` instead.
    ASSERT_EQ(::lchown(dir.File("planted").c_str(), OtherUser, OtherGroup), 0);
    std::filesystem::create_symlink("victim", dir.File("own"));
    using Open = void (*)(DosFile&);
    for (Open open : {Reset, Rewrite, Append}) {
        Assign(file, FileName(dir.File("planted")));
        open(file);
        EXPECT_EQ(IOResult(), DosStatus::AccessDenied);
        Assign(file, FileName(dir.File("own")));
        open(file);
        EXPECT_EQ(IOResult(), DosStatus::Ok);
        Close(file);
        EXPECT_EQ(IOResult(), DosStatus::Ok);
    }
    // The Rewrite round closes without writing, so an empty image replaces the two bytes; Reset
    // and Append change nothing.
    EXPECT_EQ(dir.Read("victim"), Bytes{});  // emptied through the user's own link only
}

TEST_F(DosFileTest, TextFilesAppendLinesWithCrLf) {
    Assign(file, FileName(dir.File("log")));
    Append(file);
    // Takes the status as well as testing it, without which the CreateText below would be skipped.
    EXPECT_EQ(IOResult(), DosStatus::FileNotFound);
    CreateText(file);
    WriteLine(file, "one");
    Close(file);
    // Opens the same file without a new Assign, as the variable keeps its name after Close.
    Append(file);
    WriteLine(file, "two");
    Close(file);
    EXPECT_EQ(IOResult(), DosStatus::Ok);
    CreateText(file);  // never emptied: only a file not there is made
    EXPECT_EQ(IOResult(), DosStatus::AccessDenied);
    auto bytes = dir.Read("log");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "one\r\ntwo\r\n");

    Assign(file, FileName(dir.File("gone/log")));
    Append(file);
    EXPECT_EQ(IOResult(), DosStatus::PathNotFound);
}

}  // namespace
}  // namespace platform
