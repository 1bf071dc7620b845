#include "platform/dos/door_file_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/save_lock.h"
#include "platform/files/door_directory.h"
#include "platform/files/door_file_name.h"
#include "platform/files/file_open.h"
#include "platform/files/same_file.h"

namespace platform {
namespace {

// A save by rename, a write in place closed, a new file or link: each may
// bring new bytes. What only removes the file changes nothing shown.
constexpr std::uint32_t SaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;

bool IsDoorDirectory(const struct stat& status) { return SameFile(status, DoorDirectoryStatus()); }

// The directory's inode through the descriptor, not its path, which may have
// been renamed or replaced by a link since the run opened it. The door's
// directory is watched by its path where that still leads to it when the
// watch is set (checked after: the watch holds the inode the path led to);
// /proc, the other way, costs a new process's first look there some 20
// microseconds, run just after the first frame.
int WatchDirectory(int directory) {
    const int inotify = Dos.watch.inotify.Get();
    struct stat status {};
    if (::fstat(directory, &status) == 0 && IsDoorDirectory(status)) {
        const std::string& path = DoorDirectoryPath();
        const int id = ::inotify_add_watch(inotify, path.c_str(), SaveEvents | IN_ONLYDIR);
        struct stat there {};
        if (id >= 0 && ::stat(path.c_str(), &there) == 0 && IsDoorDirectory(there)) return id;
        if (id >= 0) ::inotify_rm_watch(inotify, id);
    }
    std::string self = "/proc/self/fd/" + std::to_string(directory);
    return ::inotify_add_watch(inotify, self.c_str(), SaveEvents | IN_ONLYDIR);
}

void AddName(int watchId, std::string name, bool doorDirectory) {
    for (const WatchedName& known : Dos.watch.names)
        if (known.watch == watchId && SameInAnyCase(known.name, name)) return;
    Dos.watch.names.push_back({watchId, std::move(name), doorDirectory});
}

bool IsLink(int directory, const std::string& name) {
    struct stat entry {};
    return ::fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
}

// A link's target is saved in the directory the link leads to, so that
// directory is watched too, for the target's name; again after the link changed.
void WatchWhereTheSaveGoes() {
    std::string shown;
    FileLocation place;
    if (!FindSaveDirectory(*Dos.watch.file, place, shown)) return;
    if (int id = WatchDirectory(place.directory); id >= 0) AddName(id, place.name, false);
    Release(place);  // only looked through
}

bool Names(const inotify_event& event, bool& doorEntry) {
    if (event.len == 0) return false;
    std::string_view name(event.name, ::strnlen(event.name, event.len));
    for (const WatchedName& known : Dos.watch.names)
        if (known.watch == event.wd && SameInAnyCase(known.name, name)) {
            doorEntry = doorEntry || known.doorDirectory;
            return true;
        }
    return false;
}

}  // namespace

void WatchDoorFile(const FileName& file, FileChangeHandler handler) {
    EndDoorFileWatch();
    Dos.watch.handler = handler;
    Dos.watch.file = file;
}

bool ArmDoorFileWatch() {
    if (Dos.watch.armed || !Dos.watch.file) return Dos.watch.inotify.IsOpen();
    Dos.watch.armed = true;
    Dos.watch.inotify = Descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!Dos.watch.inotify.IsOpen()) return false;
    // A door file lies in the door's directory, under its name in any case,
    // which the events are matched in; whether its entry is a link is told by
    // the entry it was found as.
    FileLocation where;
    const FileName& file = *Dos.watch.file;
    const bool found = LocateFile(file, where) == DosStatus::Ok;
    const int directory = file.IsDoorFile() ? file.Directory() : where.directory;
    const std::string name = file.IsDoorFile() ? file.Text() : where.name;
    bool link = false;
    if (directory >= 0) {
        if (int id = WatchDirectory(directory); id >= 0) AddName(id, name, true);
        link = found && IsLink(directory, where.name);
    }
    Release(where);
    if (Dos.watch.names.empty()) {
        Dos.watch.inotify.Close();  // an inotify descriptor: its close only drops the watches
        return false;
    }
    if (link) WatchWhereTheSaveGoes();
    return true;
}

void EndDoorFileWatch() {
    // The inotify descriptor closes with the watch it replaces, and its watches go.
    Dos.watch = DoorFileWatch{};
}

int DoorFileWatchDescriptor() { return Dos.watch.inotify.Get(); }

bool TakeDoorFileEvents() {
    if (!Dos.watch.inotify.IsOpen()) return false;
    bool named = false, doorEntry = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        ssize_t count = ::read(Dos.watch.inotify.Get(), buffer.data(), buffer.size());
        if (count <= 0) break;  // EAGAIN: all taken
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if ((event->mask & IN_Q_OVERFLOW) != 0 || Names(*event, doorEntry)) named = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (doorEntry) {
        // The entry may be another now, or a link that leads elsewhere.
        FindAgain(*Dos.watch.file);
        WatchWhereTheSaveGoes();
    }
    return named;
}

FileLook LookAtDoorFile() { return Dos.watch.handler != nullptr ? Dos.watch.handler() : FileLook::Done; }

}  // namespace platform
