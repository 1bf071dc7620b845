#include "platform/host/terminal_capabilities.h"

#include <array>
#include <cstdint>

#include "platform/dos/key_codes.h"
#include "platform/files/message_quote.h"

// Last: term.h defines capability names such as `lines` and `columns` as macros.
#include <term.h>

namespace platform {
namespace {

// DECSCUSR: style 4 is a steady underline, 0 the terminal's own cursor.
constexpr int SteadyUnderlineStyle = 4;
constexpr std::string_view SteadyUnderlineCursor = "\x1b[4 q";
constexpr std::string_view DefaultCursorStyle = "\x1b[0 q";
// The Linux console's cursor sizes (ESC [ ? n c): 2 is an underline, 0 its
// own size. The size alone: its cnorm also shows the cursor (ESC [ ? 25 h).
constexpr std::string_view LinuxUnderlineCursor = "\x1b[?2c";
constexpr std::string_view LinuxDefaultCursor = "\x1b[?0c";

// Families that take DECSCUSR even where their terminfo entry does not say so.
constexpr auto CursorStyleFamilies = std::to_array<std::string_view>(
    {"xterm", "screen", "tmux", "rxvt", "putty", "vte", "alacritty", "foot", "kitty"});

// A string of the entry and where it goes. The entry's standard strings are
// read through term.h's variables, which setupterm has set: a tigetstr call
// searches the names for each.
struct StringField {
    const char* value;
    std::string TerminalCapabilities::*member;
};

struct TerminfoKey {
    const char* value;
    std::uint8_t scanCode;
};

// The value of a string capability, without its padding: absent (a null
// pointer) and cancelled ((char*)-1) are empty.
std::string StringValue(const char* value) {
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return WithoutPadding(value);
}

// An extended string, which only tigetstr finds: it gives a null pointer for
// an absent string and (char*)-1 for a name that is no string capability.
std::string ExtendedStringCapability(const char* name) { return StringValue(tigetstr(name)); }

// A standard number of the entry: absent (-1) and cancelled (-2) are -1.
int NumberValue(int value) { return value < 0 ? -1 : value; }

bool HasFamilyPrefix(std::string_view term) {
    for (std::string_view family : CursorStyleFamilies)
        if (term.substr(0, family.size()) == family) return true;
    return false;
}

bool IsCursorStyle(std::string_view sequence) {
    return sequence.size() >= 4 && sequence.substr(0, 2) == "\x1b[" && sequence.substr(sequence.size() - 2) == " q";
}

// The stored DOS cursor shape (one scan line) shows as a thin cursor: a steady
// underline where the terminal can set its cursor style, the Linux console's
// underline, else the entry's "very visible" cursor.
void ChooseStoredShape(const TerminalCapabilities& capabilities, std::string_view term, TerminalProfile& profile) {
    if (!capabilities.cursorStyle.empty()) {
        profile.storedShapeOn = capabilities.cursorStyle;
        // xterm's Se sets a steady block, not the user's own cursor: style 0 is.
        bool ownReset = !capabilities.cursorStyleReset.empty() && !IsCursorStyle(capabilities.cursorStyleReset);
        profile.storedShapeOff = ownReset ? capabilities.cursorStyleReset : std::string(DefaultCursorStyle);
    } else if (HasFamilyPrefix(term)) {
        profile.storedShapeOn = SteadyUnderlineCursor;
        profile.storedShapeOff = DefaultCursorStyle;
    } else if (term.substr(0, 5) == "linux" && !capabilities.cursorNormal.empty()) {
        profile.storedShapeOn = LinuxUnderlineCursor;
        profile.storedShapeOff = LinuxDefaultCursor;
    } else if (!capabilities.cursorVisible.empty() && capabilities.cursorVisible != capabilities.cursorNormal) {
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
    if (::setupterm(term.c_str(), fd, &status) == 0) return true;  // OK
    error = status == -1 ? "the terminfo database cannot be found"
                         : "terminal type " + Quoted(term) + " is not known to terminfo";
    return false;
}

void UnloadTerminfo() {
    if (cur_term != nullptr) ::del_curterm(cur_term);
}

TerminalCapabilities ReadTerminalCapabilities() {
    TerminalCapabilities capabilities;
    // The plain strings; Ss takes a parameter and is read on its own.
    const auto fields = std::to_array<StringField>({
        {cursor_address, &TerminalCapabilities::cursorAddress},
        {cursor_normal, &TerminalCapabilities::cursorNormal},
        {cursor_invisible, &TerminalCapabilities::cursorInvisible},
        {cursor_visible, &TerminalCapabilities::cursorVisible},
        {enter_alt_charset_mode, &TerminalCapabilities::enterLineDrawing},
        {exit_alt_charset_mode, &TerminalCapabilities::exitLineDrawing},
        {acs_chars, &TerminalCapabilities::lineDrawingChars},
        {ena_acs, &TerminalCapabilities::enableLineDrawing},
        {enter_ca_mode, &TerminalCapabilities::enterFullScreen},
        {exit_ca_mode, &TerminalCapabilities::exitFullScreen},
        {keypad_xmit, &TerminalCapabilities::enterKeypad},
        {keypad_local, &TerminalCapabilities::exitKeypad},
        {exit_attribute_mode, &TerminalCapabilities::resetAttributes},
        {clear_screen, &TerminalCapabilities::clearScreen},
        {clr_eol, &TerminalCapabilities::eraseToLineEnd},
    });
    for (const StringField& field : fields) capabilities.*field.member = StringValue(field.value);
    capabilities.cursorStyleReset = ExtendedStringCapability("Se");
    // The standard numbers and flags through term.h's variables too: the
    // first tigetnum or tigetflag of a standard name builds libtinfo's table
    // of every name (8 KiB of heap kept to the end); the extended names (RGB,
    // Tc, Se, Ss) are looked up without it.
    capabilities.colours = NumberValue(max_colors);
    capabilities.columnCount = NumberValue(columns);
    capabilities.lineCount = NumberValue(lines);
    // RGB may be a flag or a number (bits per colour); Tc is tmux's flag.
    capabilities.directColour = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || tigetflag("Tc") > 0;
    capabilities.autoMargins = auto_right_margin > 0;
    capabilities.wrapsLate = eat_newline_glitch > 0;
    const char* style = tigetstr("Ss");
    if (style != nullptr && style != reinterpret_cast<const char*>(-1)) {
        const char* underline = tiparm(style, SteadyUnderlineStyle);
        if (underline != nullptr) capabilities.cursorStyle = WithoutPadding(underline);
    }
    return capabilities;
}

std::vector<KeySequence> TerminfoKeySequences() {
    const auto terminfoKeys = std::to_array<TerminfoKey>({
        {key_up, ScanUp}, {key_down, ScanDown}, {key_left, ScanLeft}, {key_right, ScanRight},
        {key_home, ScanHome}, {key_end, ScanEnd}, {key_ic, ScanInsert}, {key_dc, ScanDelete},
        {key_ppage, ScanPageUp}, {key_npage, ScanPageDown}, {key_btab, ScanShiftTab},
        {key_f1, ScanF1}, {key_f2, ScanF2}, {key_f3, ScanF3}, {key_f4, ScanF4}, {key_f5, ScanF5}, {key_f6, ScanF6},
        {key_f7, ScanF7}, {key_f8, ScanF8}, {key_f9, ScanF9}, {key_f10, ScanF10}, {key_f11, ScanF11}, {key_f12, ScanF12},
    });
    std::vector<KeySequence> keys;
    for (const TerminfoKey& key : terminfoKeys) {
        std::string bytes = StringValue(key.value);
        if (!bytes.empty()) keys.push_back({bytes, {0, key.scanCode}});
    }
    return keys;
}

TerminalCapabilities AnsiBbsCapabilities() {
    TerminalCapabilities capabilities;
    capabilities.colours = 8;
    capabilities.autoMargins = true;  // and the wrap at once, as ANSI.SYS did
    capabilities.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
    capabilities.resetAttributes = "\x1b[0m";
    capabilities.clearScreen = "\x1b[H\x1b[2J";
    capabilities.eraseToLineEnd = "\x1b[K";
    return capabilities;
}

std::vector<KeySequence> PcAnsiKeySequences() {
    // The arrows, ESC [ H for Home and ESC O P / Q for F1 / F2 are the decoder's own.
    return {{"\x1b[K", {0, ScanEnd}}, {"\x1b[@", {0, ScanInsert}}, {"\x1b[V", {0, ScanPageUp}},
            {"\x1b[U", {0, ScanPageDown}}};
}

TerminalProfile BuildTerminalProfile(const TerminalCapabilities& capabilities, std::string_view term,
                                     const TerminalOutput& output) {
    TerminalProfile profile;
    profile.colours = output.colours;
    profile.charset = output.charset;
    profile.c1AsLookAlikes = output.c1AsLookAlikes;
    // Entries without cnorm/civis (vt100) keep the DEC private mode 25 defaults.
    if (!capabilities.cursorNormal.empty()) profile.cursorNormal = capabilities.cursorNormal;
    if (!capabilities.cursorInvisible.empty()) profile.cursorInvisible = capabilities.cursorInvisible;
    ChooseStoredShape(capabilities, term, profile);
    profile.enterLineDrawing = capabilities.enterLineDrawing;
    profile.exitLineDrawing = capabilities.exitLineDrawing;
    profile.lineDrawingChars = capabilities.lineDrawingChars;
    profile.lastCellScrolls = capabilities.autoMargins && !capabilities.wrapsLate;
    profile.eraseToLineEnd = capabilities.eraseToLineEnd;
    return profile;
}

}  // namespace platform
