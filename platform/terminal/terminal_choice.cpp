#include "platform/terminal/terminal_choice.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/files/ascii_case.h"
#include "platform/files/inline_text.h"

namespace platform {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

template <std::size_t N>
bool StartsWithAny(std::string_view text, const std::array<std::string_view, N>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return StartsWith(text, p); });
}

// TERM names of PC ANSI terminals, matched as prefixes.
constexpr auto PcAnsiPrefixes = std::to_array<std::string_view>({"pcansi", "ansi.sys", "ansi80x25"});
constexpr auto PcAnsiNames = std::to_array<std::string_view>({"ansi", "ansi-bbs", "syncterm"});

// Terminals that take the 256-colour and direct-colour sequences whatever
// their terminfo entry says (xterm, PuTTY and the terminals and multiplexers
// that follow xterm).
constexpr auto XtermFamilies = std::to_array<std::string_view>(
    {"xterm", "putty", "screen", "tmux", "rxvt", "konsole", "gnome", "vte"});

// Terminals whose 8 colours are what they have (bright through bold).
constexpr auto EightColourFamilies = std::to_array<std::string_view>({"linux", "vt"});

constexpr int DirectColourCount = 1 << 24;

// An acsc that draws its lines with the code page 437 box bytes (q: 196 ─,
// x: 179 │): the terminal's own characters are code page 437.
bool LineDrawingIsCp437(std::string_view pairs) {
    bool horizontal = false, vertical = false;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == 'q') horizontal = pairs[i + 1] == '\xc4';
        if (pairs[i] == 'x') vertical = pairs[i + 1] == '\xb3';
    }
    return horizontal && vertical;
}

// A charset name in capitals without '-' and '_': "IBM-437" and "ibm437" alike.
std::string CharsetKey(std::string_view charset) {
    std::string letters;
    for (char c : charset)
        if (c != '-' && c != '_') letters += AsciiUpper(c);
    return letters;
}

bool NamesCodePage437(std::string_view charset) {
    std::string key = CharsetKey(charset);
    return key == "IBM437" || key == "CP437";
}

Charset ChooseCharset(const TerminalFacts& facts, bool pcAnsi) {
    if (NamesCodePage437(facts.localeCharset) || pcAnsi) return Charset::Cp437;
    return NamesUtf8(facts.localeCharset) ? Charset::Utf8 : Charset::Ascii;
}

// `bbsTerminal`: code page 437 goes to a PC ANSI type, or was asked for.
ColourLevel ChooseColours(const TerminalFacts& facts, bool bbsTerminal) {
    // BBS terminals: 16 colours through bold. Code page 437 from the locale
    // alone (luit in an xterm) is the terminal's own colours: 8 there made the
    // labels on light grey all but vanish.
    if (bbsTerminal) return ColourLevel::Eight;
    // GNU screen draws 38;2 as other colours unless its terminfo entry says it takes them.
    bool colourTermDirect = facts.colourTerm == "truecolor" || facts.colourTerm == "24bit";
    if ((colourTermDirect && !RunsInGnuScreen(facts)) || facts.directColour || facts.colours >= DirectColourCount)
        return ColourLevel::Direct;
    if (facts.colours >= 256 || facts.term.find("256color") != std::string_view::npos) return ColourLevel::TwoFiftySix;
    // GNU screen folds colours its entry does not name into its outer
    // terminal's: under TERM=screen in an xterm, brown and red both came out
    // red. Its own 8 keep them apart; `term screen-256color` gives 256.
    if (RunsInGnuScreen(facts)) return facts.colours >= 16 ? ColourLevel::Sixteen : ColourLevel::Eight;
    // rxvt-unicode's 88 colours are no xterm-256 palette: its 16 ANSI colours.
    if (StartsWithAny(facts.term, XtermFamilies) && facts.colours >= 8 && facts.colours <= 16)
        return ColourLevel::TwoFiftySix;
    if (facts.colours >= 16) return ColourLevel::Sixteen;
    if (facts.colours >= 8 || StartsWithAny(facts.term, EightColourFamilies)) return ColourLevel::Eight;
    return ColourLevel::Monochrome;
}

}  // namespace

bool RunsInGnuScreen(const TerminalFacts& facts) { return facts.insideGnuScreen && StartsWith(facts.term, "screen"); }

bool IsPcAnsiTerminal(std::string_view term, bool hasTerminfo, std::string_view lineDrawingChars) {
    if (std::find(PcAnsiNames.begin(), PcAnsiNames.end(), term) != PcAnsiNames.end()) return true;
    if (StartsWithAny(term, PcAnsiPrefixes)) return true;
    // FreeBSD's console types: cons25 is code page 437, cons25l1 Latin-1, cons25r KOI8-R.
    return StartsWith(term, "cons25") && (!hasTerminfo || LineDrawingIsCp437(lineDrawingChars));
}

TerminalOutput ChooseTerminalOutput(const TerminalFacts& facts, std::optional<Charset> charset,
                                    std::optional<ColourLevel> colours) {
    TerminalOutput output;
    const bool pcAnsi = IsPcAnsiTerminal(facts.term, facts.hasTerminfo, facts.lineDrawingChars);
    output.charset = charset.value_or(ChooseCharset(facts, pcAnsi));
    output.colours = colours.value_or(ChooseColours(facts, output.charset == Charset::Cp437 && (pcAnsi || charset)));
    // A PC ANSI terminal, or the user's own cp437 (a door bridging to a
    // caller's BBS terminal), shows 128-159 as glyphs; anything else may
    // take them as C1 controls.
    output.c1AsLookAlikes = output.charset == Charset::Cp437 && !charset && !pcAnsi;
    return output;
}

namespace {

struct CharsetSpelling {
    InlineText<5> name;
    Charset charset;
};
constexpr auto CharsetSpellings = std::to_array<CharsetSpelling>(
    {{"cp437", Charset::Cp437}, {"utf-8", Charset::Utf8}, {"ascii", Charset::Ascii}});

struct ColourSpelling {
    InlineText<6> name;
    ColourLevel colours;
};
constexpr auto ColourSpellings = std::to_array<ColourSpelling>({{"direct", ColourLevel::Direct},
                                                                {"256", ColourLevel::TwoFiftySix},
                                                                {"16", ColourLevel::Sixteen},
                                                                {"8", ColourLevel::Eight},
                                                                {"none", ColourLevel::Monochrome}});

}  // namespace

bool NamesUtf8(std::string_view charset) { return CharsetKey(charset) == "UTF8"; }

std::optional<Charset> CharsetNamed(std::string_view name) {
    for (const CharsetSpelling& spelling : CharsetSpellings)
        if (spelling.name.view() == name) return spelling.charset;
    return std::nullopt;
}

std::optional<ColourLevel> ColourLevelNamed(std::string_view name) {
    // "none" is what terminfo can give, not a choice.
    if (name == "none") return std::nullopt;
    for (const ColourSpelling& spelling : ColourSpellings)
        if (spelling.name.view() == name) return spelling.colours;
    return std::nullopt;
}

std::string CharsetNames() {
    std::string names;
    for (const CharsetSpelling& spelling : CharsetSpellings) names += (names.empty() ? "" : ", ") + std::string(spelling.name);
    return names;
}

std::string ColourLevelNames() {
    std::string names;
    for (const ColourSpelling& spelling : ColourSpellings)
        if (ColourLevelNamed(spelling.name)) names += (names.empty() ? "" : ", ") + std::string(spelling.name);
    return names;
}

std::string_view CharsetName(Charset charset) {
    for (const CharsetSpelling& spelling : CharsetSpellings)
        if (spelling.charset == charset) return spelling.name;
    return {};
}

std::string_view ColourLevelName(ColourLevel colours) {
    for (const ColourSpelling& spelling : ColourSpellings)
        if (spelling.colours == colours) return spelling.name;
    return {};
}

std::string_view CharsetOfLocaleName(std::string_view locale) {
    std::size_t dot = locale.find('.');
    std::string_view charset = dot == std::string_view::npos ? locale : locale.substr(dot + 1);
    charset = charset.substr(0, charset.find('@'));
    if (dot != std::string_view::npos || NamesUtf8(charset) || NamesCodePage437(charset)) return charset;
    return {};
}

}  // namespace platform
