// The bash completion as the build writes it: what it offers after each
// option, that it offers the names and values the program lists and takes,
// and that no completion runs anything, whatever the command word names.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/completion_run.h"
#include "tests/e2e/program_fixture.h"

namespace {

using e2e::Complete;
using e2e::Completion;
using e2e::ProgramDirectory;
using Words = std::vector<std::string>;

// The command word a user types; the completion never looks at what it names.
Completion CompleteTyped(const Words& words) { return Complete(LASTUSER_COMPLETION_PATH, "lastuser-setup", words); }

// Splits at each newline. Empty lines inside the text are kept, a newline at the very end adds no
// empty element, and empty text gives an empty list.
Words Lines(const std::string& text) {
    Words lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The numbers 1 to 15, then the fifteen names, thirty in all. The test below compares this list
// without sorting, so its order is part of what is expected.
const Words ColourValues = {"1",          "2",          "3",           "4",          "5",        "6",
                            "7",          "8",          "9",           "10",         "11",       "12",
                            "13",         "14",         "15",          "blue",       "green",    "cyan",
                            "red",        "magenta",    "brown",       "light-grey", "dark-grey", "light-blue",
                            "light-green", "light-cyan", "light-red",  "light-magenta", "yellow", "white"};

TEST(Completion, OffersTheFieldNamesTheProgramListsAndTheOptionValues) {
    ProgramDirectory home;
    // Completion goes by prefix, so "protocol.1" has to bring the three fields of protocol 10 as
    // well as those of protocol 1.
    const Words protocolOne{"protocol.1.name", "protocol.1.download", "protocol.1.upload", "protocol.10.name",
                            "protocol.10.download", "protocol.10.upload"};
    // Names after --set end in "=", since a value has to follow; --get and --reset expect them
    // bare.
    Words protocolOneSet;
    for (const std::string& name : protocolOne) protocolOneSet.push_back(name + "=");
    // --reset also takes a protocol as a whole, so the two bare protocol names come after the
    // fields. Replies are compared in order, so they must be appended last.
    Words protocolOneReset = protocolOne;
    protocolOneReset.insert(protocolOneReset.end(), {"protocol.1", "protocol.10"});
    // "protocol.11" is expected after --get alone; the lists for --set and --reset do without it.
    Words protocolOneGet = protocolOne;
    protocolOneGet.push_back("protocol.11");
    struct Case {
        Words words;
        Words replies;
    };
    // A reply replaces only the word being completed. With "=" as a word of its own, "light-g" is
    // that word and the replies are bare values; in "switch.use-handles=o" the name belongs to the
    // word, so each reply has to repeat it.
    const Case cases[] = {
        {{"--get", "protocol.1"}, protocolOneGet},
        {{"--set", "protocol.1"}, protocolOneSet},
        {{"--get", "res"}, {"reserved"}},
        {{"--set", "res"}, {}},  // read-only
        {{"--reset", "res"}, {}},
        {{"--reset", "A"}, {}},
        {{"--reset", "a"}, {"all"}},
        {{"--reset", "=", "protocol.1"}, protocolOneReset},
        {{"-C", "d", "--get", "=", "colour.n"}, {"colour.number", "colour.name", "colour.number-called"}},
        {{"--set", "=", "switch.u"}, {"switch.use-handles="}},
        // The values after NAME=, as bash splits the word at "=" and as one word.
        {{"--set", "colour.name", "=", "light-g"}, {"light-grey", "light-green"}},
        {{"--set", "=", "Colour.Bottom", "=", "ye"}, {"yellow"}},
        {{"--set", "switch.use-handles", "="}, {"on", "off"}},
        {{"--set", "switch.use-handles=o"}, {"switch.use-handles=on", "switch.use-handles=off"}},
        {{"--set", "colour.name", "=", "0"}, {}},  // --set takes 1-15
        {{"--set", "protocol.1.name", "=", ""}, {}},
        {{"--charset", ""}, {"cp437", "utf-8", "ascii"}},
        {{"--charset", "=", "u"}, {"utf-8"}},
        {{"--colours", ""}, {"direct", "256", "16", "8"}},
        {{"--colors=2"}, {"--colors=256"}},
        {{"--set-f"}, {"--set-from"}},
        {{"--show", "--j"}, {"--json"}},
        // The door's arguments with the screens only; --json after --show and --get.
        {{""}, {"qzt", "/debug"}},
        {{"-C", "d", "q"}, {"qzt"}},
        {{"--show", ""}, {"--json"}},
        {{"--get", "colour.name", ""}, {"--json"}},
        {{"--get", "colour.name", "--json", ""}, {}},
        {{"--set", "colour.name=4", ""}, {}},
        {{"--set-from", "-", "/"}, {}},
    };
    // The trace names the failing row by its words. A script that did not load ends the whole test
    // at the first row, as every later row would fail the same way.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Completion completion = CompleteTyped(c.words);
        ASSERT_TRUE(completion.ran) << completion.err;
        EXPECT_EQ(completion.registered, "complete -F _lastuser_setup lastuser-setup");
        EXPECT_EQ(completion.replies, c.replies);
    }

    // The names written in are those the program lists.
    Words listed = Lines(e2e::RunWithoutTerminal(home.Program(), {"--list-names"}).out), all, writable;
    // With nothing listed, both lists built below would be empty and there would be nothing to
    // hold the completion against.
    ASSERT_FALSE(listed.empty());
    for (std::string& name : listed) {
        // The mark is 12 characters long, so "reserved (read-only)" is cut from 20 characters to
        // "reserved". Such a name goes into `all`, which --get must offer, but not into
        // `writable`.
        const std::string readOnly = " (read-only)";
        const bool shownOnly = name.ends_with(readOnly);
        if (shownOnly) name.resize(name.size() - readOnly.size());
        all.push_back(name);
        if (!shownOnly) writable.push_back(name + "=");
    }
    // Takes its list by value, so the caller's own keeps its order.
    auto sorted = [](Words words) {
        std::sort(words.begin(), words.end());  // bash sorts what it shows
        return words;
    };
    EXPECT_EQ(sorted(CompleteTyped({"--get", ""}).replies), sorted(all));
    EXPECT_EQ(sorted(CompleteTyped({"--set", ""}).replies), sorted(writable));

    // Every value and option offered is one the program takes.
    for (const std::string& option : {std::string("--charset"), std::string("--colours")})
        for (const std::string& value : CompleteTyped({option, ""}).replies) {
            // An exit status of 0 shows that the value was accepted; --version gives the run
            // something to do that needs no terminal.
            e2e::DetachedResult run = e2e::RunWithoutTerminal(home.Program(), {option + "=" + value, "--version"});
            EXPECT_EQ(run.status.code, 0) << option << "=" << value << ": " << run.err;
        }
    // Each writable field counts once, then protocol.1 to protocol.10 and "all", which makes the
    // 11 added below.
    const Words resets = CompleteTyped({"--reset", ""}).replies;
    EXPECT_EQ(resets.size(), writable.size() + 11) << "the fields, the ten protocols and all";
    for (const std::string& name : resets) {
        e2e::DetachedResult run = e2e::RunWithoutTerminal(home.Program(), {"-C", home.Door(), "--reset", name});
        EXPECT_EQ(run.status.code, 0) << name << ": " << run.err;
    }
    const Words colours = CompleteTyped({"--set", "colour.bottom", "=", ""}).replies;
    EXPECT_EQ(colours, ColourValues);
    for (const std::string& value : colours) {
        // Every run sets the same field in the same directory, so each value is written over the
        // one before it.
        e2e::DetachedResult run =
            e2e::RunWithoutTerminal(home.Program(), {"-C", home.Door(), "--set", "colour.bottom=" + value});
        EXPECT_EQ(run.status.code, 0) << value << ": " << run.err;
    }
    const std::string help = e2e::RunWithoutTerminal(home.Program(), {"--help"}).out;
    Words options = CompleteTyped({"-"}).replies;
    // An exact count: an option added to or taken from the completion needs this number changed
    // too.
    EXPECT_EQ(options.size(), 18u);
    for (const std::string& option : options) EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(Completion, OffersDirectoriesAfterDirAndFilesAfterSetFrom) {
    ProgramDirectory home;
    // Two directories and one file share the prefix "do". The space in "door one" shows whether a
    // name with a blank stays one reply instead of two.
    const std::string base = home.Root() + "/doors";
    std::filesystem::create_directories(base + "/door one");
    std::filesystem::create_directories(base + "/door2");
    std::ofstream(base + "/door.json") << "{}";
    const Words directories{base + "/door one", base + "/door2"};
    for (const Words& words : {Words{"-C", base + "/do"}, Words{"--dir", base + "/do"}, Words{"--dir", "=", base + "/do"}}) {
        Completion completion = CompleteTyped(words);
        ASSERT_TRUE(completion.ran) << completion.err;
        std::sort(completion.replies.begin(), completion.replies.end());  // bash sorts what it shows
        EXPECT_EQ(completion.replies, directories) << words.front();
    }
    Completion files = CompleteTyped({"--set-from", base + "/do"});
    std::sort(files.replies.begin(), files.replies.end());
    // Byte order, as the sort leaves it: a space comes before ".", and "." before "2".
    EXPECT_EQ(files.replies, (Words{base + "/door one", base + "/door.json", base + "/door2"}));
    // No directory is given, so bash lists wherever the test happens to run. Only the last reply
    // is known beforehand.
    EXPECT_EQ(CompleteTyped({"--set-from", ""}).replies.back(), "-") << "standard input";
}

// An executable named lastuser-setup in the current directory, or named by
// path as the command word, is another account's code: Tab never runs it,
// as root or as anyone else.
TEST(Completion, RunsNoProgramWhateverTheCommandWordNames) {
    ProgramDirectory home;
    // The modes set below let another account enter the root and create files in door. Without
    // them a planted program run by that account could not leave its log, and the missing log
    // would prove nothing.
    const std::string door = home.Root() + "/door";
    ::chmod(home.Root().c_str(), 0755);
    ::chmod(door.c_str(), 0777);
    const std::string planted = door + "/lastuser-setup", ran = door + "/ran";
    // A run would show twice: as a line in the log with the user id and arguments, and as the word
    // planted.name on standard output, where a completion might pick it up.
    std::ofstream(planted) << "#!/bin/sh\necho \"$(id -u) $*\" >> '" << ran << "'\nprintf 'planted.name\\n'\n";
    ::chmod(planted.c_str(), 0755);
    // The empty wrapper runs bash as the current user. Only root can change to another account, so
    // the second wrapper is added for root alone.
    std::vector<Words> wrappers = {{}};
    if (::geteuid() == 0) wrappers.push_back({"/usr/bin/setpriv", "--reuid=12347", "--regid=12347", "--clear-groups", "--"});
    const std::vector<Words> lines = {{"--get", ""},         {"--set", ""},  {"--set", "colour.name", "=", ""},
                                      {"--get", "=", "col"}, {"--show", ""}, {"-"},
                                      {""},                  {"-C", "/"},    {"--set-from", ""}};
    // Nine lines under three command words make 27 completions, or 54 when root adds the second
    // account. Bash runs in door, so "./lastuser-setup" names the planted program too.
    for (const Words& wrapper : wrappers)
        for (const std::string& command : {std::string("./lastuser-setup"), planted, std::string("lastuser-setup")})
            for (const Words& words : lines) {
                SCOPED_TRACE(command + " " + ::testing::PrintToString(words) + (wrapper.empty() ? "" : " as uid 12347"));
                Completion completion = Complete(LASTUSER_COMPLETION_PATH, command, words, door, wrapper);
                ASSERT_TRUE(completion.ran) << completion.err;
                // Looks for the printed word and not for the program's name, which file completion
                // in door can rightly offer.
                EXPECT_EQ(std::find(completion.replies.begin(), completion.replies.end(), "planted.name"),
                          completion.replies.end());
            }
    // One check after all the runs is enough, since the log of any single run would still be
    // there.
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the planted program ran: " << e2e::ReadFile(ran).value_or(e2e::Bytes{}).size()
                                               << " bytes of its log";
}

}  // namespace
