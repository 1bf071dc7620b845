/*
 * Turns the command line into a ProgramOptions, or into a one-line reason why it cannot be taken.
 * ParseProgramOptions walks argv once: it finds each option in the Options table through FindLong
 * or FindShort, settles its value by the row's takesValue and hands both to ApplyOption, which
 * stores them. Options that ask for something to be done go on to SetAction, which holds the one
 * action of the run and refuses a second that does not fit. The first error ends the walk, so a
 * caller gets either complete options or none.
 */
#include "command/program_options.h"

#include <array>
#include <string_view>

#include "command/close_words.h"
#include "platform/files/message_quote.h"
#include "platform/terminal/terminal_choice.h"

namespace command {

namespace {

// An option's meaning apart from its spelling: "colours", "colors" and "colour" share Colours, so
// ApplyOption needs one case for the three. A new member needs a row in Options to be reachable
// and a case in ApplyOption; without the case the option would be accepted and do nothing.
enum class OptionName {
    Dir, Charset, Colours, Show, Json, Get, Set, Reset, SetFrom, Preview, Edit, ListNames, ListValues, CheckTerminal, Help, Version
};

struct OptionSpelling {
    std::string_view longName;  // without the leading "--"
    char shortName;             // 0 when the option has none
    OptionName name;
    // True lets the option take "=value", text joined to its short letter, or the whole next
    // argument. False leaves the next argument alone and makes joined text an error.
    bool takesValue;
};

// -C follows make, tar and git: "run as if started in DIR".
constexpr std::array Options{
    OptionSpelling{"dir", 'C', OptionName::Dir, true},
    OptionSpelling{"charset", 0, OptionName::Charset, true},
    OptionSpelling{"colours", 0, OptionName::Colours, true},
    OptionSpelling{"colors", 0, OptionName::Colours, true},
    OptionSpelling{"colour", 0, OptionName::Colours, true},
    OptionSpelling{"show", 0, OptionName::Show, false},
    OptionSpelling{"json", 0, OptionName::Json, false},
    OptionSpelling{"get", 0, OptionName::Get, true},
    OptionSpelling{"set", 0, OptionName::Set, true},
    OptionSpelling{"reset", 0, OptionName::Reset, true},
    OptionSpelling{"set-from", 0, OptionName::SetFrom, true},
    OptionSpelling{"preview", 0, OptionName::Preview, false},
    OptionSpelling{"edit", 0, OptionName::Edit, false},
    // Not in the help: the field names and their values, one a line, for the
    // shell's completion as it is built.
    OptionSpelling{"list-names", 0, OptionName::ListNames, false},
    OptionSpelling{"list-values", 0, OptionName::ListValues, false},
    OptionSpelling{"check-terminal", 0, OptionName::CheckTerminal, false},
    OptionSpelling{"help", 'h', OptionName::Help, false},
    OptionSpelling{"version", 'V', OptionName::Version, false},
};

// A value the platform knows by name, or the message that lists the names.
bool Named(bool known, std::string_view option, const std::string& value, const std::string& names,
           std::string& error) {
    // Written only on failure, so a good value leaves `error` as it was. `option` is the table's
    // main spelling, not the one typed: "--colors=24" is reported as a bad value for '--colours'.
    if (!known) error = "invalid value " + platform::Quoted(value) + " for " + platform::Quoted(option) + ": one of " + names;
    return known;
}

// Exact match only, with no abbreviations: "check" finds nothing although a single option begins
// that way, and the user gets a hint instead. The result points into the constant table, so it
// stays valid; null means unknown.
const OptionSpelling* FindLong(std::string_view name) {
    for (const OptionSpelling& option : Options)
        if (option.longName == name) return &option;
    return nullptr;
}

// "; did you mean '--colours'?" for a long option mistyped; the hidden ones are never offered.
std::string CloseOptionHint(std::string_view name) {
    // Sized for the whole table, but the hidden rows are skipped: of 18 rows 16 are filled in.
    // Only the first `count` go to ClosestWord, so the unused empty entries at the end are never
    // candidates.
    std::array<std::string_view, Options.size()> names{};
    std::size_t count = 0;
    for (const OptionSpelling& option : Options)
        if (option.name != OptionName::ListNames && option.name != OptionName::ListValues)
            names[count++] = option.longName;
    const std::optional<std::string_view> close = ClosestWord(name, std::span(names).first(count));
    return close ? "; did you mean '--" + std::string(*close) + "'?" : std::string();
}

const OptionSpelling* FindShort(char name) {
    // Rows without a short letter hold 0; testing for that first keeps a zero character from
    // matching them.
    for (const OptionSpelling& option : Options)
        if (option.shortName != 0 && option.shortName == name) return &option;
    return nullptr;
}

// Only one thing can be done per run; --show and --get may go with --json.
bool SetAction(ProgramOptions& options, ProgramAction action, std::string_view spelling, std::string& error) {
    // RunScreen is the starting value and stands for "no action chosen yet". Repeating an action
    // is fine, which lets several --get, or --set with --reset, gather their values.
    bool compatible = options.action == ProgramAction::RunScreen || options.action == action;
    // Help and version win over anything, as with the GNU tools.
    if (action == ProgramAction::Help || action == ProgramAction::Version) {
        // Help, once set, is not replaced by Version, while Version gives way to Help: "--help
        // --version" and "--version --help" both end as Help.
        if (options.action != ProgramAction::Help) options.action = action;
        return true;
    }
    // After help or version a later action is accepted and dropped, so "--help --show --set a=1"
    // is no error.
    if (options.action == ProgramAction::Help || options.action == ProgramAction::Version) return true;
    if (!compatible) {
        error = "option " + platform::Quoted(spelling) + " cannot be combined with the options before it";
        return false;
    }
    options.action = action;
    return true;
}

// Returns false with `error` set when the value or the action cannot be taken. Some cases store
// the value before it is checked; that does no harm, because the parser then discards the whole of
// `options`.
bool ApplyOption(ProgramOptions& options, const OptionSpelling& option, std::string_view spelling,
                 const std::string& value, std::string& error) {
    switch (option.name) {
        case OptionName::Dir:
            // Reached by "--dir=" or an empty next argument; a value missing altogether is caught
            // earlier, in the parser.
            if (value.empty()) {
                error = "option " + platform::Quoted(spelling) + " needs a directory";
                return false;
            }
            options.directory = value;
            return true;
        case OptionName::Charset:
            options.charset = value;
            return Named(platform::CharsetNamed(value).has_value(), "--charset", value, platform::CharsetNames(), error);
        case OptionName::Colours:
            options.colours = value;
            return Named(platform::ColourLevelNamed(value).has_value(), "--colours", value, platform::ColourLevelNames(),
                         error);
        case OptionName::Json:
            // Whether --json fits is decided after the last argument, so it may stand before
            // --show or --get.
            options.json = true;
            return true;
        case OptionName::Show:
            return SetAction(options, ProgramAction::Show, spelling, error);
        case OptionName::Get:
            options.getNames.push_back(value);
            return SetAction(options, ProgramAction::Get, spelling, error);
        case OptionName::Set:
            options.assignments.push_back(value);
            return SetAction(options, ProgramAction::Set, spelling, error);
        case OptionName::Reset:
            // One call with --set: the defaults first, then the values given.
            options.resets.push_back(value);
            // Shares the Set action so that both options can be mixed. The two lists are separate,
            // so their order relative to each other is not kept: "--set a=1 --reset a" gives the
            // same result as the reverse.
            return SetAction(options, ProgramAction::Set, spelling, error);
        case OptionName::SetFrom:
            if (value.empty()) {
                error = "option " + platform::Quoted(spelling) + " needs a file (- for standard input)";
                return false;
            }
            // Must come before SetAction, which lets an action repeat: there is room for one file
            // name only, and a second would silently replace the first.
            if (options.action == ProgramAction::SetFrom) {
                error = "option " + platform::Quoted(spelling) + " is given once";
                return false;
            }
            options.settingsFile = value;
            return SetAction(options, ProgramAction::SetFrom, spelling, error);
        case OptionName::Preview:
            return SetAction(options, ProgramAction::Preview, spelling, error);
        case OptionName::Edit:
            return SetAction(options, ProgramAction::Edit, spelling, error);
        case OptionName::ListNames:
            return SetAction(options, ProgramAction::ListNames, spelling, error);
        case OptionName::ListValues:
            return SetAction(options, ProgramAction::ListValues, spelling, error);
        case OptionName::CheckTerminal:
            return SetAction(options, ProgramAction::CheckTerminal, spelling, error);
        case OptionName::Help:
            return SetAction(options, ProgramAction::Help, spelling, error);
        case OptionName::Version:
            return SetAction(options, ProgramAction::Version, spelling, error);
    }
    return true;
}

}  // namespace

std::optional<ProgramOptions> ParseProgramOptions(std::span<const std::string> argv, std::string& error) {
    ProgramOptions options;
    // Kept without being looked at, so arguments[0] is the program's name even if it begins with
    // "-".
    if (!argv.empty()) options.arguments.push_back(argv[0]);
    bool optionsEnded = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& argument = argv[i];
        // The door's own arguments begin with "/" or are words: only "-" starts an option.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // A lone "-" and an empty argument also come here. Such words do not end the options:
            // in "qzt --dir=x /N2" the --dir is still taken.
            options.arguments.push_back(argument);
            continue;
        }
        // The first "--" is removed; a second one is kept as an argument, because optionsEnded is
        // tested before this.
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpelling* option = nullptr;
        std::string spelling;
        // Empty and absent differ: "--dir=" attaches an empty value, while "--dir" attaches none
        // and takes the next argument.
        std::optional<std::string> attached;
        if (argument[1] == '-') {
            std::string_view body = std::string_view(argument).substr(2);
            // Only the first "=" splits, so "--set=switch.handles=on" gives the value
            // "switch.handles=on". Without one, `equals` is npos and substr takes the whole body.
            std::size_t equals = body.find('=');
            spelling = "--" + std::string(body.substr(0, equals));
            option = FindLong(body.substr(0, equals));
            if (equals != std::string_view::npos) attached = std::string(body.substr(equals + 1));
        } else {
            spelling = argument.substr(0, 2);
            option = FindShort(argument[1]);
            // "-C/srv/bbs" is -C with "/srv/bbs". Short letters cannot be bundled: "-hV" is -h
            // with "V" joined to it, and is refused.
            if (argument.size() > 2) attached = argument.substr(2);
        }
        if (option == nullptr) {
            error = "unrecognized option " + platform::Quoted(spelling);
            if (argument[1] == '-') error += CloseOptionHint(std::string_view(spelling).substr(2));
            return std::nullopt;
        }
        std::string value;
        if (option->takesValue) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < argv.size()) {
                // Taken whatever it looks like, which lets "--set-from -" work; it also means
                // "--dir --show" names a directory "--show". Advancing i keeps the value from
                // being read again as an argument.
                value = argv[++i];
            } else {
                error = "option " + platform::Quoted(spelling) + " requires an argument";
                return std::nullopt;
            }
        } else if (attached) {
            error = "option " + platform::Quoted(spelling) + " takes no argument";
            return std::nullopt;
        }
        if (!ApplyOption(options, *option, spelling, value, error)) return std::nullopt;
    }
    // Help and Version are let through so that they win over a misplaced --json too. A lone
    // "--json" leaves RunScreen and is refused.
    if (options.json && options.action != ProgramAction::Show && options.action != ProgramAction::Get &&
        options.action != ProgramAction::Help && options.action != ProgramAction::Version) {
        error = "option '--json' goes with '--show' or '--get'";
        return std::nullopt;
    }
    return options;
}

}  // namespace command
