#include "command/preview_print.h"

#include <cstdint>
#include <string_view>

#include "door/output/colour_sequence.h"
#include "platform/dos/text_buffer.h"
#include "setup/setup_screen.h"

namespace command {

namespace {

bool Blank(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// The sample rows in the door's colour sequences. A blank shows only its
// background, so it keeps the sequence in force where that has the same one;
// blanks at a line's end are left out.
std::string InDoorColours(const platform::TextScreen& cells, platform::Charset charset) {
    const std::string_view lineEnd = charset == platform::Charset::Cp437 ? "\r\n" : "\n";
    // A text for a file, not a terminal: no line-drawing set, no C1 look-alikes.
    platform::TerminalProfile glyphs;
    glyphs.charset = charset;
    bool lineDrawing = false;
    std::string text;
    for (int y = setup::SampleFirstRow; y <= setup::SampleLastRow; ++y) {
        int inForce = -1;
        std::string held;  // since the last cell that is not a blank
        for (int x = 1; x <= platform::ScreenColumns; ++x) {
            const std::size_t offset = platform::CellOffset(x, y);
            const std::uint8_t ch = cells[offset], attr = cells[offset + 1];
            const bool keeps = inForce == attr || (Blank(ch) && inForce >= 0 && (inForce & 0x70) == (attr & 0x70));
            if (!keeps) {
                held += door::ColourSequence(static_cast<std::uint8_t>((attr >> 4) & 7),
                                             static_cast<std::uint8_t>(attr & 0x0F), static_cast<std::uint8_t>(attr >> 7));
                inForce = attr;
            }
            platform::AppendGlyph(held, lineDrawing, ch, glyphs);
            if (!Blank(ch)) {
                text += held;
                held.clear();
            }
        }
        if (y == setup::SampleLastRow) text += "\x1b[0m";
        text += lineEnd;
    }
    return text;
}

}  // namespace

std::string PreviewText(const std::optional<platform::TerminalProfile>& terminal, platform::Charset charset) {
    platform::ResetTextScreen();
    setup::DrawSample();
    if (!terminal) return InDoorColours(platform::Dos.TextBuffer, charset);
    platform::Frame frame;
    frame.cells = platform::Dos.TextBuffer;
    return platform::RenderScreenLines(frame, *terminal, setup::SampleFirstRow, setup::SampleLastRow);
}

}  // namespace command
