/*
 * Builds a small tree of directories and links in a temporary directory, then runs a table of
 * walks from a descriptor of its top. The reached directory is only a descriptor, so it is
 * compared with the expected path by inode. Rows that expect an error check nothing but the error
 * code.
 */
#include "platform/files/path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

// Where a walk ends: the directory it names (by inode), the last name, the links followed.
TEST(PathWalk, FollowsEachLinkItselfAndStopsAtTheLastName) {
    TempDirectory dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "a/b");
    dir.Write("a/b/file", {1});
    fs::create_symlink("a/b", dir.File("relative"));
    // An absolute target restarts at the root and passes through the temporary directory's own
    // path, so a link in that path would add to the counts below.
    fs::create_symlink(dir.File("a"), dir.File("absolute"));
    // Resolved from a/b, where the link lies: up to a, then b/file. Reached through "absolute",
    // that makes two links.
    fs::create_symlink("../b/file", dir.File("a/b/up"));
    fs::create_symlink("loop", dir.File("loop"));
    // Here a directory on the way is missing, which fails; the next link lacks only its last name,
    // which succeeds with "missing".
    fs::create_symlink("gone/file", dir.File("dangling-directory"));
    fs::create_symlink("missing", dir.File("a/b/dangling"));
    struct Row { std::string path; int error; std::string directory; std::string name; std::size_t links; };
    const Row rows[] = {
        {"a/b/file", 0, "a/b", "file", 0},
        {"relative/file", 0, "a/b", "file", 1},
        {"absolute/b/up", 0, "a/b", "file", 2},
        {"relative", 0, "a", "b", 1},
        {"a/b/dangling", 0, "a/b", "missing", 1},
        {"a/b/", 0, "a", "b", 0},
        {"a/b/.", 0, "a/b", ".", 0},
        {"loop", ELOOP, "", "", 0},
        {"dangling-directory", ENOENT, "", "", 0},
        {"a/b/file/x", ENOTDIR, "", "", 0},
    };
    int start = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(start, 0);
    for (const Row& row : rows) {
        ReachedName reached;
        EXPECT_EQ(WalkPath(start, row.path, reached), row.error) << row.path;
        // A failed walk leaves no descriptor to close.
        if (row.error != 0) continue;
        struct stat got {};
        struct stat want {};
        ASSERT_EQ(::fstat(reached.directory, &got), 0) << row.path;
        ASSERT_EQ(::stat(dir.File(row.directory).c_str(), &want), 0) << row.path;
        EXPECT_EQ(got.st_ino, want.st_ino) << row.path;
        EXPECT_EQ(reached.name, row.name) << row.path;
        EXPECT_EQ(reached.linkOwners.size(), row.links) << row.path;
        // The test made the links, so they belong to its effective user; a row without links
        // compares that id with itself.
        EXPECT_EQ(reached.linkOwners.empty() ? ::geteuid() : reached.linkOwners.front(), ::geteuid()) << row.path;
        ::close(reached.directory);
    }
    ::close(start);
}

}  // namespace
}  // namespace platform
