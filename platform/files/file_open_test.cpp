#include "platform/files/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

// A file comes back blocking, with its access mode and O_APPEND as asked, and
// with the status of the very file the descriptor holds, made or found.
TEST(FileOpenTest, AnOpenedFileIsBlockingWithTheFlagsAskedAndItsOwnStatus) {
    struct Row {
        const char* name;
        int flags;
        OpenWay way;
    };
    const Row rows[] = {
        {"read", O_RDONLY, OpenWay::Existing},
        {"written", O_WRONLY, OpenWay::Existing},
        {"appended to", O_WRONLY | O_APPEND, OpenWay::Existing},
        {"made to append to", O_WRONLY | O_APPEND, OpenWay::New},
        {"made to read and write", O_RDWR, OpenWay::New},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory dir;
        if (row.way == OpenWay::Existing) dir.Write("f", {1, 2, 3});
        OpenedFile opened;
        ASSERT_EQ(OpenFile(FileName(dir.File("f")), row.flags, row.way, opened), DosStatus::Ok);
        EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & (O_ACCMODE | O_APPEND | O_NONBLOCK), row.flags);
        struct stat now {};
        ASSERT_EQ(::fstat(opened.fd, &now), 0);
        EXPECT_EQ(opened.info.st_ino, now.st_ino);
        EXPECT_EQ(opened.info.st_size, now.st_size);
        EXPECT_EQ(opened.created, row.way == OpenWay::New);
        CloseOpened(opened);
    }
}

}  // namespace
}  // namespace platform
