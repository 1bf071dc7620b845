// Where lastuser-setup keeps its files, on a pseudo-terminal: --dir and its
// spellings, a directory that cannot be used, long paths kept whole, argv[0]
// that names another program, and what --help says of the directory.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Bytes;
using e2e::ProgramDirectory;
using e2e::PtyOptions;
using e2e::PtySession;
using e2e::ReadFile;
using e2e::RegularFilesUnder;
using e2e::faults::ExitedWith;

// Leaving the protocol list without an edit, where no FLGPROT.CFG exists yet, writes this many
// zero bytes; the tests below compare the whole file with that.
constexpr std::size_t ProtocolFileSize = 1793;

TEST(DirectoryOption, EverySpellingPutsTheFilesInTheDirectory) {
    struct Case {
        std::vector<std::string> before;  // the option, with {door} for the directory
        std::vector<std::string> after;   // the door's own arguments
        std::vector<std::string> files;   // in the door's directory afterwards
    };
    // The files stand in sorted order, as DoorFiles is compared with the list directly. In the
    // last case /N2 shows in the number of DEBUG002.QXD.
    const Case cases[] = {
        {{"--dir", "{door}"}, {}, {"lastuser.CFG"}},
        {{"--dir={door}"}, {}, {"lastuser.CFG"}},
        {{"-C", "{door}/"}, {}, {"lastuser.CFG"}},
        {{"-C{door}"}, {"qzt", "/N2", "/debug"}, {"DEBUG002.QXD", "FLGPROT.CFG"}},
    };
    for (const Case& test : cases) {
        ProgramDirectory home;
        std::vector<std::string> arguments;
        for (std::string word : test.before) {
            // Works on a copy of the word, since the cases are const; 6 is the length of "{door}".
            // "-C{door}" thus becomes -C with the path directly behind it.
            if (std::size_t at = word.find("{door}"); at != std::string::npos) word.replace(at, 6, home.Door());
            arguments.push_back(word);
        }
        arguments.insert(arguments.end(), test.after.begin(), test.after.end());
        SCOPED_TRACE(::testing::PrintToString(arguments));
        PtySession pty(home.Options(arguments));
        // Without arguments of the door's own the setup screen opens and lastuser.CFG is written;
        // with qzt the protocol list opens instead and writes FLGPROT.CFG.
        if (test.after.empty()) {
            EXPECT_TRUE(ExitedWith(e2e::RaiseHeaderLengthAndLeave(pty), 0));
            EXPECT_EQ(ReadFile(home.Door() + "/lastuser.CFG"), e2e::RaisedHeaderRecord());
        } else {
            ASSERT_TRUE(pty.WaitForText(3, " Protocol-listing ", 6s));
            EXPECT_TRUE(ExitedWith(e2e::LeaveWithEsc(pty), 0));
            EXPECT_EQ(ReadFile(home.Door() + "/FLGPROT.CFG"), Bytes(ProtocolFileSize, 0));
        }
        // The door, the program's directory and the current directory are all checked, so a file
        // written to the right place and to a second one as well still fails.
        EXPECT_EQ(home.DoorFiles(), test.files);
        EXPECT_EQ(home.Files(), std::vector<std::string>{}) << "a file beside the program";
        EXPECT_EQ(home.WorkingFiles(), std::vector<std::string>{}) << "a file in the current directory";
    }
}

TEST(DirectoryOption, ADirectoryThatCannotBeUsedStopsBeforeTheScreen) {
    struct Case {
        std::string name;  // below the home directory
        std::string reason;
    };
    // "missing" is never created, and "a-file/sub" fails on the way because its parent is a
    // regular file.
    std::vector<Case> cases = {{"missing", "No such file or directory"},
                               {"a-file", "Not a directory"},
                               {"a-file/sub", "Not a directory"}};
    // Root enters any directory; another user cannot enter one without x.
    if (::geteuid() != 0) cases.push_back({"locked", "Permission denied"});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ProgramDirectory home;
        std::ofstream(home.Root() + "/a-file") << "";
        fs::create_directory(home.Root() + "/locked");
        // Read and write without execute: the directory exists, but a user other than root cannot
        // enter it.
        fs::permissions(home.Root() + "/locked", fs::perms::owner_read | fs::perms::owner_write);
        std::string directory = home.Root() + "/" + test.name;
        PtyOptions options = home.Options({"--dir", directory, "qzt"});
        options.captureStderr = true;
        PtySession pty(options);
        // No key is sent, so the program has to stop by itself.
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 66));
        EXPECT_EQ(pty.Stderr(), "lastuser-setup: cannot use directory '" + directory + "': " + test.reason + "\n");
        EXPECT_EQ(pty.Output().find('\x1b'), std::string::npos) << "the terminal was touched";
        // The empty a-file made above is the only regular file expected, whichever case runs.
        EXPECT_EQ(RegularFilesUnder(home.Root()), std::vector<std::string>{"a-file"});
        // Makes the directory enterable again before home goes out of scope. The checks above are
        // all EXPECT, so this line is reached even after one of them fails.
        fs::permissions(home.Root() + "/locked", fs::perms::owner_all);
    }
}

// A directory of exactly `length` characters below `base`, made of components
// the system takes (at most 255 characters each).
std::string DirectoryOfLength(const std::string& base, std::size_t length) {
    // A length not above the size of base gives base back unchanged; otherwise it should be at
    // least two more, for a "/" and one character.
    std::string path = base;
    while (path.size() < length) {
        // The 1 taken off is for the "/" in front of the component.
        std::size_t component = std::min<std::size_t>(length - path.size() - 1, 250);
        // With 252 characters to go, 250 plus the "/" would leave 1, room for a slash without a
        // name. Taking 249 leaves 2, which the next round fills with "/d".
        if (length - path.size() - 1 - component == 1) --component;  // never leave a lone "/"
        path += "/" + std::string(component, 'd');
    }
    fs::create_directories(path);
    return path;
}

TEST(LongPaths, FilesBesideAProgramInALongDirectoryKeepTheirWholeName) {
    struct Case {
        std::size_t parentLength;  // of the directory below which the program lies
        std::string below;         // the program's directory inside it, or empty
    };
    // The directories are 244, 249, 255 and 253 + 4 = 257 characters long. Even the shortest file
    // path, 244 + 12 for /FLGPROT.CFG, comes to 256, so a name cut at 255 would show in each case.
    const Case cases[] = {{244, ""}, {249, ""}, {255, ""}, {253, "sub"}};
    for (const Case& test : cases) {
        ProgramDirectory home;
        std::string directory = DirectoryOfLength(home.Root(), test.parentLength);
        // The append happens inside the call, so from here on directory includes the part below.
        if (!test.below.empty()) fs::create_directory(directory += "/" + test.below);
        SCOPED_TRACE(std::to_string(directory.size()) + " characters");
        fs::create_symlink(LASTUSER_SETUP_PATH, directory + "/lastuser-setup");
        PtyOptions options = home.Options();
        options.program = directory + "/lastuser-setup";

        PtySession setup(options);
        EXPECT_TRUE(ExitedWith(e2e::RaiseHeaderLengthAndLeave(setup), 0));
        // The same options serve a second run, started after the first has ended, so both files
        // are written beside the same link.
        options.arguments = {"qzt"};
        PtySession protocols(options);
        ASSERT_TRUE(protocols.WaitForText(3, " Protocol-listing "));
        EXPECT_TRUE(ExitedWith(e2e::LeaveWithEsc(protocols), 0));

        EXPECT_EQ(ReadFile(directory + "/lastuser.CFG"), e2e::RaisedHeaderRecord());
        EXPECT_EQ(ReadFile(directory + "/FLGPROT.CFG"), Bytes(ProtocolFileSize, 0));
        // RegularFilesUnder gives paths relative to the home directory; capital F sorts before
        // small l.
        std::string inside = fs::relative(directory, home.Root()).string();
        EXPECT_EQ(RegularFilesUnder(home.Root()),
                  (std::vector<std::string>{inside + "/FLGPROT.CFG", inside + "/lastuser.CFG"}));
    }
}

TEST(LongPaths, AFilePathLongerThanTheSystemTakesStopsWith3) {
    // Each stops where it first reads its file, before any screen.
    struct Case {
        std::vector<std::string> arguments;  // after --dir DIR
        std::string file;                    // named in the stop's message
    };
    const Case cases[] = {{{}, "lastuser.CFG"}, {{"qzt"}, "FLGPROT.CFG"}, {{"/debug"}, "DEBUG001.QXD"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        ProgramDirectory home;
        // The directory itself is taken; with "/" and a file name it is longer than PATH_MAX - 1.
        std::string directory = DirectoryOfLength(home.Door(), PATH_MAX - 6);
        std::vector<std::string> arguments{"--dir", directory};
        arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
        PtyOptions options = home.Options(arguments);
        options.captureStderr = true;
        PtySession pty(options);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 3));
        EXPECT_EQ(pty.Stderr(), "lastuser-setup: runtime error 3 (path not found): " + directory + "/" + test.file + "\n");
        EXPECT_EQ(RegularFilesUnder(home.Root()), std::vector<std::string>{});
    }
}

// argv[0] as a shell's "exec -a" sets it, for a copy of the program in copy/,
// a link to it in door/ and another program other/true.
TEST(ArgumentZero, DecidesTheDirectoryOnlyWhenItNamesTheRunningProgram) {
    struct Case {
        std::string exec;      // below the home directory
        std::string argv0;     // below the home directory, or a bare name
        std::string expected;  // the directory that gets lastuser.CFG
    };
    // An argv[0] naming another program is ignored, and the directory is that of the binary
    // itself, even when it was started through the link in door/. Once argv[0] names the link, the
    // link's directory counts, whichever path was executed.
    const Case cases[] = {
        {"copy/lastuser-setup", "other/true", "copy"},
        {"copy/lastuser-setup", "true", "copy"},  // found in PATH: other/
        {"door/lastuser-setup", "other/true", "copy"},
        {"door/lastuser-setup", "door/lastuser-setup", "door"},
        {"copy/lastuser-setup", "door/lastuser-setup", "door"},  // a link to the binary counts
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.exec + " as " + test.argv0);
        ProgramDirectory home;
        std::string root = home.Root() + "/";
        fs::create_directory(root + "copy");
        fs::create_directory(root + "other");
        // A real copy, so that the running binary lies in copy/; a link would lead back to the
        // build's own file.
        fs::copy_file(LASTUSER_SETUP_PATH, root + "copy/lastuser-setup");
        fs::create_symlink(root + "copy/lastuser-setup", root + "door/lastuser-setup");
        std::ofstream(root + "other/true") << "#!/bin/sh\n";
        // A search through PATH passes over files that are not executable, so other/true needs the
        // bit to be found.
        fs::permissions(root + "other/true", fs::perms::owner_all);
        // A bare name stays bare, so that it can only be resolved through PATH.
        std::string argv0 = test.argv0.find('/') == std::string::npos ? test.argv0 : root + test.argv0;
        PtyOptions options = home.Options();
        options.program = "/bin/bash";
        // After the command string bash takes the next argument as $0, here the file to execute,
        // and the one after it as $1, here the name it is given.
        options.arguments = {"-c", "exec -a \"$1\" \"$0\"", root + test.exec, argv0};
        // other/ comes first, so that "true" means the script made here and not the system's.
        options.environment.push_back("PATH=" + root + "other:/usr/bin:/bin");
        PtySession pty(options);
        EXPECT_TRUE(ExitedWith(e2e::RaiseHeaderLengthAndLeave(pty), 0));
        EXPECT_EQ(RegularFilesUnder(home.Root()),
                  (std::vector<std::string>{"copy/lastuser-setup", test.expected + "/lastuser.CFG", "other/true"}));
    }
}

// execve may run a name without a slash from the current directory: that
// name then counts as the program in PATH only if it is the same file.
TEST(ArgumentZero, ANameRunFromTheCurrentDirectoryIsNotTheOneInPath) {
    ProgramDirectory home;
    std::string root = home.Root() + "/";
    fs::create_directory(root + "copy");
    fs::create_directory(root + "path");
    fs::copy_file(LASTUSER_SETUP_PATH, root + "copy/lastuser-setup");
    fs::copy_file(LASTUSER_SETUP_PATH, root + "path/lastuser-setup");
    PtyOptions options = home.Options();
    options.program = "lastuser-setup";
    options.workingDirectory = root + "copy";
    options.environment.push_back("PATH=" + root + "path:/usr/bin:/bin");
    PtySession pty(options);
    EXPECT_TRUE(ExitedWith(e2e::RaiseHeaderLengthAndLeave(pty), 0));
    EXPECT_EQ(RegularFilesUnder(home.Root()),
              (std::vector<std::string>{"copy/lastuser-setup", "copy/lastuser.CFG", "path/lastuser-setup"}));
}

// A relative --dir is taken from where the program started; a report names the
// file by its whole path, as a cron mail or a log should.
TEST(DirectoryOption, ARelativeDirectoryIsTheStartingDirectorysAndReportedWhole) {
    ProgramDirectory home;
    fs::path door = home.Door();
    std::ofstream(door / "lastuser.CFG", std::ios::binary) << std::string(25, '\1');
    fs::permissions(door / "lastuser.CFG", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string relative = "cd \"$1\" && exec \"$0\" -C " + door.filename().string();
    struct Case {
        std::string command;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {relative + " --set colour.number=2", 5,
         "lastuser-setup: runtime error 5 (access denied): " + door.string() + "/lastuser.CFG (read-only)\n"},
        // "." and "./" add nothing to the path a report names.
        {"cd \"$1\"/" + door.filename().string() + " && exec \"$0\" -C . --set colour.number=2", 5,
         "lastuser-setup: runtime error 5 (access denied): " + door.string() + "/lastuser.CFG (read-only)\n"},
        {"cd \"$1\" && exec \"$0\" --dir=./" + door.filename().string() + " --set colour.number=2", 5,
         "lastuser-setup: runtime error 5 (access denied): " + door.string() + "/lastuser.CFG (read-only)\n"},
        {relative + "/missing --show", 66,
         "lastuser-setup: cannot use directory '" + door.filename().string() + "/missing': No such file or directory\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.command);
        e2e::DetachedResult result =
            e2e::RunWithoutTerminal("/bin/sh", {"-c", test.command, home.Program(), door.parent_path().string()});
        EXPECT_TRUE(result.status.exited);
        EXPECT_EQ(result.status.code, test.code);
        EXPECT_EQ(result.err, test.err);
    }
}

TEST(DirectoryOption, HelpSaysWhichDirectoryARunWouldUse) {
    ProgramDirectory home;
    std::string programDirectory = fs::path(home.Program()).parent_path().string();
    struct Case {
        std::vector<std::string> arguments;
        std::string lastLine;
    };
    // Help still ends with 0 when the directory cannot be used, and says so in its last line,
    // where a normal run stops with 66.
    const Case cases[] = {
        {{"--help"}, "This run's files: " + programDirectory + "/ (beside the program)"},
        {{"--dir", home.Door(), "--help"}, "This run's files: " + home.Door() + "/ (--dir)"},
        {{"--help", "-C", "/nonexistent"},
         "This run's files: none, cannot use directory '/nonexistent': No such file or directory"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        e2e::DetachedResult result = e2e::RunWithoutTerminal(home.Program(), test.arguments);
        EXPECT_TRUE(result.status.exited && result.status.code == 0) << result.err;
        ASSERT_FALSE(result.out.empty());
        // Drops the final line end, so that rfind below finds the start of the last line; the
        // check above keeps the size from being 0 here.
        std::string out = result.out.substr(0, result.out.size() - 1);
        EXPECT_EQ(out.substr(out.rfind('\n') + 1), test.lastLine);
        EXPECT_NE(out.find("\nInstalled program: " LASTUSER_INSTALLED_BINDIR "/lastuser-setup\n"), std::string::npos)
            << "the install directory the build was configured with is not the program's";
        EXPECT_EQ(result.err, "");
    }
    // Asking for help must not create any file, with --dir or without it.
    EXPECT_EQ(RegularFilesUnder(home.Root()), std::vector<std::string>{});
}

}  // namespace
