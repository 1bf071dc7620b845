// Which colours and which character set the terminal gets. A pure choice from
// TERM, COLORTERM, what terminfo says, the locale's charset and the user's
// overrides, so every rule can be checked as a row of a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/output_forms.h"

namespace platform {

// What the user asked for on the command line (--charset, --colours); empty
// when not given. The environment (LASTUSER_CHARSET, LASTUSER_COLOURS) counts
// where the command line is silent.
struct TerminalChoices {
    std::string charset;  // "cp437", "utf-8" or "ascii"
    std::string colours;  // "direct", "256", "16" or "8"
};

inline constexpr const char* CharsetVariable = "LASTUSER_CHARSET";
inline constexpr const char* ColoursVariable = "LASTUSER_COLOURS";

// What is known of the terminal before anything is sent to it.
struct TerminalFacts {
    std::string_view term;
    std::string_view colourTerm;        // COLORTERM
    bool hasTerminfo = true;            // false: the built-in ANSI-BBS profile stands in
    int colours = -1;                   // terminfo's colors, -1 when absent
    bool directColour = false;          // terminfo's RGB or Tc
    std::string_view lineDrawingChars;  // terminfo's acsc
    std::string_view localeCharset;     // nl_langinfo(CODESET) of the user's locale
    bool insideGnuScreen = false;       // STY is set
};

struct TerminalOutput {
    ColourLevel colours = ColourLevel::Eight;
    Charset charset = Charset::Ascii;
    // Code page 437 from the locale on a terminal that is no PC ANSI one: the
    // glyphs of bytes 128-159 go as look-alikes (TerminalProfile).
    bool c1AsLookAlikes = false;
};

// A PC ANSI terminal (BBS terminals and their TERM names): shows code page 437
// itself, 8 colours with bold for bright, DEL as its Delete key.
bool IsPcAnsiTerminal(std::string_view term, bool hasTerminfo, std::string_view lineDrawingChars);

// Inside GNU screen (STY set, TERM screen*): it passes the outer terminal's
// COLORTERM on without taking direct colour, and its alternate screen, though
// its terminfo entry names one, is off unless the user turns it on.
bool RunsInGnuScreen(const TerminalFacts& facts);

TerminalOutput ChooseTerminalOutput(const TerminalFacts& facts, std::optional<Charset> charset,
                                    std::optional<ColourLevel> colours);

// The option values ("cp437", "256", ...), or nothing for any other text.
std::optional<Charset> CharsetNamed(std::string_view name);
std::optional<ColourLevel> ColourLevelNamed(std::string_view name);
// The charset a locale's name gives ("en_US.UTF-8@euro" gives "UTF-8", a bare
// "UTF-8" itself), for a locale this system does not have: the user's terminal
// is still what the name says, as over ssh from a machine with other locales.
std::string_view CharsetOfLocaleName(std::string_view locale);
// The charset's name is one of UTF-8's spellings ("UTF-8", "utf8").
bool NamesUtf8(std::string_view charset);

// The option values for messages, in the tables' order: "cp437, utf-8, ascii"
// and "direct, 256, 16, 8".
std::string CharsetNames();
std::string ColourLevelNames();

// How the check screen names a choice.
std::string_view CharsetName(Charset charset);
std::string_view ColourLevelName(ColourLevel colours);

}  // namespace platform
