#include "platform/files/made_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_open.h"
#include "platform/files/file_save.h"
#include "platform/files/file_status.h"

namespace platform {
namespace {

// The entry's status, links not followed; false when it is not there.
bool EntryStatus(const FileLocation& where, struct stat& info) {
    return ::fstatat(where.directory, where.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const FileName& path) {
    FileLocation where;
    std::optional<FileIdentity> identity;
    struct stat info {};
    if (LocateFile(path, where) == DosStatus::Ok && EntryStatus(where, info)) identity = {info.st_dev, info.st_ino};
    Release(where);
    return identity;
}

bool RemoveIfStillMade(const FileName& path, const FileIdentity& made, std::span<const std::uint8_t> bytes) {
    FileLocation where;
    struct stat info {};
    bool still = LocateFile(path, where) == DosStatus::Ok && EntryStatus(where, info) && S_ISREG(info.st_mode) &&
                 FileIdentity{info.st_dev, info.st_ino} == made && FileHolds(path, bytes);
    // The name, looked at once more: FileHolds opened it on its own.
    still = still && EntryStatus(where, info) && FileIdentity{info.st_dev, info.st_ino} == made;
    bool removed = still && ::unlinkat(where.directory, where.name.c_str(), 0) == 0;
    Release(where);
    return removed;
}

}  // namespace platform
