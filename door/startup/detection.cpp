#include "door/startup/detection.h"

#include <optional>

#include "door/startup/debug_log.h"
#include "door/startup/text_forms.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/start_state.h"

namespace door {

std::uint16_t AdapterSegment = 0;
std::uint16_t VideoSegment = 0;
std::uint16_t VideoOffset = 0;
std::string DosVersionText;
bool DesqViewPresent = false;
std::string NovellText;

[[maybe_unused]] const bool resetAtStart = platform::ResetAtEachStart([] {
    AdapterSegment = 0;
    VideoSegment = 0;
    VideoOffset = 0;
    DosVersionText.clear();
    DesqViewPresent = false;
    NovellText.clear();
});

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

std::string EnvironmentText(const std::string& text) { return text.substr(0, EnvironmentTextLength); }

std::string VersionText(int major, int minor) { return NumberText(major) + "." + NumberText(minor); }

}  // namespace

void InitVideo() {
    WriteDebug("InitVideo Begin");
    if (Get_Video_Mode() == MonochromeMode) {
        AdapterSegment = MonochromeSegment;
        WriteDebug("MonoChrome Video Detected");
    } else {
        AdapterSegment = ColourSegment;
        EGAVGASystem();
        WriteDebug("Color Video Detected");
    }
    VideoSegment = AdapterSegment;
    VideoOffset = 0;
    WriteDebug("InitVideo End");
}

std::uint8_t Get_Video_Mode() {
    WriteDebug("Get_Video_Mode Begin");
    std::uint8_t mode = BiosVideoMode();
    WriteDebug("Get_Video_Mode End - " + NumberText(mode));
    return mode;
}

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
        DosVersionText = EnvironmentText("OS/2 " + VersionText(major / 10, minor) + " Dos Session");
        WriteDebug("Detected " + DosVersionText);
    } else {
        DosVersionText = EnvironmentText("DOS V" + VersionText(major, minor));
        WriteDebug("Detected DOS V" + VersionText(major, minor));
        WriteDebug("Checking For DesqView");
        DesqViewPresent = DesqViewAnswers();
        if (DesqViewPresent) {
            WriteDebug("\xFE Using DesqView video address ");
            DesqViewWindowBuffer(VideoSegment, VideoOffset);
            WriteDebug("Using DesqView video address " + HexWord(VideoSegment) + ":" + HexWord(VideoOffset));
        }
    }
    if (std::optional<ShellVersion> shell = NetWareShell())
        NovellText = EnvironmentText("Novell Netware Shell v" + VersionText(shell->major, shell->minor));
}

}  // namespace door
