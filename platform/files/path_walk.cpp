#include "platform/files/path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <deque>

namespace platform {
namespace {

constexpr int MostLinks = 40;  // as the kernel allows

// Empty components vanish, so "a//b/" gives a and b. They go ahead of what is pending, in order:
// with c waiting, the queue becomes a, b, c.
void PushComponentsFront(std::deque<std::string>& pending, std::string_view path) {
    std::deque<std::string> components;
    std::size_t start = 0;
    // At the end slash is path.size(), so start becomes size + 1 and the loop stops.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) components.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    pending.insert(pending.begin(), components.begin(), components.end());
}

// Every descriptor of the walk is an O_PATH one, only looked through: the
// closes here lose nothing, and their results are not looked at.
int OpenPlace(int at, const char* name, int flags) {
    for (;;) {
        int fd = ::openat(at, name, flags | O_PATH | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR) return fd;
    }
}

// The walk gives up: its directory closed, the error for the caller to return.
int Abandon(int& directory, int error) {
    if (directory >= 0) ::close(directory);
    directory = -1;
    return error;
}

}  // namespace

int WalkPath(int start, std::string_view path, ReachedName& reached) {
    reached = ReachedName{};
    if (path.empty()) return ENOENT;
    int current = OpenPlace(path.front() == '/' ? AT_FDCWD : start, path.front() == '/' ? "/" : ".", O_DIRECTORY);
    if (current < 0) return errno;
    std::deque<std::string> pending;
    PushComponentsFront(pending, path);
    int links = 0;
    while (!pending.empty()) {
        std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == ".") continue;
        int fd = OpenPlace(current, name.c_str(), O_NOFOLLOW);
        if (fd < 0) {
            int error = errno;
            if (error == ENOENT && pending.empty()) {
                reached.directory = current;
                reached.name = name;
                return 0;
            }
            return Abandon(current, error);
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            int error = errno;
            ::close(fd);
            return Abandon(current, error);
        }
        if (S_ISLNK(info.st_mode)) {
            std::array<char, PATH_MAX + 1> target;  // only the bytes readlinkat gives are read
            ssize_t length = ::readlinkat(fd, "", target.data(), PATH_MAX);
            int error = errno;
            ::close(fd);
            if (length <= 0) return Abandon(current, length < 0 ? error : ENOENT);
            if (++links > MostLinks) return Abandon(current, ELOOP);
            reached.linkOwners.push_back(info.st_uid);
            std::string_view text(target.data(), static_cast<std::size_t>(length));
            if (text.front() == '/') {
                int root = OpenPlace(AT_FDCWD, "/", O_DIRECTORY);
                if (root < 0) return Abandon(current, errno);
                ::close(current);
                current = root;
            }
            PushComponentsFront(pending, text);
            continue;
        }
        if (pending.empty()) {
            ::close(fd);
            reached.directory = current;
            reached.name = name;
            return 0;
        }
        if (!S_ISDIR(info.st_mode)) {
            ::close(fd);
            return Abandon(current, ENOTDIR);
        }
        ::close(current);
        current = fd;
    }
    // The path ended in the directory itself ("dir/.", or a link to "/").
    reached.directory = current;
    reached.name.assign(1, '.');
    return 0;
}

std::optional<std::string> CurrentDirectory() {
    // On the stack and not cleared: a string of PATH_MAX would fill a heap page with zeros.
    std::array<char, PATH_MAX + 1> buffer;
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return std::nullopt;
    return std::string(buffer.data());
}

std::string PathFrom(std::string directory, std::string_view path) {
    for (;;) {
        if (path == ".") path = {};
        if (!path.starts_with("./")) break;
        path.remove_prefix(std::min(path.find_first_not_of('/', 1), path.size()));
    }
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory.append(path);
}

}  // namespace platform
