// The door layer's text output to the local screen: each write in a colour
// triple (background, foreground, blink), through the ANSI capture.
#pragma once

#include <cstdint>
#include <string_view>

namespace door {

void DoorWriteLn(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink, std::string_view text);
void DoorWrite(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink, std::string_view text);
void LocalWriteLn(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink, std::string_view text);
void SendRaw(std::string_view text);
void SendNewLine();
void DoorOutput(std::string_view text, std::string_view lineEnd, std::uint8_t bg, std::uint8_t fg, std::uint8_t blink);
void LocalOutput(std::string_view text, std::uint8_t addLineEnd, std::uint8_t bg, std::uint8_t fg, std::uint8_t blink);

}  // namespace door
