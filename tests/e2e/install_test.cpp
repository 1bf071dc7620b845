// The installed program: `cmake --install` into a staging root (DESTDIR), its
// layout, and the program run from there with --dir on a pseudo-terminal.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::ProgramDirectory;
using e2e::PtySession;
using e2e::RegularFilesUnder;
using e2e::faults::ExitedWith;

// Installs the built program into a staging directory through cmake, then runs it from there and
// checks that its files go to the directory named with --dir. The installed files are listed
// before and after the run, so one dropped beside the program shows up. TextOf reads a file whole
// and gives an empty string for one it cannot open, which makes the checks on how a text begins
// fail.
std::string TextOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(InstalledProgram, RunsFromTheInstallTreeWithItsFilesInTheChosenDirectory) {
    ProgramDirectory home;
    std::string stage = home.Root() + "/stage";
    // cmake puts DESTDIR in front of the absolute install paths, which keeps the files out of the
    // real system directories.
    e2e::DetachedResult install = e2e::RunWithoutTerminal(CMAKE_COMMAND_PATH, {"--install", LASTUSER_BUILD_DIR},
                                                          {"DESTDIR=" + stage}, 60s);
    ASSERT_TRUE(install.status.exited && install.status.code == 0) << install.out << install.err;

    // Joined without a slash, so the configured directories have to begin with one.
    std::string bin = stage + LASTUSER_INSTALLED_BINDIR;
    std::string man = stage + LASTUSER_INSTALLED_MANDIR + "/man1/lastuser-setup.1";
    std::string doc = stage + LASTUSER_INSTALLED_DOCDIR;
    std::vector<std::string> layout{fs::relative(bin + "/lastuser-setup", stage).string(),
                                    fs::relative(doc + "/README.md", stage).string(),
                                    fs::relative(doc + "/copyright", stage).string(),
                                    fs::relative(man, stage).string(),
                                    fs::relative(stage + LASTUSER_INSTALLED_DATADIR +
                                                     "/bash-completion/completions/lastuser-setup",
                                                 stage)
                                        .string()};
    // The directories come from the build's configuration, so their order is not fixed in the
    // source, and the lists are compared in order.
    std::sort(layout.begin(), layout.end());
    EXPECT_EQ(RegularFilesUnder(stage), layout);
    // With position 0, rfind can match only at the very start, so this asks whether the page
    // begins with the text.
    EXPECT_EQ(TextOf(man).rfind(".TH LASTUSER-SETUP 1 \"December 2026\" \"lastuser-setup " LASTUSER_VERSION "\"", 0),
              0u)
        << "the manual page does not carry the project's version";
    EXPECT_EQ(TextOf(doc + "/copyright").rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", 0), 0u);

    e2e::DetachedResult version = e2e::RunWithoutTerminal(bin + "/lastuser-setup", {"--version"});
    EXPECT_EQ(version.out, "lastuser-setup " LASTUSER_VERSION "\n");

    e2e::PtyOptions options = home.Options({"--dir", home.Door()});
    options.program = bin + "/lastuser-setup";
    PtySession pty(options);
    // Leaves with a value changed, so the record read back below shows that keys typed here
    // reached the file.
    EXPECT_TRUE(ExitedWith(e2e::RaiseHeaderLengthAndLeave(pty), 0));
    EXPECT_EQ(home.DoorFiles(), std::vector<std::string>{"lastuser.CFG"});
    EXPECT_EQ(e2e::ReadFile(home.Door() + "/lastuser.CFG"), e2e::RaisedHeaderRecord());
    EXPECT_EQ(RegularFilesUnder(stage), layout) << "a file beside the installed program";
    EXPECT_EQ(home.WorkingFiles(), std::vector<std::string>{});
}

}  // namespace
