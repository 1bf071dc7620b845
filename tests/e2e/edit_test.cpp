// --edit: the settings in the sysop's editor. The editors here are scripts
// that change the file as a sysop would, and note what they were handed.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;

// The byte of colour.place in lastuser.CFG.
constexpr std::size_t PlaceByte = 2;

class Edit : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(TemporaryDirectory());
        Bytes record = DefaultConfig();
        record[1] = 4;
        home.Write(ConfigName, record);
    }

    std::string TemporaryDirectory() const { return home.Root() + "/tmp"; }
    std::string Note() const { return home.Root() + "/editor-saw"; }

    // The program on a terminal with VISUAL a shell command line; the editor
    // first notes the file's mode and name ("600 /path"), and a copy of it.
    PtySession Start(const std::string& editor) const {
        PtyOptions options = home.Options({"--edit"});
        const std::string noting = "stat -c '%a %n' \"$1\" >> " + Note() + "; cp \"$1\" " + Note() + ".text; ";
        // VISUAL's own argument comes first, then the file.
        std::ofstream(home.Root() + "/editor") << "#!/bin/sh\n[ \"$1\" = -n ] && shift || exit 9\n"
                                               << noting << editor << "\n";
        std::filesystem::permissions(home.Root() + "/editor", std::filesystem::perms::owner_all);
        options.environment.insert(options.environment.end(),
                                   {"VISUAL=" + home.Root() + "/editor -n", "EDITOR=false", "TMPDIR=" + TemporaryDirectory(),
                                    "PROGRAM=" + home.Program()});
        options.captureStderr = true;
        return PtySession(options);
    }

    std::vector<std::string> EditorNotes() const {
        std::vector<std::string> lines;
        std::ifstream in(Note());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The edit file was 0600 in TMPDIR each time and is gone.
    void ExpectPrivateAndGone(std::size_t runs) const {
        const std::vector<std::string> notes = EditorNotes();
        ASSERT_EQ(notes.size(), runs);
        for (const std::string& note : notes) {
            EXPECT_TRUE(note.starts_with("600 " + TemporaryDirectory() + "/lastuser-setup-edit.")) << note;
        }
        EXPECT_TRUE(std::filesystem::is_empty(TemporaryDirectory())) << "the edit file is removed";
    }

    std::uint8_t Place() const { return home.Read(ConfigName).value_or(Bytes(ConfigSize, 0xEE))[PlaceByte]; }

    // The program that waits 1 second for another run's lock, as a script's 5.
    ProgramDirectory home{SHORT_LOCK_WAIT_PATH};
};

TEST_F(Edit, TheChangedLinesAreSavedAndNothingElse) {
    struct Case {
        std::string editor;
        int exitCode;
        std::uint8_t place;  // colour.place afterwards (1: unchanged)
        std::string err;
    };
    const std::string toYellow = "s/^colour.place=.*/colour.place = yellow/";
    const std::vector<Case> cases = {
        {"sed -i '" + toYellow + "' \"$1\"", 0, 14, ""},
        // Saved by a rename, as vim's backupcopy=no and many editors do.
        {"sed '" + toYellow + "' \"$1\" > \"$1.new\" && mv \"$1.new\" \"$1\"", 0, 14, ""},
        {"exit 0", 0, 1, "lastuser-setup: nothing changed; nothing saved\n"},
        {"sed -i '" + toYellow + "' \"$1\"; exit 3", 1, 1,
         "lastuser-setup: the editor '" + home.Root() + "/editor -n' ended with status 3; nothing saved\n"},
        // Ctrl-C and Ctrl-\ typed in the editor reach its whole process group: they are the editor's.
        {"trap '' INT QUIT; kill -INT 0; kill -QUIT 0; sed -i '" + toYellow + "' \"$1\"", 0, 14, ""},
        // Ended by a signal while the editor runs: the edit file goes too.
        {"sed -i '" + toYellow + "' \"$1\"; kill -TERM $PPID; sleep 5", 128 + SIGTERM, 1, ""},
        // A line that is only a comment now: removed, it sets nothing.
        {"sed -i 's/^colour.name=/# colour.name=/' \"$1\"", 0, 1,
         "lastuser-setup: nothing changed; nothing saved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        std::filesystem::remove(Note());
        const Bytes before = *home.Read(ConfigName);
        struct stat was{};
        ASSERT_EQ(::stat(home.File(ConfigName).c_str(), &was), 0);
        PtySession pty = Start(c.editor);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), c.exitCode));
        EXPECT_EQ(pty.Stderr(), c.err);
        EXPECT_EQ(Place(), c.place);
        Bytes after = before;
        after[PlaceByte] = c.place;
        EXPECT_EQ(home.Read(ConfigName), after) << "the other fields as they were";
        struct stat is{};
        ASSERT_EQ(::stat(home.File(ConfigName).c_str(), &is), 0);
        if (c.place == before[PlaceByte]) {
            EXPECT_EQ(is.st_ino, was.st_ino) << "nothing written";
        }
        ExpectPrivateAndGone(1);
        EXPECT_EQ(home.Files(), std::vector<std::string>{ConfigName}) << "nothing in the door's directory";
        home.Write(ConfigName, before);
    }
}

TEST_F(Edit, TheFileShowsEachFieldsLabelAndValuesAndTheReadOnlyOnesAsComments) {
    PtySession pty = Start("exit 0");
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    std::ifstream in(Note() + ".text");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& lines : {
             std::string("# Color name caller: a colour 1-15, by number or name (14, yellow, light blue)\n"
                         "colour.name=4 red\n"),
             std::string("# Use Handles on/off: on or off (also yes/no, true/false, 1/0)\nswitch.use-handles=off\n"),
             std::string("# X-Cursorpos Prompt: a column 0-80\nprompt.column=0\n"),
             std::string("# bytes 11-19 of lastuser.CFG: read-only\n# reserved=000000000000000000\n"),
             std::string("\n# protocol 3, Comline(download): a text of at most 50 characters\nprotocol.3.download=\n"),
             std::string("# the eleventh record of FLGPROT.CFG: read-only\n# protocol.11=00"),
         })
        EXPECT_NE(text.find(lines), std::string::npos) << lines << "\nin:\n" << text;
    EXPECT_EQ(home.Files(), std::vector<std::string>{ConfigName}) << "a missing FLGPROT.CFG is not made";
}

TEST_F(Edit, ALineItCannotTakeIsNamedAndTheSysopEditsAgainOrQuits) {
    // The first run types a colour there is none of; the second finds that
    // text as it was left and mends it.
    const std::string editor =
        "if [ ! -e \"$0.once\" ]; then touch \"$0.once\"; sed -i 's/^colour.place=.*/colour.place=purple/' \"$1\";"
        " else grep -q '^colour.place=purple$' \"$1\" && sed -i 's/^colour.place=.*/colour.place=green/' \"$1\"; fi";
    const std::string err = "lastuser-setup: line 14: invalid value for colour.place: a colour 1-15, by number or "
                            "name (14, yellow, light blue)\n";
    const Bytes before = *home.Read(ConfigName);
    for (const char* answer : {"e", "q"}) {
        SCOPED_TRACE(answer);
        home.Write(ConfigName, before);
        std::filesystem::remove(Note());
        std::filesystem::remove(home.Root() + "/editor.once");
        PtySession pty = Start(editor);
        ASSERT_TRUE(pty.WaitUntil([&] { return pty.ShowsText("(e)dit again, (q)uit without saving?"); })) << pty.Stderr();
        EXPECT_EQ(Place(), 1) << "nothing saved while it asks";
        pty.Send(std::string(answer) + "\r");
        const bool again = answer == std::string("e");
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), again ? 0 : 2));
        EXPECT_EQ(pty.Stderr(), again ? err : err + "lastuser-setup: nothing saved\n");
        EXPECT_EQ(Place(), again ? 2 : 1);
        ExpectPrivateAndGone(again ? 2 : 1);
    }
}

TEST_F(Edit, WhatAnotherProgramSavedMeanwhileIsKeptAndSaid) {
    PtySession pty = Start("\"$PROGRAM\" --set colour.stats=5 --set colour.place=3 && "
                           "sed -i 's/^colour.place=.*/colour.place=yellow/' \"$1\"");
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    EXPECT_EQ(pty.Stderr(), "lastuser-setup: " + home.File(ConfigName) +
                                " was changed by another program meanwhile: kept colour.stats; overridden colour.place\n");
    Bytes record = DefaultConfig();
    record[1] = 4, record[2] = 14, record[3] = 5;
    EXPECT_EQ(home.Read(ConfigName), record);
}

// A save that cannot be made once the editor ran keeps its status and prints
// the edit's changes as a command, which a shell then takes whole. --edit
// gives up on another run's lock as a script does.
TEST_F(Edit, ASaveThatFailsPrintsTheChangesAsACommandThatMakesThem) {
    struct Case {
        const char* name;
        std::string meanwhile;  // done by the editor after its edit
        int exitCode;
        std::string report;
        std::string mend;  // what makes the save possible again
    };
    const std::string lock = home.File(".lastuser-setup.lock");
    const std::string config = home.File(ConfigName);
    const std::vector<Case> cases = {
        {"another run holds the lock", "flock " + lock + " -c 'touch " + lock + ".held; sleep 3' </dev/null >/dev/null 2>&1 & "
                                       "while [ ! -e " + lock + ".held ]; do sleep 0.01; done",
         75, home.File("").substr(0, home.File("").size() - 1) + " is locked by another run; gave up after 1 second, nothing written",
         "while ! flock -n " + lock + " true; do sleep 0.05; done"},
        {"lastuser.CFG made read-only", "chmod 444 " + config, 5,
         "runtime error 5 (access denied): " + config + " (read-only)",
         "chmod 644 " + config},
    };
    const Bytes before = *home.Read(ConfigName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        home.Write(ConfigName, before);
        std::filesystem::remove(home.File(ProtocolName));
        std::filesystem::remove(lock + ".held");
        PtySession pty = Start("sed -i -e 's/^colour.place=.*/colour.place=yellow/' "
                               "-e \"s/^protocol.2.name=.*/protocol.2.name=Don't stop/\" \"$1\"; " + c.meanwhile);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), c.exitCode));
        const std::string command = "lastuser-setup -C " + home.File("").substr(0, home.File("").size() - 1) +
                                    " \\\n  --set 'colour.place=14 yellow' \\\n  --set 'protocol.2.name=Don'\\''t stop'";
        EXPECT_EQ(pty.Stderr(), "lastuser-setup: " + c.report +
                                    "\nlastuser-setup: this run's changes, not saved; this command makes them:\n" +
                                    command + "\n");
        EXPECT_EQ(home.Read(ConfigName), before) << "nothing saved";
        ExpectPrivateAndGone(1);
        std::filesystem::remove(Note());

        ASSERT_EQ(std::system(c.mend.c_str()), 0);
        e2e::DetachedResult pasted = e2e::RunWithoutTerminal(
            "/bin/sh", {"-c", command}, {"PATH=" + std::filesystem::path(home.Program()).parent_path().string() + ":/usr/bin:/bin"});
        EXPECT_EQ(pasted.status.code, 0) << pasted.err;
        EXPECT_EQ(Place(), 14);
        EXPECT_EQ(home.Read(ProtocolName).value_or(Bytes()).size(), ProtocolFileSize);
    }
}

TEST_F(Edit, WithoutATerminalOrAsRootForAnotherAccountItIsRefused) {
    e2e::DetachedResult detached = e2e::RunWithoutTerminal(home.Program(), {"--edit"}, {"VISUAL=touch /nonexistent/x"});
    EXPECT_EQ(detached.status.code, 1);
    EXPECT_EQ(detached.err, "lastuser-setup: --edit runs an editor, which needs a terminal as standard input and "
                            "output; --show and --set-from do the same in scripts\n");

    if (::geteuid() != 0) GTEST_SKIP() << "root's run in another account's directory needs root";
    const std::string door = home.Door();
    ASSERT_EQ(::chown(door.c_str(), BbsUser, BbsGroup), 0);
    PtyOptions options = home.Options({"-C", door, "--edit"});
    options.environment.push_back("VISUAL=touch " + home.Root() + "/editor-ran");
    options.captureStderr = true;
    PtySession pty(options);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 5));
    EXPECT_EQ(pty.Stderr(), "lastuser-setup: --edit is not run as root in a directory of uid 12345's: the editor "
                            "would run as that account on root's terminal; run sudo -u '#12345' lastuser-setup -C " +
                                door + " --edit\n");
    EXPECT_FALSE(std::filesystem::exists(home.Root() + "/editor-ran"));
    EXPECT_TRUE(home.DoorFiles().empty());
}

}  // namespace
