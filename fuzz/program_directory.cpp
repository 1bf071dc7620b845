/*
 * Sets up the scratch directory a file loader runs against, and keeps the process's descriptors
 * level between runs. The constructor writes the file and sets the program path before opening the
 * directory. A caller then takes a set of the open descriptors and later hands it back, so that
 * whatever was opened since is closed.
 */
#include "fuzz/program_directory.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "fuzz/fuzz_check.h"
#include "platform/dos/data_directory.h"
#include "platform/dos/dos_services.h"
#include "setup/config_record.h"

ProgramDirectory::ProgramDirectory(std::string name, const std::vector<std::uint8_t>& contents)
    : fileName(std::move(name)) {
    temp.Write(fileName, contents);
    platform::SetProgramPath(temp.File("lastuser-setup"));
    Require(platform::OpenDoorDirectory().Usable(), "the scratch directory opens as the door's directory");
    setup::GetSetupDir();
}

// Leaves out the descriptor of the listing itself: a file opened later may get its number.
std::set<int> OpenDescriptors() {
    std::set<int> descriptors;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) return descriptors;
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        // Skips "." and ".."; the remaining names are descriptor numbers in decimal.
        if (entry->d_name[0] == '.') continue;
        const int descriptor = std::atoi(entry->d_name);
        if (descriptor != own) descriptors.insert(descriptor);
    }
    ::closedir(listing);
    return descriptors;
}

void CloseDescriptorsNotIn(const std::set<int>& before) {
    // The set is complete before the first close, so closing cannot disturb the directory being
    // read.
    for (int descriptor : OpenDescriptors())
        if (!before.contains(descriptor)) ::close(descriptor);
}
