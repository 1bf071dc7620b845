// What an attack on a file must leave as it was: its inode, size, owner,
// group, mode and bytes, as lstat and a read see them.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tests/e2e/program_fixture.h"

namespace e2e {

struct Kept {
    ino_t inode;
    off_t size;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string bytes;
    bool operator==(const Kept&) const = default;
};

inline void PrintTo(const Kept& kept, std::ostream* out) {
    *out << "inode " << kept.inode << ", " << kept.size << " bytes, " << kept.owner << ":" << kept.group << " "
         << std::oct << kept.mode << std::dec;
}

// The file's bytes as text; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& path) {
    std::optional<Bytes> bytes = ReadFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

inline Kept KeptOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return {info.st_ino, info.st_size, info.st_uid, info.st_gid, info.st_mode & 07777, Slurp(path)};
}

}  // namespace e2e
