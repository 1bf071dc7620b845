#include "platform/files/file_status.h"

#include <cerrno>
#include <utility>

namespace platform {
namespace {

std::string cause;

// open, creat, linkat, renameat, fchown and the like. What is not a missing
// name, a full handle table or a device error is a file that cannot be opened
// as asked: EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EBUSY, EEXIST, ENXIO (a FIFO
// without a reader, a socket), ENODEV, EOPNOTSUPP, EXDEV, EMLINK, ENOTEMPTY,
// EINVAL, EOVERFLOW, EFBIG, EAGAIN (a lease), EFAULT.
int NamingStatus(int error, bool creating) {
    switch (error) {
    case ENOENT: return creating ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE:
    case ENOMEM: return 4;
    case EBADF: return 6;
    case EIO: return creating ? 101 : 100;
    case ENOSPC:
    case EDQUOT: return 101;
    default: return 5;
    }
}

// read: every failure is a disk read error (EIO, EAGAIN from a device with
// nothing to give, EINVAL, EOVERFLOW, ENXIO, ECONNRESET, EFAULT), but for a
// directory and a handle that is not open.
int ReadStatus(int error) {
    switch (error) {
    case EBADF: return 6;
    case EISDIR: return 5;
    default: return 100;
    }
}

// write, fsync, ftruncate, close: a refusal is access denied (a sealed,
// immutable or read-only file); everything else is a disk write error
// (ENOSPC, EDQUOT, EFBIG, EIO, EPIPE, EAGAIN from a device that takes
// nothing, EINVAL, ECONNRESET, ENXIO, EFAULT).
int WriteStatus(int error) {
    switch (error) {
    case EBADF: return 6;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    default: return 101;
    }
}

}  // namespace

int StatusFromErrno(int error, FileStep step) {
    switch (step) {
    case FileStep::Open: return NamingStatus(error, false);
    case FileStep::Create: return NamingStatus(error, true);
    case FileStep::Read: return ReadStatus(error);
    case FileStep::Write: return WriteStatus(error);
    }
    return WriteStatus(error);
}

void NoteCause(std::string text) { cause = std::move(text); }

std::string TakeCause() {
    std::string text = std::move(cause);
    cause.clear();
    return text;
}

}  // namespace platform
