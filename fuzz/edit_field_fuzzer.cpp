// The field editor fed a key stream. Input: a flags byte (bit 0: FieldNavKeys),
// the column and the width as two bytes each and the row as one (mapped to the
// values a caller may pass, with margins off the screen), the length of the
// initial text and its bytes, then the key codes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/input_reader.h"
#include "platform/dos/text_buffer.h"
#include "platform/testing/memory_host.h"
#include "screen/field_editor.h"
#include "screen/key_input.h"

namespace {

constexpr int MaxText = 255;

// The cells WriteAt stores a text of `length` characters at: character i goes to
// column (x + i) mod 256 of row y, counted on past the row's end; cells off the
// screen are dropped.
std::vector<bool> FieldCells(int x, int y, int length) {
    std::vector<bool> cells(platform::TextBufferBytes / 2, false);
    for (int i = 0; i < length; ++i) {
        const int column = ((x + i) % 256 + 256) % 256;
        const long cell = static_cast<long>(y - 1) * platform::ScreenColumns + (column - 1);
        if (cell >= 0 && cell < static_cast<long>(cells.size())) cells[static_cast<std::size_t>(cell)] = true;
    }
    return cells;
}

// A screen of varied cells, so a stray write of a blank in 07h shows too.
void FillScreen() {
    for (std::size_t i = 0; i < platform::TextBufferBytes; ++i)
        platform::Dos.TextBuffer[i] = static_cast<std::uint8_t>(i % 251);
}

bool TrailingFiller(char c) { return c == ' ' || c == '\0' || c == '\xff'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::MemoryHost host{screen::ResetScreenState};
    InputReader input(data, size);
    screen::Screen.FieldNavKeys = input.Byte() & 1;
    const int x = input.Word() % 288 - 16;   // -16 ... 271
    const int width = input.Word() % 280 - 12;  // -12 ... 267
    const int y = input.Byte() % 40 - 8;     // -8 ... 31
    const std::string initial(input.Text(input.Byte()));
    while (!input.Empty()) host.keys.push_back(input.Byte());

    FillScreen();
    const platform::TextScreen before = platform::Dos.TextBuffer;
    const int fieldLength = std::max(std::min<int>(static_cast<int>(initial.size()), MaxText), std::min(width, MaxText));
    const std::vector<bool> field = FieldCells(x, y, fieldLength);

    try {
        const std::string result = screen::EditField(x, y, initial, width);
        Require(result.size() <= static_cast<std::size_t>(std::max(width, 0)), "the result fits the width");
        Require(result.size() <= MaxText, "the result holds at most 255 characters");
        Require(result.empty() || !TrailingFiller(result.back()), "the result has no trailing blank, 0 or 255");
    } catch (const platform::KeysExhausted&) {
        // The user stopped typing; the screen must still be sound.
    }

    for (std::size_t cell = 0; cell < field.size(); ++cell) {
        if (field[cell]) continue;
        Require(platform::Dos.TextBuffer[2 * cell] == before[2 * cell] &&
                    platform::Dos.TextBuffer[2 * cell + 1] == before[2 * cell + 1],
                "no cell outside the field changes");
    }
    return 0;
}
