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

struct TerminfoKey {
    const char* name;
    std::uint8_t scanCode;
};

constexpr auto TerminfoKeys = std::to_array<TerminfoKey>({
    {"kcuu1", ScanUp}, {"kcud1", ScanDown}, {"kcub1", ScanLeft}, {"kcuf1", ScanRight},
    {"khome", ScanHome}, {"kend", ScanEnd}, {"kich1", ScanInsert}, {"kdch1", ScanDelete},
    {"kpp", ScanPageUp}, {"knp", ScanPageDown}, {"kcbt", ScanShiftTab},
    {"kf1", ScanF1}, {"kf2", ScanF2}, {"kf3", ScanF3}, {"kf4", ScanF4}, {"kf5", ScanF5}, {"kf6", ScanF6},
    {"kf7", ScanF7}, {"kf8", ScanF8}, {"kf9", ScanF9}, {"kf10", ScanF10}, {"kf11", ScanF11}, {"kf12", ScanF12},
});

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
    {"enacs", &TerminalCapabilities::enableLineDrawing},
    {"smcup", &TerminalCapabilities::enterFullScreen},
    {"rmcup", &TerminalCapabilities::exitFullScreen},
    {"smkx", &TerminalCapabilities::enterKeypad},
    {"rmkx", &TerminalCapabilities::exitKeypad},
    {"sgr0", &TerminalCapabilities::resetAttributes},
    {"clear", &TerminalCapabilities::clearScreen},
    {"el", &TerminalCapabilities::eraseToLineEnd},
});

// tigetstr gives a null pointer for an absent string and (char*)-1 for a name
// that is no string capability.
std::string StringCapability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return WithoutPadding(value);
}

int NumberCapability(const char* name) {
    int value = tigetnum(name);
    return value < 0 ? -1 : value;
}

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
    for (const StringField& field : StringFields) capabilities.*field.member = StringCapability(field.name);
    capabilities.colours = NumberCapability("colors");
    capabilities.columnCount = NumberCapability("cols");
    capabilities.lineCount = NumberCapability("lines");
    // RGB may be a flag or a number (bits per colour); Tc is tmux's flag.
    capabilities.directColour = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || tigetflag("Tc") > 0;
    capabilities.autoMargins = tigetflag("am") > 0;
    capabilities.wrapsLate = tigetflag("xenl") > 0;
    const char* style = tigetstr("Ss");
    if (style != nullptr && style != reinterpret_cast<const char*>(-1)) {
        const char* underline = tiparm(style, SteadyUnderlineStyle);
        if (underline != nullptr) capabilities.cursorStyle = WithoutPadding(underline);
    }
    return capabilities;
}

std::vector<KeySequence> TerminfoKeySequences() {
    std::vector<KeySequence> keys;
    for (const TerminfoKey& key : TerminfoKeys) {
        std::string bytes = StringCapability(key.name);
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
