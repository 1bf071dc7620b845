/*
 * Runs pairs of errno and file step through StatusFromErrno and compares the DOS status number
 * that comes out with the expected one.
 */
#include "platform/files/file_status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// What a DOS program saw, by step: the errnos each system call can give.
TEST(FileStatus, StatusFromErrno) {
    using enum FileStep;
    // The expected status is a bare number, not an enumerator, so renumbering DosStatus fails here
    // too.
    struct Row { int error; FileStep step; int status; };
    // An errno is repeated where the step decides: EINVAL gives 5 at Open, 100 at Read and 101 at
    // Write. Rows such as EBUSY at Create reach 5 only through the default branch.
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
    // EXPECT_EQ lets the loop go on after a mismatch; the message must name the row, as all share
    // one source line.
    for (const Row& row : rows)
        EXPECT_EQ(StatusNumber(StatusFromErrno(row.error, row.step)), row.status)
            << strerrorname_np(row.error) << " at step " << static_cast<int>(row.step);
}

}  // namespace
}  // namespace platform
