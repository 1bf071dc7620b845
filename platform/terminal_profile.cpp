/*
 * Turns a terminal's terminfo entry into the strings, colour level and key sequences the program
 * works with. LoadTerminfo makes an entry current in the curses library's global cur_term, and
 * ReadTerminalCapabilities and TerminfoKeySequences query it there, so both must run after a
 * successful load and before UnloadTerminfo. What they return is held in std::string copies and
 * outlives the unload. BuildTerminalProfile uses its arguments alone, so it can run after the
 * unload or on capabilities filled in by hand.
 */
#include "platform/terminal_profile.h"

#include <array>
#include <cstdint>

// Last: term.h defines capability names such as `lines` and `columns` as macros.
#include <term.h>

namespace platform {
namespace {

// DECSCUSR: style 2 is a steady block, 0 the terminal's own cursor.
constexpr std::string_view SteadyBlockCursor = "\x1b[2 q";
constexpr std::string_view DefaultCursorStyle = "\x1b[0 q";

// Families that take DECSCUSR even where their terminfo entry does not say so.
constexpr auto CursorStyleFamilies = std::to_array<std::string_view>(
    {"xterm", "screen", "tmux", "rxvt", "putty", "vte", "alacritty", "foot", "kitty"});

// Ties a terminfo key capability to the PC scan code that follows a 0 byte when the key is read.
struct TerminfoKey {
    const char* name;
    std::uint8_t scanCode;
};

// F11 and F12 do not continue the run of F1 to F10 (59 to 68): their scan codes are 133 and 134.
constexpr auto TerminfoKeys = std::to_array<TerminfoKey>({
    {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77},
    {"khome", 71}, {"kend", 79}, {"kich1", 82}, {"kdch1", 83}, {"kpp", 73}, {"knp", 81},
    {"kf1", 59}, {"kf2", 60}, {"kf3", 61}, {"kf4", 62}, {"kf5", 63}, {"kf6", 64},
    {"kf7", 65}, {"kf8", 66}, {"kf9", 67}, {"kf10", 68}, {"kf11", 133}, {"kf12", 134},
});

// The pointer to member lets one loop fill the capabilities, so a new plain string needs only a
// new row in the table below.
struct StringField {
    const char* name;
    std::string TerminalCapabilities::*member;
};

// The plain strings; Ss takes a parameter and is read on its own.
constexpr auto StringFields = std::to_array<StringField>({
    {"cup", &TerminalCapabilities::cursorAddress},
    {"cnorm", &TerminalCapabilities::cursorNormal},
    {"civis", &TerminalCapabilities::cursorInvisible},
    {"cvvis", &TerminalCapabilities::cursorVisible},
    {"Se", &TerminalCapabilities::cursorStyleReset},
    {"smacs", &TerminalCapabilities::enterLineDrawing},
    {"rmacs", &TerminalCapabilities::exitLineDrawing},
    {"acsc", &TerminalCapabilities::lineDrawingChars},
    {"smcup", &TerminalCapabilities::enterFullScreen},
    {"rmcup", &TerminalCapabilities::exitFullScreen},
    {"smkx", &TerminalCapabilities::enterKeypad},
    {"rmkx", &TerminalCapabilities::exitKeypad},
    {"sgr0", &TerminalCapabilities::resetAttributes},
    {"clear", &TerminalCapabilities::clearScreen},
});

// tigetstr gives a null pointer for an absent string and (char*)-1 for a name
// that is no string capability.
std::string StringCapability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    // Padding marks such as $<5> are instructions for tputs; written out as plain bytes they would
    // show up on the screen.
    return WithoutPadding(value);
}

// tigetnum gives -1 for an absent number and -2 for a name that is no number; both come back as
// -1.
int NumberCapability(const char* name) {
    int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

// Matches the start of the name, so "rxvt-unicode" and "screen.linux" count while "linux" does
// not. A term shorter than the family name simply compares unequal.
bool HasFamilyPrefix(std::string_view term) {
    for (std::string_view family : CursorStyleFamilies)
        if (term.substr(0, family.size()) == family) return true;
    return false;
}

// The name and colourTerm can only raise the level: 8 colours with "truecolor" give TwoFiftySix.
// In between, 88 colours give Sixteen, and an absent count (-1) falls through to Eight.
ColourLevel ColourLevelOf(int colours, std::string_view term, std::string_view colourTerm) {
    if (colours >= 256 || colourTerm == "truecolor" || colourTerm == "24bit" ||
        term.find("256color") != std::string_view::npos)
        return ColourLevel::TwoFiftySix;
    if (colours >= 16) return ColourLevel::Sixteen;
    return ColourLevel::Eight;
}

// The stored DOS cursor shape shows as a steady block where the terminal can
// set its cursor style, else as the Linux console's "very visible" cursor.
void ChooseStoredShape(const TerminalCapabilities& capabilities, std::string_view term, TerminalProfile& profile) {
    // The entry's own Ss wins over the guess from the name, and cvvis is the last resort. When no
    // branch applies, the profile's shape strings stay as they were.
    if (!capabilities.cursorStyle.empty()) {
        profile.storedShapeOn = capabilities.cursorStyle;
        // xterm's Se sets the very style Ss sets; the terminal's own is style 0.
        bool resetDiffers = !capabilities.cursorStyleReset.empty() &&
                            capabilities.cursorStyleReset != capabilities.cursorStyle;
        profile.storedShapeOff = resetDiffers ? capabilities.cursorStyleReset : std::string(DefaultCursorStyle);
    } else if (HasFamilyPrefix(term)) {
        profile.storedShapeOn = SteadyBlockCursor;
        profile.storedShapeOff = DefaultCursorStyle;
    } else if (!capabilities.cursorVisible.empty() && capabilities.cursorVisible != capabilities.cursorNormal) {
        // A cvvis equal to cnorm would make no visible difference, so the condition above leaves
        // that case out.
        profile.storedShapeOn = capabilities.cursorVisible;
        profile.storedShapeOff = capabilities.cursorNormal;
    }
}

}  // namespace

std::string WithoutPadding(std::string_view capability) {
    std::string result;
    for (std::size_t i = 0; i < capability.size(); ++i) {
        if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
            std::size_t close = capability.find('>', i);
            if (close != std::string_view::npos) {
                // Now at the '>', which the loop's own ++i steps over.
                i = close;
                continue;
            }
        }
        result += capability[i];
    }
    return result;
}

bool LoadTerminfo(const std::string& term, int fd, std::string& error) {
    int status = 0;
    // Passing a status pointer makes setupterm return on failure; with a null one it would print a
    // message and exit the program.
    if (::setupterm(term.c_str(), fd, &status) == 0) return true;  // OK
    error = status == -1 ? "the terminfo database cannot be found"
                         : "terminal type '" + term + "' is not known to terminfo";
    return false;
}

void UnloadTerminfo() {
    // The strings tigetstr hands out belong to the entry and go with it. The null check makes this
    // harmless when nothing has been loaded.
    if (cur_term != nullptr) ::del_curterm(cur_term);
}

TerminalCapabilities ReadTerminalCapabilities() {
    TerminalCapabilities capabilities;
    for (const StringField& field : StringFields) capabilities.*field.member = StringCapability(field.name);
    capabilities.colours = NumberCapability("colors");
    capabilities.columnCount = NumberCapability("cols");
    capabilities.lineCount = NumberCapability("lines");
    const char* style = tigetstr("Ss");
    if (style != nullptr && style != reinterpret_cast<const char*>(-1)) {
        // The parameter is filled in here, before padding is removed, so cursorStyle is ready to
        // send: with the usual entry, "\x1b[2 q". tiparm's result lives in a buffer the next call
        // reuses, hence the immediate copy.
        const char* steadyBlock = tiparm(style, 2);
        if (steadyBlock != nullptr) capabilities.cursorStyle = WithoutPadding(steadyBlock);
    }
    return capabilities;
}

std::vector<KeySequence> TerminfoKeySequences() {
    std::vector<KeySequence> keys;
    for (const TerminfoKey& key : TerminfoKeys) {
        std::string bytes = StringCapability(key.name);
        // A key the entry lacks is left out, so the list holds no empty sequence. The codes are
        // the pair a DOS program reads, for example {0, 59} for F1.
        if (!bytes.empty()) keys.push_back({bytes, {0, key.scanCode}});
    }
    return keys;
}

// Needs no loaded entry. Empty capabilities are valid input: the cursor strings then keep their
// defaults, and the line drawing strings are passed on empty.
TerminalProfile BuildTerminalProfile(const TerminalCapabilities& capabilities, std::string_view term,
                                     std::string_view colourTerm, bool utf8) {
    TerminalProfile profile;
    profile.colours = ColourLevelOf(capabilities.colours, term, colourTerm);
    profile.utf8 = utf8;
    // Entries without cnorm/civis (vt100) keep the DEC private mode 25 defaults.
    if (!capabilities.cursorNormal.empty()) profile.cursorNormal = capabilities.cursorNormal;
    if (!capabilities.cursorInvisible.empty()) profile.cursorInvisible = capabilities.cursorInvisible;
    ChooseStoredShape(capabilities, term, profile);
    profile.enterLineDrawing = capabilities.enterLineDrawing;
    profile.exitLineDrawing = capabilities.exitLineDrawing;
    profile.lineDrawingChars = capabilities.lineDrawingChars;
    return profile;
}

}  // namespace platform
