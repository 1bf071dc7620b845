// A temporary directory for tests, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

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
    // Names of the entries, sorted.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path root;
};

}  // namespace platform
