#include "door/output/output_pipeline.h"

#include <algorithm>
#include <string>

#include "door/output/ansi_capture.h"
#include "door/output/colour_sequence.h"
#include "platform/dos/console.h"

namespace door {

namespace {

constexpr std::size_t TextCapacity = 255;

// Each write works on its own copy of at most 255 characters.
std::string WorkingText(std::string_view text) { return std::string(text.substr(0, std::min(text.size(), TextCapacity))); }

// In-text colour codes: "\v[" and the two characters after it (fewer at the end
// of the text). They have no effect on the colours here.
std::string RemoveColourCodes(std::string text) {
    for (std::size_t pos = text.find("\v["); pos != std::string::npos; pos = text.find("\v["))
        text.erase(pos, 4);
    return text;
}

}  // namespace

void DoorWriteLn(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink, std::string_view text) {
    DoorOutput(text, "CrLf", bg, fg, blink);
}

void DoorWrite(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink, std::string_view text) {
    DoorOutput(text, "NoCrLf", bg, fg, blink);
}

void LocalWriteLn(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink, std::string_view text) {
    LocalOutput(text, 1, bg, fg, blink);
}

void SendRaw(std::string_view text) { CaptureAnsi(WorkingText(text)); }

void SendNewLine() {
    platform::WriteChar('\r');
    platform::WriteChar('\n');
}

void DoorOutput(std::string_view text, std::string_view lineEnd, std::uint8_t bg, std::uint8_t fg, std::uint8_t blink) {
    SendColour(bg, fg, blink);
    SendRaw(RemoveColourCodes(WorkingText(text)));
    if (lineEnd == "CrLf") {
        // The line end is written black on black; then the call's colours are back.
        DoorWrite(0, 0, 0, "");
        SendNewLine();
        DoorWrite(bg, fg, blink, "");
    }
}

void LocalOutput(std::string_view text, std::uint8_t addLineEnd, std::uint8_t bg, std::uint8_t fg, std::uint8_t blink) {
    std::string working = WorkingText(text);
    if (addLineEnd == 1) working = WorkingText(working + "\r\n");
    SendColour(bg, fg, blink);
    CaptureAnsi(working);
}

}  // namespace door
