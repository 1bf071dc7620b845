// A temporary directory for tests, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace platform {

// The save lock's file as every save leaves it (empty, mode 0660), which the
// listings of what a run left behind pass over; one in any other state is listed.
inline bool IsUntouchedLockFile(const std::filesystem::path& path) {
    struct stat info {};
    return path.filename() == ".lastuser-setup.lock" && ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size == 0 && (info.st_mode & 07777) == 0660;
}

class TempDirectory {
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::string File(const std::string& name) const { return (root / name).string(); }

    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // The file's bytes, or nothing when it does not exist.
    std::optional<std::vector<std::uint8_t>> Read(const std::string& name) const;
    // Names of the entries, sorted; an untouched lock file left out.
    std::vector<std::string> Entries() const;

    // Opens it as the door's directory, as a run's start opens its own (the
    // host's reset closes it); false when it cannot be opened.
    bool OpenAsDoorDirectory() const;

private:
    std::filesystem::path root;
};

}  // namespace platform
