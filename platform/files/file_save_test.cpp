#include "platform/files/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FileSaveTest : public ::testing::Test {
protected:
    TempDirectory dir;
};

struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// A whole save as the DOS files make it (Rewrite, then Close); Ok or the status.
DosStatus Save(const std::string& path, const Bytes& bytes) {
    FileSave save;
    FileResult result = BeginSave(FileName(path), save);
    if (result == DosStatus::Ok) result = FinishSave(save, bytes);
    return result.status;
}

// Only the same bytes, no more and no fewer, make a save that would change nothing.
TEST_F(FileSaveTest, AFileHoldsAnImageOnlyByteForByte) {
    const Bytes image{1, 2, 3};
    struct Row {
        const char* name;
        std::optional<Bytes> file;  // nothing: no file
        bool holds;
    };
    const Row rows[] = {
        {"the same bytes", image, true},         {"a byte more", Bytes{1, 2, 3, 0}, false},
        {"a byte fewer", Bytes{1, 2}, false},    {"another byte", Bytes{1, 2, 4}, false},
        {"no file", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(dir.File("f"));
        if (row.file) dir.Write("f", *row.file);
        EXPECT_EQ(FileHolds(FileName(dir.File("f")), image), row.holds);
    }
}

// Who may set a file's owner: root (CI), or nobody here.
bool CanChown() { return ::geteuid() == 0; }
constexpr uid_t OtherUser = 12345;
constexpr gid_t OtherGroup = 12346;

TEST_F(FileSaveTest, ASaveIsARenameThatKeepsOwnerGroupAndMode) {
    if (!CanChown()) GTEST_SKIP() << "giving a file to another user needs root";
    dir.Write("c", Bytes{7, 7, 7});
    ASSERT_EQ(::chown(dir.File("c").c_str(), OtherUser, OtherGroup), 0);
    ASSERT_EQ(::chmod(dir.File("c").c_str(), 02640), 0);
    struct stat before = StatOf(dir.File("c"));
    EXPECT_EQ(Save(dir.File("c"), Bytes{1, 2}), DosStatus::Ok);
    struct stat after = StatOf(dir.File("c"));
    EXPECT_NE(after.st_ino, before.st_ino) << "not replaced by a rename";
    EXPECT_EQ(after.st_uid, OtherUser);
    EXPECT_EQ(after.st_gid, OtherGroup);
    EXPECT_EQ(after.st_mode & 07777, 02640u);
    EXPECT_EQ(dir.Read("c"), (Bytes{1, 2}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"c"});
}

// Hard links and a link's target: the new contents reach every name, written
// in place; a link into another directory takes no new file there.
TEST_F(FileSaveTest, AHardLinkedFileAndALinkedOneInAnotherDirectoryAreWrittenInPlace) {
    dir.Write("c", Bytes{7, 7, 7, 7});
    std::filesystem::create_hard_link(dir.File("c"), dir.File("other"));
    struct stat before = StatOf(dir.File("c"));
    EXPECT_EQ(Save(dir.File("c"), Bytes{1, 2}), DosStatus::Ok);
    EXPECT_EQ(StatOf(dir.File("c")).st_ino, before.st_ino);
    EXPECT_EQ(dir.Read("other"), (Bytes{1, 2}));

    std::filesystem::create_directory(dir.path() / "real");
    dir.Write("real/t", Bytes{9});
    before = StatOf(dir.File("real/t"));
    std::filesystem::create_symlink("real/t", dir.File("link"));
    EXPECT_EQ(Save(dir.File("link"), Bytes{3, 4}), DosStatus::Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
    EXPECT_EQ(dir.Read("real/t"), (Bytes{3, 4}));
    EXPECT_EQ(StatOf(dir.File("real/t")).st_ino, before.st_ino);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"c", "link", "other", "real"}));

    // A link to a file in the same directory is still replaced whole.
    std::filesystem::create_symlink("c", dir.File("near"));
    std::filesystem::remove(dir.File("other"));
    before = StatOf(dir.File("c"));
    EXPECT_EQ(Save(dir.File("near"), Bytes{5}), DosStatus::Ok);
    EXPECT_NE(StatOf(dir.File("c")).st_ino, before.st_ino);
    EXPECT_EQ(dir.Read("c"), Bytes{5});
}

// A hidden copy from a killed save goes with the next save once it is old;
// a young one may be a save under way and stays, as do a user's own files
// whose names only look alike (the old six-letter form among them), a file
// with another link and, for root, another account's file.
TEST_F(FileSaveTest, TheNextSaveRemovesOldLeftoversOfKilledSavesAndNothingElse) {
    EXPECT_TRUE(IsLeftoverName(".lastuser.CFG.lastuser-setup-Ab12Cd34Ef56.tmp", "lastuser.CFG"));
    for (const char* other : {".lastuser.CFG.lastuser-setup-Ab12Cd34Ef5.tmp", ".lastuser.CFG.lastuser-setup-Ab12Cd34Ef5-.tmp",
                              ".lastuser.CFG.lastuser-setup-Ab12Cd34Ef56.tm", ".FLGPROT.CFG.lastuser-setup-Ab12Cd34Ef56.tmp",
                              ".lastuser.CFG.backup", ".lastuser.CFG.Ab12Cd"})
        EXPECT_FALSE(IsLeftoverName(other, "lastuser.CFG")) << other;
    const std::string form = ".c.lastuser-setup-", tail = ".tmp";
    const std::string removed = form + "OLD123456789" + tail, young = form + "young1234567" + tail,
                      linked = form + "linked123456" + tail, foreign = form + "foreign12345" + tail;
    const std::vector<std::string> old = {removed, linked, foreign, ".c.OLD123", ".c.backup", ".d.lastuser-setup-OLD123456789.tmp"};
    for (const std::string& name : old) dir.Write(name, Bytes{1});
    dir.Write(young, Bytes{1});
    std::filesystem::create_hard_link(dir.File(linked), dir.File("second-link"));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(dir.File(foreign).c_str(), 12347, 12347), 0);
    }
    const timespec aged[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2 * LeftoverAge.count(), 0}};
    for (const std::string& name : old) ASSERT_EQ(::utimensat(AT_FDCWD, dir.File(name).c_str(), aged, 0), 0);
    EXPECT_EQ(Save(dir.File("c"), Bytes{1}), DosStatus::Ok);
    std::vector<std::string> kept = {".c.OLD123", ".c.backup", ".d.lastuser-setup-OLD123456789.tmp", foreign, linked,
                                     young, "c", "second-link"};
    if (!root) std::erase(kept, foreign);  // the acting account's own: removed
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dir.Entries(), kept);
}

}  // namespace
}  // namespace platform
