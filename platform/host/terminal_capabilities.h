// What terminfo and the environment say about the user's terminal: the
// renderer's profile, the session's mode strings and the keys terminfo knows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_choice.h"

namespace platform {

// The terminfo strings the terminal session uses, padding removed; empty when
// the entry lacks them. Read once after setupterm.
struct TerminalCapabilities {
    int colours = -1;          // colors, -1 when absent
    bool directColour = false;  // RGB or Tc: takes 24-bit colour sequences
    bool autoMargins = false;   // am
    bool wrapsLate = false;     // xenl: after column 80 the wrap waits for the next character
    std::string cursorAddress;  // cup
    std::string cursorNormal;   // cnorm
    std::string cursorInvisible;  // civis
    std::string cursorVisible;  // cvvis
    std::string cursorStyle;    // Ss with style 4 (steady underline) applied
    std::string cursorStyleReset;  // Se
    std::string enterLineDrawing;  // smacs
    std::string exitLineDrawing;   // rmacs
    std::string lineDrawingChars;  // acsc
    std::string enableLineDrawing;  // enacs: makes the line-drawing set the one smacs shifts to
    std::string enterFullScreen;   // smcup
    std::string exitFullScreen;    // rmcup
    std::string enterKeypad;       // smkx
    std::string exitKeypad;        // rmkx
    std::string resetAttributes;   // sgr0
    std::string clearScreen;       // clear
    std::string eraseToLineEnd;    // el
    int columnCount = -1;          // cols
    int lineCount = -1;            // lines
};

// Loads the terminfo entry of `term` (setupterm); false with a message when
// terminfo does not know it.
bool LoadTerminfo(const std::string& term, int fd, std::string& error);
void UnloadTerminfo();

// Pre: LoadTerminfo has succeeded.
TerminalCapabilities ReadTerminalCapabilities();

// The key sequences of the current terminfo entry with their DOS codes.
// Pre: LoadTerminfo has succeeded.
std::vector<KeySequence> TerminfoKeySequences();

// What stands in for terminfo for a PC ANSI terminal type it does not know
// (ansi-bbs, syncterm): cursor addressing, SGR, clear and erase to the line
// end (the cursor is hidden and shown with the DEC mode 25 defaults); no
// alternate screen, keypad mode or cursor style.
TerminalCapabilities AnsiBbsCapabilities();
// The keys BBS terminals send besides those terminfo and the decoder know:
// End, Insert, Page Up and Page Down.
std::vector<KeySequence> PcAnsiKeySequences();

// The renderer's view of a terminal from its capabilities, TERM and the chosen
// colours and charset. Pure, so each terminal family can be checked.
TerminalProfile BuildTerminalProfile(const TerminalCapabilities& capabilities, std::string_view term,
                                     const TerminalOutput& output);

// A terminfo string without its "$<...>" delays, which no modern terminal needs.
std::string WithoutPadding(std::string_view capability);

}  // namespace platform
