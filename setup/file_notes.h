// What the sysop is told about the door's files besides the screens: a file
// shown as its defaults because it is not there, a file a run has made. Each
// names the file by its whole path, so a run in the wrong directory shows.
#pragma once

#include <string>

#include "platform/files/file_name.h"

namespace setup {

// The file is not there (opening it finds no such file).
bool FileMissing(const platform::FileName& file);

// "<whole path>: no such file; its defaults are shown", for --show and --get.
std::string MissingFileNote(const platform::FileName& file);

// Notes "created <whole path>" for the end of the run, once per file.
void NoteCreated(const platform::FileName& file);

// Runs a step that may make the file (a save) and, when the file was not
// there before it, notes its creation (NoteCreated).
void NotingCreation(void (*step)(), const platform::FileName& file);

// The file made is gone again (taken back): its note is withdrawn.
void ForgetCreation(const platform::FileName& file);

// The file made stays where it was to be taken back: its note becomes
// "created <whole path> <how>", `how` saying that it was kept and why.
void NoteCreationKept(const platform::FileName& file, const std::string& how);

}  // namespace setup
