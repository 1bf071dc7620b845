#include "platform/files/file_status.h"

#include <cerrno>
#include <ostream>

namespace platform {
namespace {

using enum DosStatus;

// open, creat, linkat, renameat, fchown and the like. What is not a missing
// name, a full handle table or a device error is a file that cannot be opened
// as asked: EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EBUSY, EEXIST, ENXIO (a FIFO
// without a reader, a socket), ENODEV, EOPNOTSUPP, EXDEV, EMLINK, ENOTEMPTY,
// EINVAL, EOVERFLOW, EFBIG, EAGAIN (a lease), EFAULT.
DosStatus NamingStatus(int error, bool creating) {
    switch (error) {
    case ENOENT: return creating ? PathNotFound : FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PathNotFound;
    case EMFILE:
    case ENFILE:
    case ENOMEM: return TooManyOpenFiles;
    case EBADF: return InvalidHandle;
    case EIO: return creating ? DiskWriteError : DiskReadError;
    case ENOSPC:
    case EDQUOT: return DiskWriteError;
    default: return AccessDenied;
    }
}

// read: every failure is a disk read error (EIO, EAGAIN from a device with
// nothing to give, EINVAL, EOVERFLOW, ENXIO, ECONNRESET, EFAULT), but for a
// directory and a handle that is not open.
DosStatus ReadStatus(int error) {
    switch (error) {
    case EBADF: return InvalidHandle;
    case EISDIR: return AccessDenied;
    default: return DiskReadError;
    }
}

// write, fsync, ftruncate, close: a refusal is access denied (a sealed,
// immutable or read-only file); everything else is a disk write error
// (ENOSPC, EDQUOT, EFBIG, EIO, EPIPE, EAGAIN from a device that takes
// nothing, EINVAL, ECONNRESET, ENXIO, EFAULT).
DosStatus WriteStatus(int error) {
    switch (error) {
    case EBADF: return InvalidHandle;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return AccessDenied;
    default: return DiskWriteError;
    }
}

}  // namespace

DosStatus StatusFromErrno(int error, FileStep step) {
    switch (step) {
    case FileStep::Open: return NamingStatus(error, false);
    case FileStep::Create: return NamingStatus(error, true);
    case FileStep::Read: return ReadStatus(error);
    case FileStep::Write: return WriteStatus(error);
    }
    return WriteStatus(error);
}

std::ostream& operator<<(std::ostream& out, DosStatus status) {
    return out << StatusNumber(status) << " (" << StatusMeaning(status) << ")";
}

}  // namespace platform
