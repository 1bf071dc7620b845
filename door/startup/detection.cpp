/*
 * Works out the text screen's segment and offset and the name of the environment, keeps them in
 * Startup and traces the steps in the debug log. InitVideo has to run before DetectEnvironment: it
 * sets the video address to the adapter's, which DesqView may then replace by that of its window.
 * The small functions at the top give this machine's fixed answers, mode 3 and no to the rest, so
 * a run takes the colour branch with segment B800h.
 */
#include "door/startup/detection.h"

#include <optional>

#include "door/startup/debug_log.h"
#include "door/startup/text_forms.h"
#include "platform/dos/dos_services.h"

namespace door {

namespace {

constexpr std::uint8_t MonochromeMode = 7;
constexpr std::uint16_t MonochromeSegment = 0xB000;
constexpr std::uint16_t ColourSegment = 0xB800;
constexpr std::uint8_t Os2MajorVersion = 20;
constexpr std::size_t EnvironmentTextLength = 30;

// The answers of this machine. The platform's text screen is the 80x25 colour
// mode at B800h; there is no video BIOS, DesqView or NetWare shell to answer.
std::uint8_t BiosVideoMode() { return 3; }
bool VgaAnswers() { return false; }
bool McgaAnswers() { return false; }
bool EgaAnswers() { return false; }
bool DesqViewAnswers() { return false; }
// DesqView's video buffer of this window; the hardware buffer when it keeps it.
void DesqViewWindowBuffer(std::uint16_t& /*segment*/, std::uint16_t& /*offset*/) {}
struct ShellVersion {
    int major, minor;
};
std::optional<ShellVersion> NetWareShell() { return std::nullopt; }

// Longer environment texts are cut at 30 characters; "Novell Netware Shell v" takes 22 of them and
// leaves eight for the version.
std::string EnvironmentText(const std::string& text) { return text.substr(0, EnvironmentTextLength); }

std::string VersionText(int major, int minor) { return NumberText(major) + "." + NumberText(minor); }

}  // namespace

void InitVideo() {
    WriteDebug("InitVideo Begin");
    if (Get_Video_Mode() == MonochromeMode) {
        Startup.AdapterSegment = MonochromeSegment;
        WriteDebug("MonoChrome Video Detected");
    } else {
        Startup.AdapterSegment = ColourSegment;
        EGAVGASystem();
        WriteDebug("Color Video Detected");
    }
    Startup.VideoSegment = Startup.AdapterSegment;
    Startup.VideoOffset = 0;
    WriteDebug("InitVideo End");
}

std::uint8_t Get_Video_Mode() {
    WriteDebug("Get_Video_Mode Begin");
    std::uint8_t mode = BiosVideoMode();
    WriteDebug("Get_Video_Mode End - " + NumberText(mode));
    return mode;
}

// The first adapter to answer wins, and a VGA or MCGA returns before the closing log line.
// InitVideo ignores the result and needs the call for its trace.
bool EGAVGASystem() {
    WriteDebug("EGAVGASystem Begin");
    if (VgaAnswers()) {
        WriteDebug("VGA Detected");
        return true;
    }
    if (McgaAnswers()) {
        WriteDebug("MCGA Detected");
        return true;
    }
    bool ega = EgaAnswers();
    if (ega) WriteDebug("EGA Detected");
    WriteDebug("EGAVGASystem End");
    return ega;
}

void DetectEnvironment() {
    const int major = platform::DosMajorVersion;
    const int minor = platform::DosMinorVersion;
    if (major == Os2MajorVersion) {
        // Major 20 and minor 30 read as "OS/2 2.30 Dos Session", since 20 / 10 = 2.
        Startup.DosVersionText = EnvironmentText("OS/2 " + VersionText(major / 10, minor) + " Dos Session");
        WriteDebug("Detected " + Startup.DosVersionText);
    } else {
        Startup.DosVersionText = EnvironmentText("DOS V" + VersionText(major, minor));
        WriteDebug("Detected DOS V" + VersionText(major, minor));
        WriteDebug("Checking For DesqView");
        Startup.DesqViewPresent = DesqViewAnswers();
        if (Startup.DesqViewPresent) {
            WriteDebug("\xFE Using DesqView video address ");
            DesqViewWindowBuffer(Startup.VideoSegment, Startup.VideoOffset);
            WriteDebug("Using DesqView video address " + HexWord(Startup.VideoSegment) + ":" + HexWord(Startup.VideoOffset));
        }
    }
    // Without a shell NovellText stays as it was; QXDoorUnitInit clears it beforehand, and
    // SharingAvailable takes an empty text as no shell.
    if (std::optional<ShellVersion> shell = NetWareShell())
        Startup.NovellText = EnvironmentText("Novell Netware Shell v" + VersionText(shell->major, shell->minor));
}

}  // namespace door
