// The bash completion of the source tree with the built program: what it
// offers after each option, and that the program takes all of it.
#include <algorithm>
#include <filesystem>
#include <fstream>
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

// Runs the completion script against the built program of this home. The last element of words is
// the one being completed, so every call passes at least one. Each call starts a new bash, so no
// COMPREPLY carries over from one case to the next.
Completion CompleteBuilt(const ProgramDirectory& home, const Words& words) {
    return Complete(LASTUSER_COMPLETION_PATH, home.Program(), words);
}

TEST(Completion, OffersTheFieldNamesTheProgramListsAndTheOptionValues) {
    ProgramDirectory home;
    // The prefix protocol.1 also matches number 10, so two protocols with three fields each give
    // six names. --get adds protocol.11 to them, while --set offers only the six, each with "="
    // appended.
    const Words protocolOne{"protocol.1.name", "protocol.1.download", "protocol.1.upload", "protocol.10.name",
                            "protocol.10.download", "protocol.10.upload"};
    Words protocolOneSet;
    for (const std::string& name : protocolOne) protocolOneSet.push_back(name + "=");
    Words protocolOneGet = protocolOne;
    protocolOneGet.push_back("protocol.11");
    struct Case {
        Words words;
        Words replies;
    };
    // Replies are compared in their order. A lone "=" stands for bash splitting the line at its
    // word breaks: --set=switch.u arrives as three words, while --colors=2 covers the spelling
    // left in one piece.
    const Case cases[] = {
        {{"--get", "protocol.1"}, protocolOneGet},
        {{"--set", "protocol.1"}, protocolOneSet},
        {{"--get", "res"}, {"reserved"}},
        {{"--set", "res"}, {}},  // read-only
        {{"-C", "d", "--get", "=", "colour.n"}, {"colour.number", "colour.name", "colour.number-called"}},
        {{"--set", "=", "switch.u"}, {"switch.use-handles="}},
        {{"--charset", ""}, {"cp437", "utf-8", "ascii"}},
        {{"--charset", "=", "u"}, {"utf-8"}},
        {{"--colours", ""}, {"direct", "256", "16", "8"}},
        {{"--colors=2"}, {"256"}},
        {{"--set-f"}, {"--set-from"}},
        {{"--show", "--j"}, {"--json"}},
        {{"q"}, {"qzt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        Completion completion = CompleteBuilt(home, c.words);
        // A run that failed has no replies either, which would look like the empty list expected
        // for --set res.
        ASSERT_TRUE(completion.ran) << completion.err;
        EXPECT_EQ(completion.registered, "complete -F _lastuser_setup lastuser-setup");
        EXPECT_EQ(completion.replies, c.replies);
    }

    // Every value and option offered is one the program takes.
    for (const std::string& option : {std::string("--charset"), std::string("--colours")})
        for (const std::string& value : CompleteBuilt(home, {option, ""}).replies) {
            // With --version the run can end by itself once the value has been taken, as in
            // --charset=cp437 --version.
            e2e::DetachedResult run = e2e::RunWithoutTerminal(home.Program(), {option + "=" + value, "--version"});
            EXPECT_EQ(run.status.code, 0) << option << "=" << value << ": " << run.err;
        }
    const std::string help = e2e::RunWithoutTerminal(home.Program(), {"--help"}).out;
    Words options = CompleteBuilt(home, {"-"}).replies;
    // The fixed count keeps the loop below from passing on an empty list; a new option in the
    // script has to be counted here.
    EXPECT_EQ(options.size(), 15u);
    for (const std::string& option : options) EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(Completion, OffersDirectoriesAfterDirAndFilesAfterSetFrom) {
    ProgramDirectory home;
    const std::string base = home.Root() + "/doors";
    // The space in the name shows that a reply stays one entry, since replies are split at line
    // ends only.
    std::filesystem::create_directories(base + "/door one");
    std::filesystem::create_directories(base + "/door2");
    // A regular file with the same prefix: it must be missing after --dir and present after
    // --set-from.
    std::ofstream(base + "/door.json") << "{}";
    const Words directories{base + "/door one", base + "/door2"};
    for (const Words& words : {Words{"-C", base + "/do"}, Words{"--dir", base + "/do"}, Words{"--dir", "=", base + "/do"}}) {
        Completion completion = CompleteBuilt(home, words);
        ASSERT_TRUE(completion.ran) << completion.err;
        std::sort(completion.replies.begin(), completion.replies.end());  // bash sorts what it shows
        EXPECT_EQ(completion.replies, directories) << words.front();
    }
    Completion files = CompleteBuilt(home, {"--set-from", base + "/do"});
    std::sort(files.replies.begin(), files.replies.end());
    // Byte order after "door" is space, "." and then "2", which puts the file between the two
    // directories.
    EXPECT_EQ(files.replies, (Words{base + "/door one", base + "/door.json", base + "/door2"}));
    // This list is left unsorted, because "-" has to come last.
    EXPECT_EQ(CompleteBuilt(home, {"--set-from", ""}).replies.back(), "-") << "standard input";
}

}  // namespace
