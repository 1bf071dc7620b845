// Opening the program's files: the one place where the rules for what may be
// opened live. A file's name is looked up in one directory: the door's, opened
// once (door_directory.h), for the door's files. No open ever waits; only
// regular files are files: a device, FIFO, socket or directory in a file's
// place is refused before it is opened. A regular file without any write
// permission bit is read-only, as the DOS read-only attribute was, even for
// root. A file with more than one hard link is opened only when it is the
// acting account's, and written only in a directory of the acting account's
// that no other account can write (no group or other write bit, no access
// ACL). Opening for writing takes a setuid bit (and a setgid bit with
// group execute) off the file first. A symbolic link, and every link on its
// way, is followed by the rule of link_trust.h; a link to a missing file is
// never created through.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/file_name.h"
#include "platform/files/file_status.h"

namespace platform {

// What an open gives: the descriptor, or the errno it failed with.
struct OpenResult {
    int fd = -1;
    int error = 0;  // errno when fd < 0
};

// A directory and a name in it.
struct FileLocation {
    int directory = -1;
    std::string name;
    // Closed by Release; a door file's directory is the run's and stays open.
    bool owned = true;
};

// Where `file` is looked up: the door's directory for a door file, under the
// name of its entry in any letter case (the one it was found as, else found
// now: FindDoorEntry), else the directory part of the path, opened now. Ok or
// the status (PathNotFound for a missing directory or a whole path longer
// than the system takes; AccessDenied for a door file with several entries
// and none spelled as asked).
FileResult LocateFile(const FileName& file, FileLocation& where);
void Release(FileLocation& where);

enum class OpenWay : std::uint8_t {
    Existing,  // the file must be there
    New,       // the file is made (O_CREAT|O_EXCL); one already there is not opened
};

struct OpenedFile {
    int fd = -1;
    struct stat info {};
    bool created = false;      // this open made the file (O_CREAT|O_EXCL)
    // Reached through a symbolic link; kept by a FileNotFound too, where it
    // tells a link to a missing file.
    bool throughLink = false;
    FileLocation place;        // the directory the file itself lies in, and its name there
};

// Opens `where.name` with `flags` (O_RDONLY, O_WRONLY or O_RDWR, maybe
// O_APPEND). Returns Ok or the status, with its cause where it is known.
// The file comes back blocking.
FileResult OpenFileAt(const FileLocation& where, int flags, OpenWay way, OpenedFile& opened);
// LocateFile, then OpenFileAt.
FileResult OpenFile(const FileName& file, int flags, OpenWay way, OpenedFile& opened);
void CloseOpened(OpenedFile& opened);

// Whether this run could save the file `file` reaches, told without opening it
// for writing: Ok or the status, with the cause and the way on: "read-only:
// chmod u+w FILE to edit it, or --show to read it", "not writable by bbs, the
// account this run acts as: chown bbs FILE or run as its owner", a read-only
// filesystem, a hard link it may not write. A missing file is Ok where the
// save could make it (NewFileHindrance); a symbolic link to a missing file
// never is.
FileResult CheckSavable(const FileName& file);

// Why this run could not make the missing file `file` in `directory`, with
// the way on; empty when it could. Looks only (fstatvfs, faccessat): "not
// there, and bbs cannot make a file in the door directory: chmod u+wx DIR to
// make the file", a directory of another account's, a read-only filesystem.
std::string NewFileHindrance(int directory, const FileName& file);

// The whole path a report names the file by: the door's directory and the
// entry's name for a door file (as asked when there is none, or several), the
// current directory before a relative path.
std::string WholePathOf(const FileName& file);

// The directory part of a path ("." without a slash) and the last component.
std::string DirectoryOf(std::string_view path);
std::string BaseNameOf(std::string_view path);

}  // namespace platform
