/*
 * Finds out whether a door file is there and keeps the notes on the files this run has made.
 * Program.createdFiles pairs each file's name with the exact note handed to NoteForTheEnd, as that
 * text is what WithdrawNote needs to take it back; the two have to change together. The look at
 * the file comes before the step that may write it, since afterwards a new file cannot be told
 * from an old one.
 */
#include "setup/file_notes.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/run_time.h"
#include "platform/files/file_open.h"
#include "platform/files/message_quote.h"
#include "setup/setup_state.h"

namespace setup {

namespace {

// The iterator points into the vector, so it must not be used after a push_back or an erase.
auto CreatedEntry(const platform::FileName& file) {
    return std::find_if(Program.createdFiles.begin(), Program.createdFiles.end(),
                        [&file](const CreatedFile& created) { return created.name == file.Text(); });
}

}  // namespace

// Only looks: opened for reading, whatever the open mode, so no open for
// writing takes a bit off the file.
bool FileMissing(const platform::FileName& name) {
    // The open mode is shared by the whole program, so it is put back right after the open,
    // whether that worked or not.
    const std::uint8_t mode = std::exchange(platform::Dos.FileMode, platform::OpenModeReadOnly);
    platform::DosFile file;
    platform::Assign(file, name);
    platform::Reset(file);
    platform::Dos.FileMode = mode;
    const platform::DosStatus status = platform::IOResult();
    if (status == platform::DosStatus::Ok) {
        platform::Close(file);
        platform::IoCheck();
    }
    // Any other failure, such as a refused open, counts as not missing, so a file that exists but
    // cannot be read is never noted as created.
    return status == platform::DosStatus::FileNotFound;
}

std::string MissingFileNote(const platform::FileName& file) {
    return platform::QuotedIfNeeded(platform::WholePathOf(file)) + ": no such file; its defaults are shown";
}

void NoteCreated(const platform::FileName& file) {
    if (CreatedEntry(file) != Program.createdFiles.end()) return;
    Program.createdFiles.push_back({file.Text(), "created " + platform::QuotedIfNeeded(platform::WholePathOf(file))});
    platform::NoteForTheEnd(Program.createdFiles.back().note);
}

void NotingCreation(void (*step)(), const platform::FileName& file) {
    const bool missing = FileMissing(file);
    step();
    if (missing) NoteCreated(file);
}

void ForgetCreation(const platform::FileName& file) {
    auto entry = CreatedEntry(file);
    if (entry == Program.createdFiles.end()) return;
    // Withdrawn before the erase, which destroys the text the note is found by.
    platform::WithdrawNote(entry->note);
    Program.createdFiles.erase(entry);
}

void NoteCreationKept(const platform::FileName& file, const std::string& how) {
    auto entry = CreatedEntry(file);
    if (entry == Program.createdFiles.end()) return;
    platform::WithdrawNote(entry->note);
    entry->note = "created " + platform::QuotedIfNeeded(platform::WholePathOf(file)) + " " + how;
    platform::NoteForTheEnd(entry->note);
}

}  // namespace setup
