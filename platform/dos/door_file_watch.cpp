#include "platform/dos/door_file_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/dos/save_lock.h"
#include "platform/dos/start_state.h"
#include "platform/files/door_directory.h"
#include "platform/files/door_file_name.h"
#include "platform/files/file_open.h"

namespace platform {
namespace {

// A save by rename, a write in place closed, a new file or link: each may
// bring new bytes. What only removes the file changes nothing shown.
constexpr std::uint32_t SaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;

struct WatchedName {
    int watch;  // the inotify watch of its directory
    std::string name;
    bool doorDirectory;  // the name there may be a link to follow again
};

struct DoorFileWatch {
    int fd = -1;
    bool armed = false;  // the set-up was tried
    std::string path;
    std::vector<WatchedName> names;
    FileChangeHandler handler = nullptr;
};

DoorFileWatch watch;

// The directory's inode through the descriptor, not its path, which may have
// been renamed or replaced by a link since the run opened it.
int WatchDirectory(int directory) {
    std::string self = "/proc/self/fd/" + std::to_string(directory);
    return ::inotify_add_watch(watch.fd, self.c_str(), SaveEvents | IN_ONLYDIR);
}

void AddName(int watchId, std::string name, bool doorDirectory) {
    for (const WatchedName& known : watch.names)
        if (known.watch == watchId && SameInAnyCase(known.name, name)) return;
    watch.names.push_back({watchId, std::move(name), doorDirectory});
}

bool IsLink(int directory, const std::string& name) {
    struct stat entry {};
    return ::fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
}

// A link's target is saved in the directory the link leads to, so that
// directory is watched too, for the target's name; again after the link changed.
void WatchWhereTheSaveGoes() {
    std::string shown, name;
    OpenResult directory = OpenSaveDirectory(watch.path, shown, name);
    if (directory.fd < 0) return;
    if (int id = WatchDirectory(directory.fd); id >= 0) AddName(id, name, false);
    ::close(directory.fd);  // only looked through
}

bool Names(const inotify_event& event, bool& doorEntry) {
    if (event.len == 0) return false;
    std::string_view name(event.name, ::strnlen(event.name, event.len));
    for (const WatchedName& known : watch.names)
        if (known.watch == event.wd && SameInAnyCase(known.name, name)) {
            doorEntry = doorEntry || known.doorDirectory;
            return true;
        }
    return false;
}

}  // namespace

void WatchDoorFile(const std::string& path, FileChangeHandler handler) {
    EndDoorFileWatch();
    watch.handler = handler;
    watch.path = path;
}

bool ArmDoorFileWatch() {
    if (watch.armed || watch.path.empty()) return watch.fd >= 0;
    watch.armed = true;
    watch.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.fd < 0) return false;
    // A door file lies in the door's directory, under its name in any case,
    // which the events are matched in: no listing is needed to watch it.
    FileLocation where;
    const FileName file(watch.path);
    std::string name;
    int directory = DoorDirectoryDescriptor();
    if (file.IsDoorFile() && directory >= 0) {
        name = file.Text();
    } else {
        if (LocateFile(file, where) == DosStatus::Ok) name = where.name;
        directory = where.directory;
    }
    bool link = false;
    if (directory >= 0) {
        if (int id = WatchDirectory(directory); id >= 0) AddName(id, name, true);
        // Only a name not there as spelled may be an entry in another case.
        struct stat entry {};
        std::string found;
        std::vector<std::string> several;
        if (::fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
            link = S_ISLNK(entry.st_mode);
        else if (errno == ENOENT && FindDoorEntry(name, found, several))
            link = IsLink(directory, found);
    }
    Release(where);
    if (watch.names.empty()) {
        ::close(watch.fd);  // an inotify descriptor: its close only drops the watches
        watch.fd = -1;
        return false;
    }
    if (link) WatchWhereTheSaveGoes();
    return true;
}

void EndDoorFileWatch() {
    // Closing the inotify descriptor drops its watches.
    if (watch.fd >= 0) ::close(watch.fd);
    watch = DoorFileWatch{};
}

[[maybe_unused]] const bool resetAtStart = ResetAtEachStart(EndDoorFileWatch);

int DoorFileWatchDescriptor() { return watch.fd; }

bool TakeDoorFileEvents() {
    if (watch.fd < 0) return false;
    bool named = false, doorEntry = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        ssize_t count = ::read(watch.fd, buffer.data(), buffer.size());
        if (count <= 0) break;  // EAGAIN: all taken
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            if ((event->mask & IN_Q_OVERFLOW) != 0 || Names(*event, doorEntry)) named = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (doorEntry) WatchWhereTheSaveGoes();
    return named;
}

FileLook LookAtDoorFile() { return watch.handler != nullptr ? watch.handler() : FileLook::Done; }

}  // namespace platform
