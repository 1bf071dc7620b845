#include "door/output/ansi_interpreter.h"

#include <algorithm>
#include <cstddef>

#include "platform/dos/ansi_colour.h"
#include "platform/dos/console.h"
#include "platform/dos/start_state.h"

namespace door {

std::uint8_t AnsiFg = 0;
std::uint8_t AnsiBg = 0;
bool AnsiBold = false;
bool AnsiBlink = false;
// Zero until the first "s": a "u" before it asks for column 0, which the console
// ignores, so the cursor stays where it is.
std::uint8_t AnsiSavedColumn = 0;
std::uint8_t AnsiSavedRow = 0;

[[maybe_unused]] const bool resetAtStart = platform::ResetAtEachStart([] {
    AnsiFg = 0;
    AnsiBg = 0;
    AnsiBold = false;
    AnsiBlink = false;
    AnsiSavedColumn = 0;
    AnsiSavedRow = 0;
});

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
            AnsiBold = false;
            AnsiBlink = false;
            AnsiFg = 7;
            AnsiBg = 0;
        } else if (v == 1) {
            AnsiBold = true;
        } else if (v == 5) {
            AnsiBlink = true;
        } else if (v >= 30 && v <= 37) {
            AnsiFg = static_cast<std::uint8_t>(platform::AnsiColourDigit[v - 30] + (AnsiBold ? 8 : 0));
        } else if (v >= 40 && v <= 47) {
            AnsiBg = platform::AnsiColourDigit[v - 40];
        }
    }
    // Bold and blink are applied after the colours, so [37;1m is bright white too.
    if (AnsiBold && AnsiFg < 8) AnsiFg += 8;
    if (AnsiBlink && AnsiFg < 16) AnsiFg += 16;

    platform::TextBackground(AnsiBg);
    platform::TextColor(AnsiFg);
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
    AnsiBold = false;
    AnsiBlink = false;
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
        AnsiSavedColumn = static_cast<std::uint8_t>(platform::WhereX());
        AnsiSavedRow = static_cast<std::uint8_t>(platform::WhereY());
        break;
    case 'u':
        platform::GotoXY(AnsiSavedColumn, AnsiSavedRow);
        break;
    default:
        break;
    }
}

}  // namespace door
