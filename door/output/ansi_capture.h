// The capture inside SendRaw and LocalOutput: plain characters go to the
// console, each ESC sequence to InterpretAnsi.
#pragma once

#include <string_view>

namespace door {

// The eleven letters that end an ESC sequence (case-sensitive).
inline constexpr std::string_view AnsiFinalLetters = "ABCDfHJKmus";

// Runs the capture over one text, starting afresh; a sequence still open at its
// end is dropped. Any byte stream is safe, of any length.
void CaptureAnsi(std::string_view text);

}  // namespace door
