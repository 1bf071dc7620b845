#include "platform/dos/data_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_services.h"
#include "platform/files/door_directory_open.h"
#include "platform/files/file_open.h"
#include "platform/files/file_status.h"
#include "platform/files/message_quote.h"
#include "platform/files/path_walk.h"
#include "platform/files/same_file.h"

namespace platform {

namespace {

std::string WithSeparator(std::string directory) {
    if (!directory.empty() && directory.back() != '/') directory += '/';
    return directory;
}

// The directory with a trailing "/", made whole from the current one.
std::string WholeDirectoryPath(const std::string& directory) {
    return WithSeparator(directory.empty() ? GetCurrentDirectory().value_or(".") : WholePathOf(FileName(directory)));
}

// The same directory by device and inode, so /bin and /usr/bin on a merged /usr are one.
bool SameDirectory(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && S_ISDIR(a.st_mode) && SameFile(a, b);
}

// Why a directory cannot hold the files, as errno; 0 when it can.
int DirectoryError(const std::string& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (::access(directory.c_str(), X_OK) != 0) return errno;
    return 0;
}

}  // namespace

std::string InstalledProgramDirectory() { return LASTUSER_INSTALLED_BINDIR; }

DataDirectoryChoice ChooseDataDirectory(const std::optional<std::string>& chosen, const std::string& programPath,
                                        const std::string& installedDirectory) {
    if (chosen) return {WithSeparator(*chosen), DataDirectoryRule::Chosen};
    // Up to and including the last "/", as the names of the files beside the program begin.
    std::string programDirectory = programPath.substr(0, programPath.size() - BaseNameOf(programPath).size());
    if (!programDirectory.empty() && SameDirectory(programDirectory, installedDirectory))
        return {std::string(), DataDirectoryRule::InstalledProgram};
    return {programDirectory, DataDirectoryRule::BesideProgram};
}

// A relative --dir is taken from the directory the program started in, so
// reports name the file by its whole path whatever the program does later.
void SetChosenDataDirectory(std::optional<std::string> directory) {
    Dos.dataDirectory = DataDirectoryState{};
    Dos.dataDirectory.chosen = std::move(directory);
    Dos.dataDirectory.chosenPath = Dos.dataDirectory.chosen;
    if (!Dos.dataDirectory.chosenPath || Dos.dataDirectory.chosenPath->empty() || Dos.dataDirectory.chosenPath->front() == '/') return;
    if (std::optional<std::string> current = GetCurrentDirectory())
        Dos.dataDirectory.chosenPath = PathFrom(*current, *Dos.dataDirectory.chosenPath);
}

// The program's path is set once in a run (a test may set another); the rule,
// which looks at the file system, is applied once for it.
const DataDirectoryChoice& FindDataDirectory() {
    std::string programPath = ProgramPath();
    if (Dos.dataDirectory.foundFor != programPath) {
        Dos.dataDirectory.found = ChooseDataDirectory(Dos.dataDirectory.chosenPath, programPath, InstalledProgramDirectory());
        Dos.dataDirectory.foundFor = std::move(programPath);
    }
    return Dos.dataDirectory.found;
}

std::string DataDirectory() { return FindDataDirectory().directory; }

std::string DataDirectoryShown() {
    if (Dos.dataDirectory.chosen) return *Dos.dataDirectory.chosen;
    std::string directory = DataDirectory();
    return directory.empty() ? "." : directory;
}

DirectoryResult CheckDataDirectory() {
    if (Dos.dataDirectory.chosen) {
        int error = DirectoryError(*Dos.dataDirectory.chosenPath);
        if (error == 0) return {};
        return DirectoryResult{NoInputExitCode,
                               "cannot use directory " + Quoted(*Dos.dataDirectory.chosen) + ": " + std::strerror(error)};
    }
    if (ProgramPath().empty())
        return DirectoryResult{UnknownDirectoryExitCode,
                               "cannot find the program's own directory; name the door's directory with --dir"};
    return {};
}

DirectoryResult OpenDoorDirectory() {
    const DataDirectoryChoice& choice = FindDataDirectory();
    FileResult opened = OpenDoorDirectoryAt(choice.directory, WholeDirectoryPath(choice.directory));
    if (opened == DosStatus::Ok) return {};
    return DirectoryResult{NoInputExitCode,
                           "cannot use directory " + Quoted(DataDirectoryShown()) + ": " + opened.cause};
}

}  // namespace platform
