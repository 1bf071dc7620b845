#include "door/startup/debug_log.h"

#include <algorithm>

#include "door/startup/text_forms.h"
#include "platform/dos/data_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/files/door_directory.h"

namespace door {

namespace {

constexpr std::size_t LogLineLength = 255;

}  // namespace

// The directory is kept whole: a cut path would name another directory.
void FindProgramDir() { Startup.ProgramDir = platform::DataDirectory(); }

std::string DebugLogFileName() {
    std::string name = "DEBUG" + Startup.ThisNode + ".QXD";
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

void WriteDebug(std::string_view message) {
    if (!Startup.DebugMode) return;
    platform::DosFile log;
    // In the door's directory, which ProgramDir names; found once for each name.
    if (const std::string name = DebugLogFileName(); !Startup.logFile || Startup.logFile->Text() != name)
        Startup.logFile = platform::FindDoorFile(name);
    platform::Assign(log, *Startup.logFile);
    platform::Append(log);
    // Only a log that is not there is made, and made new: a file that cannot be
    // appended to is never emptied in its place.
    if (platform::PendingStatus() == platform::DosStatus::FileNotFound) {
        platform::IOResult();
        platform::CreateText(log);
    }
    // One clock reading, so that a line written at midnight cannot mix two days.
    const platform::LocalDateTime now = platform::GetDateTime();
    std::string line = " % " + DateText(now) + "  " + LogTimeText(now) + "   " + std::string(message);
    if (line.size() > LogLineLength) line.resize(LogLineLength);
    // A failed open is still pending here, so it stops the program as a failed write does.
    platform::WriteLine(log, line);
    platform::IoCheck();
    platform::Close(log);
    platform::IoCheck();
}

}  // namespace door
