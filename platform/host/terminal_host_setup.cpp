/*
 * Turns the environment, the terminfo database and the user's choices into what the program needs
 * to draw on a terminal. Both public functions take the same path: the choices are checked, TERM
 * is looked up, the facts go to ChooseTerminalOutput, and its answer becomes a TerminalProfile.
 * ChooseStandardOutputForm stops there and unloads terminfo again. SetUpTerminalHost also opens
 * the device, collects keys and fallback strings, and begins the session last, so that each
 * earlier failure has only the device and terminfo to undo.
 */
#include "platform/host/terminal_host_setup.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dos/dos_services.h"
#include "platform/files/message_quote.h"
#include "platform/host/terminal_capabilities.h"
#include "platform/host/terminal_session.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_choice.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

// ncurses reads ESCDELAY in milliseconds; so do we.
milliseconds EscapeDelayFromEnvironment() {
    std::string text = GetEnv("ESCDELAY");
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number from 0 to 10000: "25" gives 25 ms and "0" no delay, while
    // "25ms", "-1" and "10001" give the default.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > 10000)
        return DefaultEscapeDelay;
    return milliseconds(value);
}

// The locale the environment names for characters, as setlocale reads it.
std::string LocaleNameOfEnvironment() {
    // The order is the precedence: LC_ALL overrides LC_CTYPE, which overrides LANG. An empty
    // variable counts as unset, so LC_ALL="" with LANG=de_DE.ISO-8859-1 yields the latter.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        std::string name = GetEnv(variable);
        if (!name.empty()) return name;
    }
    return {};
}

// The charset of the user's locale; the process's own locale is left as it was.
// A locale this system lacks is taken by its name. A name that says UTF-8 gives
// UTF-8 either way, so that locale is not loaded (setlocale reads locale.alias
// and the locale's files).
std::string LocaleCharset() {
    const std::string named = LocaleNameOfEnvironment();
    if (NamesUtf8(CharsetOfLocaleName(named))) return std::string(CharsetOfLocaleName(named));
    const char* current = ::setlocale(LC_CTYPE, nullptr);
    // Copied, because the next setlocale call may overwrite the string that `current` points to.
    std::string previous = current == nullptr ? "C" : current;
    std::string charset;
    // A failed setlocale returns null and leaves the locale unchanged, so only the name remains to
    // go by.
    if (::setlocale(LC_CTYPE, "") != nullptr) {
        // Copied before the locale is put back, which may invalidate what nl_langinfo returned.
        charset = ::nl_langinfo(CODESET);
    } else {
        charset = CharsetOfLocaleName(named);
    }
    ::setlocale(LC_CTYPE, previous.c_str());
    return charset;
}

// Sets `error` only when it returns an empty string, so callers test the result and not the
// message.
std::string CheckedTerminalType(std::string& error) {
    std::string term = GetEnv("TERM");
    if (term.empty()) error = "TERM is not set: cannot tell what terminal this is";
    return term;
}

// The terminfo entry of a terminal that can position the cursor, or the
// built-in profile for a PC ANSI type terminfo does not know; false with a
// message otherwise, and nothing stays loaded.
bool LoadUsableTerminfo(const std::string& term, int fd, TerminalCapabilities& capabilities,
                        std::vector<KeySequence>& keys, bool& hasTerminfo, std::string& error) {
    hasTerminfo = LoadTerminfo(term, fd, error);
    if (!hasTerminfo) {
        // On false, `error` stays as LoadTerminfo left it. On the built-in path `keys` gets
        // nothing here.
        if (!IsPcAnsiTerminal(term, false, "")) return false;
        capabilities = AnsiBbsCapabilities();
        return true;
    }
    capabilities = ReadTerminalCapabilities();
    keys = TerminfoKeySequences();
    if (!capabilities.cursorAddress.empty()) return true;
    error = "terminal type " + Quoted(term) + " cannot position the cursor";
    // `hasTerminfo` is still true at this point, so after a false return callers must not unload
    // again.
    UnloadTerminfo();
    return false;
}

TerminalModeStrings ModeStrings(const TerminalCapabilities& capabilities, const TerminalProfile& profile) {
    TerminalModeStrings modes;
    // enacs after smcup: entering the alternate screen may reset the character sets.
    modes.enter = capabilities.enterFullScreen + capabilities.enableLineDrawing + capabilities.enterKeypad;
    // Leaving the full screen comes last, after attributes, cursor and keypad are restored.
    // BeginTerminalSession puts a CAN byte in front and copies the result into a fixed 1024-byte
    // buffer for its signal handlers, so more than 1023 bytes here makes the session fail to
    // begin.
    modes.leave = capabilities.resetAttributes + profile.storedShapeOff + profile.cursorNormal +
                  capabilities.exitKeypad + capabilities.exitFullScreen;
    // With no separate screen to switch away from, the stop handler draws the last screen again
    // after releasing the terminal.
    modes.stopShowsLastScreen = capabilities.enterFullScreen.empty();
    return modes;
}

// The command line's value, else the variable's; false with a message when the
// variable holds no known value.
template <typename Value>
bool ChosenValue(const std::string& given, const char* variable, std::optional<Value> (*named)(std::string_view),
                 const std::string& values, std::optional<Value>& chosen, std::string& error) {
    std::string text = given.empty() ? GetEnv(variable) : given;
    // No value is not an error: `chosen` stays empty, and ChooseTerminalOutput is left to decide.
    if (text.empty()) return true;
    chosen = named(text);
    if (chosen) return true;
    error = std::string(variable) + ": invalid value " + Quoted(text) + ": one of " + values;
    return false;
}

std::string Description(const std::string& term, bool hasTerminfo, const TerminalOutput& output) {
    return "TERM=" + term + (hasTerminfo ? "" : " (built-in ANSI-BBS profile)") + ", charset " +
           std::string(CharsetName(output.charset)) + ", colours " + std::string(ColourLevelName(output.colours));
}

// The user's charset and colours, from the command line or the variables.
struct UserChoices {
    std::optional<Charset> charset;
    std::optional<ColourLevel> colours;
};

bool ReadUserChoices(const TerminalChoices& choices, UserChoices& chosen, std::string& error) {
    // Stops at the first bad value, so `error` describes the charset when both are wrong.
    return ChosenValue(choices.charset, CharsetVariable, CharsetNamed, CharsetNames(), chosen.charset, error) &&
           ChosenValue(choices.colours, ColoursVariable, ColourLevelNamed, ColourLevelNames(), chosen.colours, error);
}

TerminalFacts FactsOf(const std::string& term, const std::string& colourTerm, const std::string& localeCharset,
                      bool hasTerminfo, const TerminalCapabilities& capabilities) {
    // Filled by position, so the order must match the fields of TerminalFacts. GNU screen sets STY
    // in its windows.
    return TerminalFacts{term, colourTerm, hasTerminfo, capabilities.colours, capabilities.directColour,
                         capabilities.lineDrawingChars, localeCharset, !GetEnv("STY").empty()};
}

}  // namespace

bool ChooseStandardOutputForm(const TerminalChoices& choices, StandardOutputForm& form, std::string& error) {
    UserChoices chosen;
    if (!ReadUserChoices(choices, chosen, error)) return false;
    // A pipe or file needs no TERM, so this comes before the terminal type is checked;
    // `form.terminal` is not touched.
    if (::isatty(STDOUT_FILENO) == 0) {
        form.charset = chosen.charset.value_or(Charset::Utf8);
        return true;
    }
    std::string term = CheckedTerminalType(error);
    TerminalCapabilities capabilities;
    std::vector<KeySequence> keys;
    bool hasTerminfo = false;
    if (term.empty() || !LoadUsableTerminfo(term, STDOUT_FILENO, capabilities, keys, hasTerminfo, error)) return false;
    const std::string colourTerm = GetEnv("COLORTERM"), localeCharset = LocaleCharset();
    const TerminalOutput output = ChooseTerminalOutput(FactsOf(term, colourTerm, localeCharset, hasTerminfo, capabilities),
                                                       chosen.charset, chosen.colours);
    form.terminal = BuildTerminalProfile(capabilities, term, output);
    // Only after the profile is built; with the built-in profile nothing was loaded.
    if (hasTerminfo) UnloadTerminfo();
    return true;
}

bool SetUpTerminalHost(const TerminalChoices& choices, TerminalSetup& chosen, std::string& error) {
    UserChoices user;
    // Checked before the device is opened, so a bad value leaves nothing to close.
    if (!ReadUserChoices(choices, user, error)) return false;
    TerminalDevice device;
    if (!OpenTerminalDevice(device)) {
        error = "no terminal: standard input and output are not terminals and there is no controlling terminal";
        return false;
    }
    std::string term = CheckedTerminalType(error);
    TerminalCapabilities capabilities;
    TerminalSetup setup;
    bool hasTerminfo = false;
    if (term.empty() || !LoadUsableTerminfo(term, device.output, capabilities, setup.keys, hasTerminfo, error)) {
        // Closes only a descriptor that OpenTerminalDevice opened itself; standard input and
        // output stay open.
        CloseTerminalDevice(device);
        return false;
    }

    std::string colourTerm = GetEnv("COLORTERM");
    std::string localeCharset = LocaleCharset();
    TerminalFacts facts = FactsOf(term, colourTerm, localeCharset, hasTerminfo, capabilities);
    TerminalOutput output = ChooseTerminalOutput(facts, user.charset, user.colours);
    // Drawn on the normal screen there, the end prints the last screen once, over it.
    if (RunsInGnuScreen(facts)) {
        // Must precede ModeStrings and `hasFullScreen` below: both take the empty string to mean
        // there is no full screen to enter or leave.
        capabilities.enterFullScreen.clear();
        capabilities.exitFullScreen.clear();
    }
    setup.profile = BuildTerminalProfile(capabilities, term, output);
    setup.description = Description(term, hasTerminfo, output);
    setup.pcAnsiKeys = IsPcAnsiTerminal(term, hasTerminfo, capabilities.lineDrawingChars);
    if (setup.pcAnsiKeys)
        for (KeySequence& key : PcAnsiKeySequences()) setup.keys.push_back(std::move(key));
    setup.resetAttributes = capabilities.resetAttributes.empty() ? "\x1b[m" : capabilities.resetAttributes;
    // The fallback homes the cursor first, since erasing the display does not move it.
    setup.clearScreen = capabilities.clearScreen.empty() ? "\x1b[H\x1b[2J" : capabilities.clearScreen;
    setup.enableLineDrawing = capabilities.enableLineDrawing;
    setup.hasFullScreen = !capabilities.enterFullScreen.empty();
    setup.input = device.input;
    // Both must be known: 80 columns without a line count leaves `fallbackSize` unset here.
    if (capabilities.columnCount > 0 && capabilities.lineCount > 0)
        setup.fallbackSize = TerminalSize{capabilities.columnCount, capabilities.lineCount};
    setup.escapeDelay = EscapeDelayFromEnvironment();

    // The last step that can fail. It saves the modes and installs the handlers, but the terminal
    // turns raw only in TakeTerminal. On success the device stays open, because the session keeps
    // using its descriptors.
    if (!BeginTerminalSession(device, ModeStrings(capabilities, setup.profile), error)) {
        UnloadTerminfo();
        CloseTerminalDevice(device);
        return false;
    }
    // Handed over only now, so a failed set-up leaves the caller's object untouched.
    chosen = std::move(setup);
    return true;
}

}  // namespace platform
