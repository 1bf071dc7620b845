#include "door/output/ansi_interpreter.h"

#include <algorithm>
#include <cstddef>

#include "platform/dos/ansi_colour.h"
#include "platform/dos/console.h"

namespace door {

namespace {

// A colour sequence's parameters are read at up to ten separators; any further
// parameters are ignored.
constexpr std::size_t MaxSeparators = 10;

// The (at most) two characters after position pos; fewer when the sequence ends sooner.
std::string_view FieldAfter(std::string_view seq, std::size_t pos) {
    if (pos + 1 >= seq.size()) return {};
    return seq.substr(pos + 1, 2);
}

void SelectGraphicRendition(std::string_view seq) {
    std::array<std::size_t, MaxSeparators> separators{};
    std::size_t count = 0;
    separators[count++] = 0;
    for (std::size_t i = 1; i < seq.size() && count < MaxSeparators; ++i)
        if (seq[i] == ';') separators[count++] = i;

    for (std::size_t s = 0; s < count; ++s) {
        std::uint8_t v = AnsiParam(FieldAfter(seq, separators[s]));
        if (v == 0) {
            Output.AnsiBold = false;
            Output.AnsiBlink = false;
            Output.AnsiFg = 7;
            Output.AnsiBg = 0;
        } else if (v == 1) {
            Output.AnsiBold = true;
        } else if (v == 5) {
            Output.AnsiBlink = true;
        } else if (v >= 30 && v <= 37) {
            Output.AnsiFg = static_cast<std::uint8_t>(platform::AnsiColourDigit[v - 30] + (Output.AnsiBold ? 8 : 0));
        } else if (v >= 40 && v <= 47) {
            Output.AnsiBg = platform::AnsiColourDigit[v - 40];
        }
    }
    // Bold and blink are applied after the colours, so [37;1m is bright white too.
    if (Output.AnsiBold && Output.AnsiFg < 8) Output.AnsiFg += 8;
    if (Output.AnsiBlink && Output.AnsiFg < 16) Output.AnsiFg += 16;

    platform::TextBackground(Output.AnsiBg);
    platform::TextColor(Output.AnsiFg);
}

// [A, [B, [C, [D move one; otherwise the first field counts, so [0A moves nothing.
int MoveCount(std::string_view seq) {
    if (seq.size() >= 2 && seq[1] == seq.back()) return 1;
    return AnsiParam(FieldAfter(seq, 0));
}

// A move that reaches row or column 0, or leaves the window, is ignored by the console.
void MoveCursor(std::string_view seq) {
    int n = MoveCount(seq);
    int x = platform::WhereX();
    int y = platform::WhereY();
    switch (seq.back()) {
    case 'A':
        platform::GotoXY(x, y - std::min(n, y));
        break;
    case 'B':
        platform::GotoXY(x, y + n);
        break;
    case 'C':
        platform::GotoXY(x + n, y);
        break;
    default:
        platform::GotoXY(x - std::min(n, x), y);
        break;
    }
}

// Row defaults to 1; the column defaults to 1 only when there is no ";" at all.
void PositionCursor(std::string_view seq) {
    int row = AnsiParam(FieldAfter(seq, 0));
    if (row == 0) row = 1;
    int column = 1;
    if (std::size_t semicolon = seq.find(';'); semicolon != std::string_view::npos)
        column = AnsiParam(FieldAfter(seq, semicolon));
    platform::GotoXY(column, row);
}

}  // namespace

void AnsiStateInit() {
    Output.AnsiBold = false;
    Output.AnsiBlink = false;
}

std::uint8_t AnsiParam(std::string_view field) {
    field = field.substr(0, std::min<std::size_t>(field.size(), 2));
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    std::uint8_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = static_cast<std::uint8_t>(value * 10 + (field[i] - '0'));
    return value;
}

void InterpretAnsi(std::string_view seq) {
    if (seq.empty()) return;
    switch (seq.back()) {
    case 'm':
        SelectGraphicRendition(seq);
        break;
    case 'J':
        platform::ClrScr();
        break;
    case 'K':
        platform::ClrEol();
        break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
        MoveCursor(seq);
        break;
    case 'H':
    case 'f':
        PositionCursor(seq);
        break;
    case 's':
        Output.AnsiSavedColumn = static_cast<std::uint8_t>(platform::WhereX());
        Output.AnsiSavedRow = static_cast<std::uint8_t>(platform::WhereY());
        break;
    case 'u':
        platform::GotoXY(Output.AnsiSavedColumn, Output.AnsiSavedRow);
        break;
    default:
        break;
    }
}

}  // namespace door
