#include "door/startup/environment.h"

#include <chrono>
#include <optional>

#include "door/output/output_pipeline.h"
#include "door/startup/debug_log.h"
#include "door/startup/text_forms.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/run_time.h"
#include "platform/files/ascii_case.h"

namespace door {

namespace {

constexpr std::size_t SemaphoreDirLength = 45;
constexpr std::size_t WorkingTextLength = 255;
constexpr std::chrono::milliseconds ErrorPause{2000};

// "C:" and "C:/..." name a drive, and this machine has no drives.
bool NamesDrive(std::string_view dir) {
    return dir.size() >= 2 && platform::IsAsciiLetter(dir[0]) && dir[1] == ':';
}

bool EnterDirectory(const std::string& dir) {
    if (NamesDrive(dir)) return false;
    return platform::ChangeDirectory(dir);
}

}  // namespace

void GetEnvironment() {
    if (UpperText(platform::GetEnv("QX_DEBUG")) == "ON") Startup.DebugMode = true;
    WriteDebug("GetEnvironment Begin");
    VerifyDirectory(platform::GetEnv("RASEM").substr(0, SemaphoreDirLength));
    WriteDebug("GetEnvironment End");
}

std::string VerifyDirectory(std::string_view dir) {
    std::string trimmed(dir.substr(0, WorkingTextLength));
    if (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    std::optional<std::string> current = platform::GetCurrentDirectory();
    if (!current) platform::Halt(DirectoryErrorExitCode);
    // No directory named: nothing is entered, and there is no way back to take.
    if (!trimmed.empty()) {
        if (!EnterDirectory(trimmed)) DirectoryChangeError(trimmed);
        // Not checked, as the DOS program did not: the way back can be closed to the
        // account root's run acts as, and the run goes on where it is.
        platform::ChangeDirectory(*current);
    }
    std::string result = trimmed + "/";
    return result.substr(0, WorkingTextLength);
}

void DirectoryChangeError(std::string_view dir) {
    DoorWriteLn(0, 15, 0, "A Directory Change error has occured trying to locate");
    DoorWriteLn(0, 10, 0, dir);
    platform::Delay(ErrorPause);
    WriteDebug("Error Locating : " + std::string(dir));
    if (Startup.DebugMode) platform::Delay(ErrorPause);
    platform::Halt(DirectoryErrorExitCode);
}

}  // namespace door
