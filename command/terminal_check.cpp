/*
 * Draws one fixed screen of glyph and colour tables, then loops over key presses and lists the
 * newest at the bottom. RunTerminalCheck has DrawTerminalCheckScreen paint everything once; after
 * that only the key rows change. A press goes from ReadKeyPress through KeyPressText, which puts
 * its raw bytes and DOS codes side by side, into a deque that ShowKeys writes out. The drawing
 * helpers share platform::Dos.ConsoleAttr as the current colour, so it has to be set before a
 * write that needs a different one.
 */
#include "command/terminal_check.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/dos/console.h"
#include "platform/dos/key_codes.h"
#include "platform/dos/run_time.h"
#include "platform/dos/text_buffer.h"
#include "platform/files/ascii_case.h"
#include "platform/files/hex_digits.h"
#include "platform/files/inline_text.h"
#include "screen/video_output.h"

namespace command {

namespace {

// Attributes hold the background in the high digit and the text colour in the low one: 0x71 is
// colour 1 on background 7.
constexpr std::uint8_t TitleAttr = 0x71;
constexpr std::uint8_t TextAttr = 0x07;

// The colour table: text colours 0-F across, backgrounds 0-7 down.
constexpr int ColourTableLeft = 46;
constexpr int ColourTableTop = 5;
// The blink samples take row 15 and the four lines of ColourAdvice rows 16 to 19. Row 20 holds the
// heading of the key list, so a fifth line of advice would be overwritten by it.
constexpr int BlinkRow = 15;

// What to set where the program's 8 or 16 colours meet the terminal's own
// palette (xterm's light grey is nearly white) or GNU screen folds colours.
constexpr auto ColourAdvice = std::to_array<std::string_view>({
    "Faint labels, brown shown as red?",
    "xterm & co.: TERM=xterm-256color;",
    "GNU screen: term screen-256color",
    "in .screenrc; or --colours=256",
});

struct ScanCodeName {
    std::uint8_t scanCode;
    // The longest name, "Page Down", has exactly nine characters.
    platform::InlineText<9> name;
};

constexpr auto ScanCodeNames = std::to_array<ScanCodeName>({
    {platform::ScanUp, "Up"}, {platform::ScanDown, "Down"}, {platform::ScanLeft, "Left"},
    {platform::ScanRight, "Right"}, {platform::ScanHome, "Home"}, {platform::ScanEnd, "End"},
    {platform::ScanInsert, "Insert"}, {platform::ScanDelete, "Delete"},
    {platform::ScanPageUp, "Page Up"}, {platform::ScanPageDown, "Page Down"},
    {platform::ScanF1, "F1"}, {platform::ScanF2, "F2"}, {platform::ScanF3, "F3"}, {platform::ScanF4, "F4"},
    {platform::ScanF5, "F5"}, {platform::ScanF6, "F6"}, {platform::ScanF7, "F7"}, {platform::ScanF8, "F8"},
    {platform::ScanF9, "F9"}, {platform::ScanF10, "F10"}, {platform::ScanF11, "F11"}, {platform::ScanF12, "F12"},
});

std::string Hex(std::uint8_t byte) { return platform::HexByte(byte); }

// Names the code that follows a 0. The fixed names are tried first, then the Alt rows, where a
// key's place in its row is its scan code minus the row's first one.
std::string ExtendedKeyName(std::uint8_t scanCode) {
    for (const ScanCodeName& key : ScanCodeNames)
        if (key.scanCode == scanCode) return std::string(key.name);
    for (const platform::AltKeyRow& row : platform::AltKeyRows) {
        int index = scanCode - row.firstScanCode;
        // The index is negative for a code below the row, so this test must come before the cast
        // to size_t.
        if (index < 0 || index >= static_cast<int>(row.keys.length)) continue;
        char key = row.keys.chars[static_cast<std::size_t>(index)];
        return "Alt+" + std::string(1, platform::AsciiUpper(key));
    }
    return "?";
}

std::string CharacterKeyName(std::uint8_t code) {
    switch (code) {
        case platform::KeyBackspace: return "Backspace";
        case platform::KeyTab: return "Tab";
        case platform::KeyEnter: return "Enter";
        case platform::KeyEsc: return "Esc";
        default: break;
    }
    // Backspace, Tab and Enter also lie in 1 to 26, so the switch has to catch them first. Code 3
    // gives 'A' + 2, hence Ctrl-C.
    if (code >= 1 && code <= 26) return "Ctrl-" + std::string(1, static_cast<char>('A' + code - 1));
    return std::string(1, static_cast<char>(code));  // shown as its glyph
}

// The DOS codes with a name for each key: "0 72 Up", "97 a".
std::string CodesText(const std::vector<std::uint8_t>& codes) {
    if (codes.empty()) return "no key";
    std::string numbers, names;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        numbers += (numbers.empty() ? "" : " ") + std::to_string(codes[i]);
        // A 0 starts a pair only when another code follows; a 0 at the very end is handled as a
        // character code.
        bool extended = codes[i] == 0 && i + 1 < codes.size();
        // The name is taken before the next line advances i past the second code of a pair. For
        // {0, 72} numbers becomes "0 72" and names "Up".
        std::string name = extended ? ExtendedKeyName(codes[i + 1]) : CharacterKeyName(codes[i]);
        if (extended) numbers += " " + std::to_string(codes[++i]);
        names += (names.empty() ? "" : ", ") + name;
    }
    return numbers + "  " + names;
}

// The bytes as a reader would name them: ESC, ^X for other controls, DEL.
std::string ReadableBytes(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        // Where char is signed, a byte such as C3h would be negative and pass for a control, so
        // the comparisons use the unsigned value.
        auto byte = static_cast<std::uint8_t>(c);
        if (!text.empty()) text += ' ';
        // ESC is tested before the other controls; by their rule 27 would come out as "^[".
        if (byte == platform::KeyEsc) text += "ESC";
        else if (byte < 32) text += "^" + std::string(1, static_cast<char>('@' + byte));
        else if (byte == 127) text += "DEL";
        else if (byte > 127) text += Hex(byte) + "h";
        else text += c;
    }
    return text;
}

std::string Padded(std::string text, std::size_t width) {
    // Cutting first keeps the subtraction below from wrapping round to a huge count when the text
    // is longer than the width.
    if (text.size() > width) text.resize(width);
    return text + std::string(width - text.size(), ' ');
}

// Fills the whole row, so a shorter text leaves nothing of the previous one behind. The attribute
// stays set afterwards.
void WriteRow(int y, std::uint8_t attr, const std::string& text) {
    platform::Dos.ConsoleAttr = attr;
    screen::WriteAt(1, y, Padded(text, platform::ScreenColumns));
}

// The 256 bytes with their row's first byte in hex on the left and the low
// digit above each column.
void DrawGlyphTable() {
    platform::Dos.ConsoleAttr = 0x08;
    for (int column = 0; column < 16; ++column)
        screen::PutCell(GlyphTableLeft + 2 * column, GlyphTableTop - 1, static_cast<std::uint8_t>(platform::HexDigit(static_cast<unsigned>(column))));
    for (int row = 0; row < 16; ++row) {
        // The glyph cells of the row before left TextAttr set, so the label colour is chosen anew
        // for each row.
        platform::Dos.ConsoleAttr = 0x08;
        screen::WriteAt(2, GlyphTableTop + row, Hex(static_cast<std::uint8_t>(row * 16)));
        platform::Dos.ConsoleAttr = TextAttr;
        // Every second column stays free between glyphs. Byte 65 is row 4, column 1 of the table
        // and lands at screen column 8, row 8.
        for (int column = 0; column < 16; ++column)
            screen::PutCell(GlyphTableLeft + 2 * column, GlyphTableTop + row,
                            static_cast<std::uint8_t>(row * 16 + column));
    }
}

void DrawColourTable() {
    platform::Dos.ConsoleAttr = TextAttr;
    screen::WriteAt(ColourTableLeft - 4, ColourTableTop - 2, "Text colours 0-F on backgrounds 0-7");
    for (int foreground = 0; foreground < 16; ++foreground)
        screen::PutCell(ColourTableLeft + 2 * foreground, ColourTableTop - 1,
                        static_cast<std::uint8_t>(platform::HexDigit(static_cast<unsigned>(foreground))));
    for (int background = 0; background < 8; ++background) {
        platform::Dos.ConsoleAttr = TextAttr;
        screen::PutCell(ColourTableLeft - 3, ColourTableTop + background,
                        static_cast<std::uint8_t>(platform::HexDigit(static_cast<unsigned>(background))));
        for (int foreground = 0; foreground < 16; ++foreground) {
            // The shift binds tighter than the |, so text colour 14 on background 1 gives 0x1E.
            // Backgrounds end at 7, which leaves bit 7, the blink bit, clear throughout the table.
            platform::Dos.ConsoleAttr = static_cast<std::uint8_t>(foreground | background << 4);
            screen::PutCell(ColourTableLeft + 2 * foreground, ColourTableTop + background, 254);  // ■
            // The blank carries the same attribute and widens the patch of background to two
            // columns.
            screen::PutCell(ColourTableLeft + 2 * foreground + 1, ColourTableTop + background, ' ');
        }
    }
    platform::Dos.ConsoleAttr = TextAttr;
    screen::WriteAt(ColourTableLeft - 4, BlinkRow, "Blink:");
    // Bit 7 set means blinking: 0x8F is colour 15 on background 0, and 0xCE below is colour 14 on
    // background 4.
    platform::Dos.ConsoleAttr = 0x8F;
    screen::WriteAt(ColourTableLeft + 4, BlinkRow, " blinking ");
    platform::Dos.ConsoleAttr = 0xCE;
    screen::WriteAt(ColourTableLeft + 16, BlinkRow, " blinking ");
    platform::Dos.ConsoleAttr = TextAttr;
    for (std::size_t i = 0; i < ColourAdvice.size(); ++i)
        screen::WriteAt(ColourTableLeft - 4, BlinkRow + 1 + static_cast<int>(i), ColourAdvice[i]);
}

void ShowKeys(const std::deque<std::string>& lines) {
    // Rows without a key yet get an empty text, which WriteRow turns into a blank row.
    for (int i = 0; i < ShownKeys; ++i)
        WriteRow(NewestKeyRow + i, TextAttr, i < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(i)] : "");
}

// Only a press with the single code 27 counts; one that yields {27, 27} does not.
bool IsEsc(const platform::KeyPress& press) { return press.codes.size() == 1 && press.codes.front() == platform::KeyEsc; }

}  // namespace

std::string KeyPressText(int number, const platform::KeyPress& press) {
    std::string hex;
    for (char c : press.bytes) hex += (hex.empty() ? "" : " ") + Hex(static_cast<std::uint8_t>(c));
    if (press.bytes.empty()) hex = "-";
    // The fixed widths keep the arrows aligned. 24 columns hold eight bytes in hex (23 characters)
    // and longer sequences are cut. The codes begin after 52 characters, which leaves them 28 on
    // an 80-column row.
    return Padded("#" + std::to_string(number), 5) + Padded(hex, 24) + " " + Padded(ReadableBytes(press.bytes), 18) +
           " -> " + CodesText(press.codes);
}

void DrawTerminalCheckScreen() {
    screen::InitScreenToolkit();
    screen::SetColors(7, 0);
    screen::ClearScreen(' ');
    // The three pieces make 30 + 33 + 16 = 79 characters, so the hint ends one column short of the
    // right edge.
    WriteRow(1, TitleAttr, " lastuser-setup terminal check" + std::string(33, ' ') + "Esc twice leaves");
    WriteRow(2, TextAttr, " " + platform::DescribeTerminal());
    DrawGlyphTable();
    DrawColourTable();
    WriteRow(NewestKeyRow - 1, TextAttr, " Last keys: bytes the terminal sent -> DOS codes (press any key)");
    screen::CursorOff();
}

void RunTerminalCheck() {
    DrawTerminalCheckScreen();
    // Newest first, and never longer than ShownKeys after the trim below.
    std::deque<std::string> lines;
    bool lastWasEsc = false;
    for (int number = 1;; ++number) {
        platform::KeyPress press = platform::ReadKeyPress();
        lines.push_front(KeyPressText(number, press));
        if (lines.size() > ShownKeys) lines.pop_back();
        ShowKeys(lines);
        // Tested after ShowKeys, so the closing Esc still appears in the list, and before
        // lastWasEsc is updated, since otherwise a single Esc would count as its own predecessor.
        if (IsEsc(press) && lastWasEsc) platform::Halt(0);
        lastWasEsc = IsEsc(press);
    }
}

}  // namespace command
