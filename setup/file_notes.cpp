#include "setup/file_notes.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/dos/start_state.h"
#include "platform/files/file_open.h"
#include "platform/files/message_quote.h"

namespace setup {

namespace {

// The files noted as made, each with its note.
struct CreatedFile {
    std::string path;
    std::string note;
};
std::vector<CreatedFile> createdFiles;

[[maybe_unused]] const bool resetAtStart = platform::ResetAtEachStart([] {
    createdFiles.clear();
});

auto CreatedEntry(const std::string& path) {
    return std::find_if(createdFiles.begin(), createdFiles.end(),
                        [&path](const CreatedFile& file) { return file.path == path; });
}

}  // namespace

// Only looks: opened for reading, whatever the open mode, so no open for
// writing takes a bit off the file.
bool FileMissing(const std::string& path) {
    const std::uint8_t mode = std::exchange(platform::Dos.FileMode, platform::OpenModeReadOnly);
    platform::DosFile file;
    platform::Assign(file, path);
    platform::Reset(file);
    platform::Dos.FileMode = mode;
    const platform::DosStatus status = platform::IOResult();
    if (status == platform::DosStatus::Ok) {
        platform::Close(file);
        platform::IoCheck();
    }
    return status == platform::DosStatus::FileNotFound;
}

std::string MissingFileNote(const std::string& path) {
    return platform::QuotedIfNeeded(platform::WholePathOf(path)) + ": no such file; its defaults are shown";
}

void NotingCreation(void (*step)(), const std::string& path) {
    const bool missing = FileMissing(path);
    step();
    if (!missing || CreatedEntry(path) != createdFiles.end()) return;
    createdFiles.push_back({path, "created " + platform::QuotedIfNeeded(platform::WholePathOf(path))});
    platform::NoteForTheEnd(createdFiles.back().note);
}

void ForgetCreation(const std::string& path) {
    auto entry = CreatedEntry(path);
    if (entry == createdFiles.end()) return;
    platform::WithdrawNote(entry->note);
    createdFiles.erase(entry);
}

void NoteCreationKept(const std::string& path, const std::string& how) {
    auto entry = CreatedEntry(path);
    if (entry == createdFiles.end()) return;
    platform::WithdrawNote(entry->note);
    entry->note = "created " + platform::QuotedIfNeeded(platform::WholePathOf(path)) + " " + how;
    platform::NoteForTheEnd(entry->note);
}

}  // namespace setup
