#include "door/output/ansi_capture.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "door/output/ansi_interpreter.h"
#include "platform/dos/console.h"

namespace door {

namespace {

constexpr char Esc = 27;
constexpr std::size_t SequenceCapacity = 255;

}  // namespace

// A sequence keeps only its first 255 characters. When the final letter comes
// later, the stored part is still interpreted; its last character is then never
// a final letter (that would have ended it), so such a sequence has no effect.
void CaptureAnsi(std::string_view text) {
    bool inSequence = false;
    std::array<char, SequenceCapacity> sequence{};
    std::size_t length = 0;
    for (char c : text) {
        if (c == Esc) {
            inSequence = true;
            length = 0;
        } else if (inSequence) {
            if (length < SequenceCapacity) sequence[length++] = c;
            if (AnsiFinalLetters.find(c) != std::string_view::npos) {
                inSequence = false;
                InterpretAnsi(std::string_view(sequence.data(), length));
                length = 0;
            }
        } else {
            platform::WriteChar(static_cast<std::uint8_t>(c));
        }
    }
}

}  // namespace door
