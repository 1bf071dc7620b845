/*
 * Gives a test its own directory on disk, with whole-file reads and writes by name, and deletes it
 * when the object goes.
 */
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/testing/temp_directory.h"

#include "platform/files/door_directory_open.h"

namespace platform {

TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lastuser-test-XXXXXX").string();
    // mkdtemp writes the unique name over the six X characters, so it needs the string's own
    // writable buffer.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::filesystem::filesystem_error("mkdtemp", std::error_code());
    root = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    // A test may have taken permissions off the root; the owner's are added back so its entries
    // can be removed. The error_code overloads keep filesystem errors from throwing out of the
    // destructor.
    std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(root, ignored);
}

bool TempDirectory::OpenAsDoorDirectory() const {
    const std::string directory = root.string() + "/";
    return OpenDoorDirectoryAt(directory, directory) == DosStatus::Ok;
}

void TempDirectory::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::vector<std::uint8_t>> TempDirectory::Read(const std::string& name) const {
    std::ifstream in(root / name, std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators skip no whitespace bytes, and an empty file yields an empty vector,
    // not nullopt.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempDirectory::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (!IsUntouchedLockFile(entry.path())) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so sorting makes listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
