/*
 * Edits one line of text in place, redrawing it and reading a key on each pass until an ending key
 * arrives. That key stays in Screen.LastKey for the caller. The text keeps its length throughout:
 * an insert drops the last cell and a delete adds a blank.
 */
#include "screen/field_editor.h"

#include <algorithm>

#include "platform/dos/console.h"
#include "platform/dos/key_codes.h"
#include "screen/key_input.h"
#include "screen/video_output.h"

namespace screen {

namespace {

using platform::KeyBackspace, platform::KeyEnter, platform::KeyEsc;
using platform::ScanDelete, platform::ScanDown, platform::ScanEnd, platform::ScanF1, platform::ScanF2;
using platform::ScanHome, platform::ScanLeft, platform::ScanRight, platform::ScanShiftTab, platform::ScanUp;

bool EndsEdit(std::uint8_t code) { return (code >= FieldDown && code <= FieldF2) || code == KeyEnter || code == KeyEsc; }

// Removes the character at index i (0-based); the last cell becomes a blank.
void DeleteAt(std::string& text, std::size_t i) {
    if (text.empty()) return;
    // An index one past the end, where the cursor can stand, blanks the last cell instead.
    if (i < text.size()) text.erase(i, 1);
    else text.pop_back();
    text.push_back(' ');
}

bool CountsAsText(char ch) { return ch != '\0' && ch != ' ' && ch != '\xff'; }

}  // namespace

// Width pads a short text and limits the result, but a longer text is still shown and edited
// whole, up to 255 characters.
std::string EditField(int x, int y, std::string_view s, int width) {
    std::string text(s.substr(0, std::min<std::size_t>(s.size(), 255)));
    if (width > static_cast<int>(text.size()))
        text.append(static_cast<std::size_t>(std::min(width, 255)) - text.size(), ' ');
    const int length = static_cast<int>(text.size());
    // Cursor offset from 0 to length; at length it stands one cell right of the text.
    int p = 0;

    while (true) {
        SetColors(15, 1);
        ConsoleColours(15, 1);
        WriteAt(x, y, text);

        platform::GotoXY(x + p, y);
        CursorOn();
        Screen.LastKey = platform::ReadKey();
        CursorOff();

        if (Screen.LastKey >= 32) {
            ++p;
            if (p <= length) {
                // With "ab  " and p at 1, typing X makes p 2 and gives "aXb ". At p equal to
                // length the key is ignored.
                text.insert(static_cast<std::size_t>(p - 1), 1, static_cast<char>(Screen.LastKey));
                text.pop_back();
            } else {
                p = length;
            }
        }
        if (Screen.LastKey == 0) {
            // A zero key announces a second code, which must be read here or it would be taken for
            // a typed key.
            std::uint8_t scan = platform::ReadKey();
            switch (scan) {
            case ScanRight: ++p; break;
            case ScanLeft: --p; break;
            case ScanDelete: DeleteAt(text, static_cast<std::size_t>(p)); break;
            case ScanEnd: {
                // Stops behind the last non-blank, so "ab  " gives 2; an all-blank field gives 1.
                int i = length;
                while (i > 1 && text[static_cast<std::size_t>(i - 1)] == ' ') --i;
                p = i;
                break;
            }
            case ScanHome: p = 0; break;
            // Without FieldNavKeys LastKey stays 0 and editing goes on.
            case ScanDown: if (Screen.FieldNavKeys) Screen.LastKey = FieldDown; break;
            case ScanUp: if (Screen.FieldNavKeys) Screen.LastKey = FieldUp; break;
            case ScanShiftTab: if (Screen.FieldNavKeys) Screen.LastKey = FieldUp; break;
            case ScanF1: if (Screen.FieldNavKeys) Screen.LastKey = FieldF1; break;
            case ScanF2: if (Screen.FieldNavKeys) Screen.LastKey = FieldF2; break;
            default: break;
            }
        }
        // Tab moves on as Down does; the DOS editor ignored it.
        if (Screen.LastKey == platform::KeyTab && Screen.FieldNavKeys) Screen.LastKey = FieldDown;
        // Pulls Left at 0 and Right at the end back into range before Backspace uses p.
        p = std::clamp(p, 0, length);
        if (Screen.LastKey == KeyBackspace) {
            --p;
            if (p >= 0) DeleteAt(text, static_cast<std::size_t>(p));
            else p = 0;
        }
        if (EndsEdit(Screen.LastKey)) break;
    }

    // Ends at the last character that counts as text, so inner blanks stay: "a b  " returns "a b",
    // and an all-blank field returns an empty string.
    int kept = 0;
    for (int i = 1; i <= std::min(width, length); ++i)
        if (CountsAsText(text[static_cast<std::size_t>(i - 1)])) kept = i;

    SetColors(0, 7);
    ConsoleColours(0, 7);
    WriteAt(x, y, text);
    return text.substr(0, static_cast<std::size_t>(kept));
}

}  // namespace screen
