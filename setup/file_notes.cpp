#include "setup/file_notes.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/files/file_open.h"
#include "platform/files/message_quote.h"

namespace setup {

namespace {

std::vector<std::string> createdFiles;

}  // namespace

bool FileMissing(const std::string& path) {
    platform::DosFile file;
    platform::Assign(file, path);
    platform::Reset(file);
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
    if (!missing || std::find(createdFiles.begin(), createdFiles.end(), path) != createdFiles.end()) return;
    createdFiles.push_back(path);
    platform::NoteForTheEnd("created " + platform::QuotedIfNeeded(platform::WholePathOf(path)));
}

}  // namespace setup
