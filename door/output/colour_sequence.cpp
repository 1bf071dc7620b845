#include "door/output/colour_sequence.h"

#include <string_view>

#include "door/output/ansi_interpreter.h"
#include "platform/dos/ansi_colour.h"

namespace door {

std::string ColourSequence(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink) {
    // A foreground of 16 or more would index past the colour table; it wraps as
    // the console's own text colour does.
    fg %= 16;
    char bright = '0';
    if (fg > 7) {
        fg -= 8;
        bright = '1';
    }
    char f = static_cast<char>('0' + platform::AnsiColourDigit[fg]);
    char g = static_cast<char>('0' + platform::AnsiColourDigit[bg % 8]);
    std::string sequence = "\x1b[";
    if (blink == 1) {
        sequence += {bright, ';', '5'};
    } else {
        sequence += {'0', ';', bright};
    }
    sequence += {';', '3', f, ';', '4', g, 'm'};
    return sequence;
}

void SendColour(std::uint8_t bg, std::uint8_t fg, std::uint8_t blink) {
    // Handed over from the "[", as the capture hands over a sequence it found.
    InterpretAnsi(std::string_view(ColourSequence(bg, fg, blink)).substr(1));
}

}  // namespace door
