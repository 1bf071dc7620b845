// The scripted configuration commands as a script, cron or ssh without a tty
// runs them: no terminal at all (a new session, standard input /dev/null,
// standard output a pipe), the files beside the program.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;
using e2e::DetachedResult;

// The program, behind a wrapper that execs it when one is given.
DetachedResult RunProgram(const ProgramDirectory& home, std::vector<std::string> arguments,
                   std::vector<std::string> wrapper = {}) {
    // An empty wrapper must return here: the code below uses wrapper.front() and wrapper.begin() +
    // 1, which are undefined on an empty vector.
    if (wrapper.empty()) return e2e::RunWithoutTerminal(home.Program(), arguments);
    // The wrapper's first word is what gets launched, its other words come before the program's
    // path, and the program's own arguments come last. {"/usr/bin/prlimit", "--fsize=10:10"} thus
    // runs prlimit with --fsize=10:10, the program, then --set and the assignment.
    std::vector<std::string> all(wrapper.begin() + 1, wrapper.end());
    all.push_back(home.Program());
    all.insert(all.end(), arguments.begin(), arguments.end());
    return e2e::RunWithoutTerminal(wrapper.front(), all);
}

// A shell command line with the program's path as $0.
DetachedResult Shell(const ProgramDirectory& home, const std::string& command) {
    // With sh -c, the argument after the command becomes $0. Commands write it as "$0" in double
    // quotes so that a path with blanks stays one word.
    return e2e::RunWithoutTerminal("/bin/sh", {"-c", command, home.Program()});
}

::testing::AssertionResult Succeeded(const DetachedResult& result) {
    // Any text on standard error fails this check, even with exit code 0. A run that creates a
    // file reports it there, so tests of such runs compare status and err themselves.
    if (result.status.exited && result.status.code == 0 && result.err.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "exit " << result.status.code << " (signal " << result.status.signal
                                         << "), stderr: " << result.err;
}

// Overwrites in place and does not grow the file: offset plus the length of bytes must stay within
// it. A literal passed here ends at its first zero byte, so zeros cannot be written this way.
void Put(Bytes& file, std::size_t offset, std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
}

TEST(ScriptedConfig, ValuesSetWithoutATerminalAreWhatTheScreensShow) {
    ProgramDirectory home;
    // Five assignments in one run, spelled both as "--set name=value" and "--set=name=value", and
    // going to two different files.
    DetachedResult set = RunProgram(home, {"--set", "colour.number=14", "--set=colour.name=light red", "--set",
                                    "switch.use-handles=on", "--set", "prompt.column=40", "--set",
                                    "protocol.3.name=Zm\u00f6dem \u2591"});
    // Succeeded() would refuse this run, because the two "created" lines are on standard error.
    ASSERT_TRUE(set.status.exited && set.status.code == 0) << set.err;
    EXPECT_EQ(set.err, "lastuser-setup: created " + home.File(ConfigName) + "\nlastuser-setup: created " +
                           home.File(ProtocolName) + "\n");
    EXPECT_EQ(set.out, "");
    Bytes record = DefaultConfig();
    // "light red" is stored as 12. The column takes two bytes, low one first; 40 fits in byte 23,
    // so byte 24 keeps its default.
    record[0] = 14, record[1] = 12, record[22] = 1, record[23] = 40;
    EXPECT_EQ(home.Read(ConfigName), record);
    Bytes protocols(ProtocolFileSize, 0);
    // Protocol 3 is the third entry of 163 bytes, so it starts at 326. Its length byte 8 counts Z,
    // m, 0x94, d, e, m, blank and 0xB0, the code page 437 bytes of the name's characters. The
    // literal is split after \x94 because the d and e that follow are hex digits and would be read
    // as part of the escape.
    Put(protocols, 2 * 163, "\x08Zm\x94" "dem \xB0");
    EXPECT_EQ(home.Read(ProtocolName), protocols);

    PtySession screen(home.Options());
    ASSERT_TRUE(SetupScreenShown(screen));
    // The third cell is compared too, so a digit left over after the number would be noticed.
    EXPECT_EQ(TextAt(screen, 32, 5, 3), "14 ");
    EXPECT_EQ(TextAt(screen, 32, 6, 3), "12 ");
    EXPECT_EQ(TextAt(screen, 63, 6, 4), "YEAH");
    EXPECT_EQ(TextAt(screen, 63, 9, 2), "40");
    EXPECT_EQ(e2e::PcColourOf(screen.CellAt(6, 21).foreground), 14) << "the caller's number in the preview";
    EXPECT_EQ(e2e::PcColourOf(screen.CellAt(8, 21).foreground), 12) << "the caller's name in the preview";
    // The exit is awaited before the record is read again, so the comparison sees what the
    // finished program left on disk.
    EXPECT_TRUE(ExitedWith(e2e::LeaveWithEsc(screen), 0));
    EXPECT_EQ(home.Read(ConfigName), record) << "the screen saves what it was shown";

    PtySession list(home.Options({"qzt"}));
    ASSERT_TRUE(ProtocolListStands(list));
    EXPECT_TRUE(list.WaitForText(6, " 3  Zm\u00f6dem \u2591"));
    list.Send(Esc);
    EXPECT_TRUE(ExitedWith(list.WaitForExit(), 0));
    EXPECT_EQ(home.Read(ProtocolName), protocols);
}

TEST(ScriptedConfig, ShowJsonIsOneObjectARealJsonParserReads) {
    ProgramDirectory home;
    Bytes record = DefaultConfig();
    // 0x2C + 0x01 * 256 = 44 + 256 = 300. The value needs both bytes, so output that read just the
    // low one would show 44.
    record[2] = 200, record[21] = 1, record[23] = 0x2C, record[24] = 0x01;  // colour 200, column 300
    home.Write(ConfigName, record);
    // Both files exist before the --set, so it has no "created" line to print and Succeeded() can
    // ask for an empty standard error.
    home.Write(ProtocolName, Bytes(ProtocolFileSize, 0));
    ASSERT_TRUE(Succeeded(RunProgram(home, {"--set", "protocol.10.download=dsz \"port\" 1 \\ sz", "--set",
                                    "protocol.1.name=\u03b1\u03b2"})));
    // The raw string hands the backslashes to Python untouched. The script goes to the shell in
    // single quotes, so it must not contain one itself. The name set as alpha, beta comes back as
    // alpha, sharp s: code page 437 has one byte, 0xE1, for both letters, and it is read back as
    // U+00DF.
    const std::string check = R"(
import json, sys
d = json.load(sys.stdin)
assert len(d) == 47, len(d)
assert d["header.length"] == 1 and d["colour.number"] == 1 and d["colour.place"] == 200
assert d["switch.local-logons"] is False and d["switch.more-prompting"] is True
assert d["prompt.column"] == 300
assert d["protocol.10.download"] == "dsz \"port\" 1 \\ sz", d["protocol.10.download"]
assert d["protocol.1.name"] == "\u03b1\u00df", d["protocol.1.name"]
assert d["protocol.2.upload"] == "" and d["reserved"] == "00" * 9 and d["protocol.11"] == "00" * 163
assert list(d)[:2] == ["header.length", "colour.number"]
print("parsed")
)";
    // The pipeline's exit status is python3's, so a failed assert shows as a nonzero code.
    // Messages of either process reach the same standard error and fail Succeeded() as well.
    DetachedResult shown = Shell(home, "\"$0\" --show --json | python3 -c '" + check + "'");
    EXPECT_TRUE(Succeeded(shown));
    // The script prints this after its last assert, so seeing it proves that they all ran.
    EXPECT_EQ(shown.out, "parsed\n");
}

// Also the mark by which the loop over the faults finds the rows that need root: it compares each
// row's wrapper with this one.
const std::vector<std::string> AccountWrapper = AsAccount(BbsUser, BbsGroup);

// The door's directory and files belong to the account; the program is a copy it can run.
void RunAsTheAccount(const ProgramDirectory& home) {
    std::filesystem::path door = std::filesystem::path(home.Program()).parent_path();
    AsUser(home, BbsUser, BbsGroup);
    // The directory changes hands too, since making, renaming or removing a file needs write
    // permission on the directory, not on the file.
    EXPECT_EQ(::chown(door.c_str(), BbsUser, BbsGroup), 0);
    for (const auto& entry : std::filesystem::directory_iterator(door))
        if (entry.path() != home.Program()) {
            EXPECT_EQ(::chown(entry.path().c_str(), BbsUser, BbsGroup), 0);
        }
}

// The same stops as the screens' saves: the status is the exit code, the
// report the same line, and the directory stays as it was.
TEST(ScriptedConfig, AFailedSaveStopsWithItsStatusAndTheScreensReport) {
    struct Fault {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything and get the
        // directory as their parameter.
        void (*prepare)(const ProgramDirectory&);
        std::vector<std::string> wrapper;
        std::string assignment;
        std::string file;
        // Checked twice: as the exit status and as the number in the report.
        int code;
        const char* meaning;
        std::string cause;  // after the path, where the program knows it
    };
    const std::vector<Fault> faults = {
        {"a read-only lastuser.CFG",
         [](const ProgramDirectory& home) {
             // No wrapper here, so the row also runs when the tests run as root, whom mode bits do
             // not stop. The refusal is expected then as well.
             home.Write(ConfigName, RandomBytes(ConfigSize, 3));
             ::chmod(home.File(ConfigName).c_str(), 0444);
         },
         {}, "colour.number=2", ConfigName, 5, "access denied", "read-only"},
        {"FLGPROT.CFG a link into a missing directory",
         [](const ProgramDirectory& home) {
             // The link itself exists but its target's directory does not, so opening it for
             // writing cannot create the file.
             std::filesystem::create_symlink("missing/FLGPROT.CFG", home.File(ProtocolName));
         },
         {}, "protocol.1.name=x", ProtocolName, 3, "path not found", ""},
        // Saved, it would lose every byte the call did not set.
        {"a lastuser.CFG its account may write but not read",
         [](const ProgramDirectory& home) {
             home.Write(ConfigName, RandomBytes(ConfigSize, 5));
             // Comes after the Write, because it hands over the files it finds in the directory;
             // one written later would still belong to root.
             RunAsTheAccount(home);
             ::chmod(home.File(ConfigName).c_str(), 0200);
         },
         AccountWrapper, "colour.number=2", ConfigName, 5, "access denied",
         "not readable by uid " + std::to_string(BbsUser)},
        {"an FLGPROT.CFG its account may write but not read",
         [](const ProgramDirectory& home) {
             home.Write(ProtocolName, RandomBytes(ProtocolFileSize, 6));
             RunAsTheAccount(home);
             ::chmod(home.File(ProtocolName).c_str(), 0200);
         },
         AccountWrapper, "protocol.1.name=x", ProtocolName, 5, "access denied",
         "not readable by uid " + std::to_string(BbsUser)},
        {"a new lastuser.CFG in a directory its account may not write",
         [](const ProgramDirectory& home) {
             RunAsTheAccount(home);
             // Takes the directory back after the hand-over. No lastuser.CFG was written, so the
             // save has to create one, which the account may not do here.
             EXPECT_EQ(::chown(std::filesystem::path(home.Program()).parent_path().c_str(), 0, 0), 0);
         },
         AccountWrapper, "colour.number=2", ConfigName, 5, "access denied",
         "not there, and uid " + std::to_string(BbsUser) +
             " cannot make a file in the door directory, which is root's: run as its owner to make the file"},
        {"lastuser.CFG over a file-size limit",
         [](const ProgramDirectory& home) { home.Write(ConfigName, RandomBytes(ConfigSize, 4)); },
         {"/usr/bin/prlimit", "--fsize=10:10"}, "switch.local-logons=yes", ConfigName, 101, "disk write error", ""},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Files of another account can only be made by root.
        if (fault.wrapper == AccountWrapper && ::geteuid() != 0) continue;
        // A fresh directory for each row, so that modes, owners and links do not carry over to the
        // next.
        ProgramDirectory home;
        fault.prepare(home);
        // Taken after prepare, so the comparison at the end covers what the run did and not the
        // setup.
        std::vector<Entry> before = Entries(home);
        DetachedResult result = RunProgram(home, {"--set", fault.assignment}, fault.wrapper);
        // Matters most for the file-size limit: writing past it raises SIGXFSZ, whose default
        // action kills the process, while the row wants a normal exit with 101.
        EXPECT_TRUE(result.status.exited);
        EXPECT_EQ(result.status.code, fault.code);
        // The first row ends in "runtime error 5 (access denied): ", the path and " (read-only)";
        // a row with an empty cause ends right after the path.
        EXPECT_EQ(result.err, "lastuser-setup: runtime error " + std::to_string(fault.code) + " (" + fault.meaning +
                                  "): " + home.File(fault.file) +
                                  (fault.cause.empty() ? "" : " (" + fault.cause + ")") + "\n");
        EXPECT_EQ(Entries(home), before);
    }
}

// Any ending signal that lands while a named temporary file is flushed (a
// filesystem without O_TMPFILE) ends the run with 128 + the signal and leaves
// the old file and nothing else.
TEST(ScriptedConfig, AnEndingSignalDuringASaveLeavesTheOldFileAndNothingElse) {
    if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    // SIGRTMIN is not a compile-time constant in glibc, so the real-time signal is worked out when
    // the test runs.
    for (int signal : {SIGTERM, SIGUSR1, SIGALRM, SIGRTMIN + 1, SIGPIPE}) {
        SCOPED_TRACE(signal);
        ProgramDirectory home;
        const Bytes stored = RandomBytes(ConfigSize, 21);
        home.Write(ConfigName, stored);
        std::vector<Entry> before = Entries(home);
        // Two wrappers nest: strace starts NO_TMPFILE_PATH, which receives the program and its
        // arguments. The signal is injected at the first fsync, and the trace goes to /dev/null to
        // stay out of the captured output.
        DetachedResult result =
            RunProgram(home, {"--set", "colour.name=3"},
                       {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                        "inject=fsync:signal=" + std::to_string(signal) + ":when=1", NO_TMPFILE_PATH});
        // strace ends the way its traced program did, so a signal that killed the program would
        // show here. The program has to exit by itself, with 128 + 15 = 143 for SIGTERM.
        EXPECT_TRUE(result.status.exited) << "killed by signal " << result.status.signal;
        EXPECT_EQ(result.status.code, 128 + signal);
        EXPECT_EQ(Entries(home), before);
        EXPECT_EQ(home.Read(ConfigName), stored);
    }
}

TEST(ScriptedConfig, DirChoosesTheFilesAsForTheScreens) {
    ProgramDirectory home;
    Bytes beside = DefaultConfig();
    // Differs from the cyan (3) set in the other directory, so each later answer tells which of
    // the two records was read.
    beside[0] = 9;
    home.Write(ConfigName, beside);  // the program's own directory is not used
    DetachedResult set = RunProgram(home, {"--dir", home.Door(), "--set", "colour.number=cyan", "--set",
                                           "protocol.2.upload=rz *U"});
    EXPECT_EQ(set.status.code, 0);
    EXPECT_EQ(set.err, "lastuser-setup: created " + home.Door() + "/" + ConfigName + "\nlastuser-setup: created " +
                           home.Door() + "/" + ProtocolName + "\n");
    EXPECT_EQ(home.DoorFiles(), (std::vector<std::string>{ProtocolName, ConfigName}));
    EXPECT_EQ(home.Read(ConfigName), beside);
    EXPECT_TRUE(home.WorkingFiles().empty());
    // The short option with its value attached; the call above used "--dir" with a separate
    // argument, and the screen below uses "--dir=".
    DetachedResult got = RunProgram(home, {"-C" + home.Door(), "--get", "colour.number", "--get", "protocol.2.upload"});
    EXPECT_TRUE(Succeeded(got));
    EXPECT_EQ(got.out, "3 cyan\nrz *U\n");
    // Without the option the program still reads the record beside it.
    EXPECT_EQ(RunProgram(home, {"--get", "colour.number"}).out, "9 light blue\n");

    PtySession screen(home.Options({"--dir=" + home.Door()}));
    ASSERT_TRUE(SetupScreenShown(screen));
    EXPECT_EQ(TextAt(screen, 32, 5, 3), "3  ");
    EXPECT_TRUE(ExitedWith(e2e::LeaveWithEsc(screen), 0));

    std::string missing = home.Door() + "/missing";
    // A directory that is not there is refused, not made, even for a --set that would create the
    // file itself.
    DetachedResult unusable = RunProgram(home, {"--dir", missing, "--set", "colour.number=4"});
    EXPECT_EQ(unusable.status.code, 66);
    EXPECT_EQ(unusable.err, "lastuser-setup: cannot use directory '" + missing + "': No such file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(ScriptedConfig, OnATerminalNothingButTheAnswerReachesIt) {
    ProgramDirectory home;
    home.Write(ConfigName, DefaultConfig());
    for (std::string term : {"xterm-256color", ""}) {
        SCOPED_TRACE("TERM=" + term);
        PtyOptions options = home.Options({"--get", "colour.bottom", "--get", "switch.use-handles"});
        options.term = term;
        PtySession pty(options);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
        // The terminal turns each \n into \r\n. The whole output is compared, so a single escape
        // sequence would fail the test.
        EXPECT_EQ(pty.Output(), "1 blue\r\noff\r\n") << "no mode change, no screen";
    }
    EXPECT_EQ(home.Files(), std::vector<std::string>{ConfigName});
}

TEST(ScriptedConfig, BadNamesAndAnUnwritableOutputFailWithTheirCodes) {
    ProgramDirectory home;
    // With both files there, no missing-file notice can mix with the messages compared below.
    home.Write(ConfigName, DefaultConfig());
    home.Write(ProtocolName, Bytes(ProtocolFileSize, 0));
    DetachedResult unknown = RunProgram(home, {"--get", "colour.nmber"});
    EXPECT_EQ(unknown.status.code, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "lastuser-setup: unknown name 'colour.nmber'; close names: colour.number\n");

    DetachedResult extra = RunProgram(home, {"--show", "qzt"});
    EXPECT_EQ(extra.status.code, 2);
    EXPECT_EQ(extra.err, "lastuser-setup: unexpected argument 'qzt' with --show, --get, --set, --reset, --set-from, --preview or --edit\n");

    // /dev/full opens normally and fails writes with ENOSPC, so the error comes up when the output
    // is written out.
    DetachedResult full = Shell(home, "\"$0\" --show >/dev/full");
    EXPECT_EQ(full.status.code, 1);
    EXPECT_EQ(full.err, "lastuser-setup: write error: No space left on device\n");

    // A reader that went away ends the answer quietly, as it ends the standard tools.
    const std::string closedPipe =
        "import os, subprocess, sys\n"
        "r, w = os.pipe()\n"
        "os.close(r)\n"
        "print(subprocess.run(sys.argv[1:], stdout=w).returncode)";
    // The read end is closed before the program starts, so its write fails without a race. Python
    // would report a death by SIGPIPE as -13; 141 is 128 + 13, so the program exited by itself
    // with that code.
    for (std::string command : {"--show", "--get colour.name"}) {
        SCOPED_TRACE(command);
        DetachedResult gone = Shell(home, "python3 -c '" + closedPipe + "' \"$0\" " + command);
        EXPECT_EQ(gone.out, "141\n");
        EXPECT_EQ(gone.err, "");
    }
    EXPECT_EQ(home.Files(), (std::vector<std::string>{ProtocolName, ConfigName})) << "a file was created";
}

// Run in the wrong directory, --show and --get say which of the files they
// print is not there, by its whole path; the answer and the status stay.
TEST(ScriptedConfig, AMissingFileIsNamedAndItsDefaultsShown) {
    // One directory serves all rows and a written record stays in it, so the rows without
    // lastuser.CFG must come before those with it.
    ProgramDirectory home;
    const std::string recordMissing =
        "lastuser-setup: " + home.File(ConfigName) + ": no such file; its defaults are shown\n";
    const std::string protocolsMissing =
        "lastuser-setup: " + home.File(ProtocolName) + ": no such file; its defaults are shown\n";
    struct Row {
        const char* what;
        bool recordThere;
        std::vector<std::string> arguments;
        std::string err;
    };
    // The notices come record first, then protocols, whatever the order of the names: the row that
    // asks for protocol.1.name before header.length expects them so.
    const std::vector<Row> rows = {
        {"--show, neither file", false, {"--show"}, recordMissing + protocolsMissing},
        {"--show --json, neither file", false, {"--show", "--json"}, recordMissing + protocolsMissing},
        {"--get of the record", false, {"--get", "colour.name"}, recordMissing},
        {"--get of a protocol", false, {"--get", "protocol.1.name"}, protocolsMissing},
        {"--get of both", false, {"--get", "protocol.1.name", "--get", "header.length"},
         recordMissing + protocolsMissing},
        {"--show, lastuser.CFG there", true, {"--show"}, protocolsMissing},
        {"--get, lastuser.CFG there", true, {"--get", "colour.name"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.recordThere) home.Write(ConfigName, DefaultConfig());
        DetachedResult result = RunProgram(home, row.arguments);
        // A missing file is no error for reading: the notice goes to standard error, and the
        // defaults still go to standard output.
        EXPECT_EQ(result.status.code, 0);
        EXPECT_EQ(result.err, row.err);
        EXPECT_FALSE(result.out.empty());
        EXPECT_EQ(home.Files().size(), row.recordThere ? 1u : 0u) << "a file was created";
    }
}

}  // namespace
