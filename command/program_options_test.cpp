/*
 * Checks ParseProgramOptions from the outside, on whole command lines. The tests cover what is
 * left for the door once the options are removed, what the options store and which action they
 * choose, and the exact text of each error. All of them go through Parse, which supplies the
 * program name, so the cases list only what a user would type after it.
 */
#include "command/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command {

namespace {

// Takes argv by value because it inserts argument 0. The parser never reads that one as an option,
// so without it the first word of each case would be passed over.
std::optional<ProgramOptions> Parse(std::vector<std::string> argv, std::string& error) {
    argv.insert(argv.begin(), "/opt/door/lastuser-setup");
    return ParseProgramOptions(argv, error);
}

TEST(ProgramOptions, OptionsComeOffAndDoorArgumentsStayInOrder) {
    struct Case {
        std::vector<std::string> argv;
        std::vector<std::string> doorArguments;
        // nullopt stands for no --dir given, which the parser keeps apart from any directory
        // named.
        std::optional<std::string> directory;
    };
    const Case cases[] = {
        {{"qzt", "/N2"}, {"qzt", "/N2"}, std::nullopt},
        {{"--dir", "/srv/bbs", "qzt", "/N2"}, {"qzt", "/N2"}, "/srv/bbs"},
        {{"qzt", "--dir=/srv/bbs", "/N2"}, {"qzt", "/N2"}, "/srv/bbs"},
        {{"-C", "/srv/bbs", "Kdq?"}, {"Kdq?"}, "/srv/bbs"},
        {{"-C/srv/bbs", "/debug"}, {"/debug"}, "/srv/bbs"},
        // After "--" everything is the door's, even what looks like an option.
        {{"--", "--dir", "x"}, {"--dir", "x"}, std::nullopt},
        {{"-", "/n"}, {"-", "/n"}, std::nullopt},
    };
    // The lone "-" case guards the length test in the parser: it must stay a door argument and not
    // be looked up as an option.
    for (const Case& test : cases) {
        std::string error;
        auto options = Parse(test.argv, error);
        ASSERT_TRUE(options) << test.argv[0] << ": " << error;
        // Argument 0 must come back as well, in front of the door's arguments.
        std::vector<std::string> expected{"/opt/door/lastuser-setup"};
        expected.insert(expected.end(), test.doorArguments.begin(), test.doorArguments.end());
        EXPECT_EQ(options->arguments, expected) << test.argv[0];
        EXPECT_EQ(options->directory, test.directory) << test.argv[0];
        // --dir and -C only say where to run, so the action must still be the starting one.
        EXPECT_EQ(options->action, ProgramAction::RunScreen);
    }
}

TEST(ProgramOptions, ActionsAndTheirValues) {
    std::string error;
    // Both ways to give a value, in one line. Each assignment has its own "=", so the second form
    // also shows that only the first "=" ends the option's name.
    auto options = Parse({"--set", "colour.name=14", "--set=switch.handles=on", "-C", "d"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->action, ProgramAction::Set);
    EXPECT_EQ(options->assignments, (std::vector<std::string>{"colour.name=14", "switch.handles=on"}));

    // "--colors" must land in the same member as "--colours". Charset and colours are kept as the
    // text typed, not as the value the platform found for it.
    options = Parse({"--show", "--json", "--charset=cp437", "--colors", "256"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->action, ProgramAction::Show);
    EXPECT_TRUE(options->json);
    EXPECT_EQ(options->charset, "cp437");
    EXPECT_EQ(options->colours, "256");

    // After --set-from the "-" is the option's value, although it would be a door argument if it
    // stood alone.
    options = Parse({"--set-from", "-", "-C", "d"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->action, ProgramAction::SetFrom);
    EXPECT_EQ(options->settingsFile, "-");

    options = Parse({"--get", "colour.name"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->action, ProgramAction::Get);
    EXPECT_EQ(options->getNames, std::vector<std::string>{"colour.name"});

    // Help wins wherever it stands, as before options existed.
    for (auto argv : {std::vector<std::string>{"qzt", "--help"}, std::vector<std::string>{"--set", "x=1", "-h"},
                      std::vector<std::string>{"--help", "--version"}}) {
        // The second line replaces an action already chosen, the third keeps Help against a later
        // Version.
        options = Parse(argv, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->action, ProgramAction::Help) << argv[0];
    }
}

TEST(ProgramOptions, BadCommandLinesNameTheProblem) {
    struct Case {
        std::vector<std::string> argv;
        std::string error;
    };
    // "--list-name" is one letter short of a hidden option and must get no hint. "--dir" and
    // "--dir=" fail at different places, one in the parser and one in ApplyOption, hence the two
    // messages. The conflict cases name the later option, the one that could not be added.
    const Case cases[] = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"--colr=8"}, "unrecognized option '--colr'; did you mean '--colors'?"},
        {{"--check"}, "unrecognized option '--check'; did you mean '--check-terminal'?"},
        {{"--shwo"}, "unrecognized option '--shwo'; did you mean '--show'?"},
        {{"--list-name"}, "unrecognized option '--list-name'"},
        {{"-x"}, "unrecognized option '-x'"},
        {{"--dir"}, "option '--dir' requires an argument"},
        {{"--dir="}, "option '--dir' needs a directory"},
        {{"--show=yes"}, "option '--show' takes no argument"},
        {{"--charset=latin1"}, "invalid value 'latin1' for '--charset': one of cp437, utf-8, ascii"},
        {{"--colours", "24"}, "invalid value '24' for '--colours': one of direct, 256, 16, 8"},
        {{"--show", "--set", "a=1"}, "option '--set' cannot be combined with the options before it"},
        {{"--json"}, "option '--json' goes with '--show' or '--get'"},
        {{"--check-terminal", "--show"}, "option '--show' cannot be combined with the options before it"},
        {{"--set", "a=1", "--set-from", "f"}, "option '--set-from' cannot be combined with the options before it"},
        {{"--set-from", "f", "--set-from", "g"}, "option '--set-from' is given once"},
        {{"--set-from="}, "option '--set-from' needs a file (- for standard input)"},
        {{"--set-from", "f", "--json"}, "option '--json' goes with '--show' or '--get'"},
    };
    for (const Case& test : cases) {
        std::string error;
        EXPECT_FALSE(Parse(test.argv, error)) << test.argv[0];
        // Compared whole, so the lists of charsets and colour levels must also keep their order
        // and separators.
        EXPECT_EQ(error, test.error) << test.argv[0];
    }
}

}  // namespace

}  // namespace command
