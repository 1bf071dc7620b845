// Two runs on one door directory at once: a screen left open while a script
// changes the file, two scripts whose saves meet, a run that cannot have the
// save lock. Every change a run reported as done is in the file at the end.
//
// The second writer acts at a known point: while the screen stands, or while
// the first run is held inside its lock — strace stops it with SIGSTOP right
// after its flock on the door's lock file, and the other run's own flock is
// seen failing in its strace log before the first goes on.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;
using e2e::AttributeAt;
using e2e::TextAt;

// These tests run the setup program in temporary door directories, let a second writer touch the
// same files at a chosen moment, and compare the files byte for byte along with exit codes and
// stderr. A screen is edited and left unsaved, the other writer acts, and Esc then starts the
// save. For two scripts the order is fixed: HeldRun must report Holds before the WaitingRun
// starts, and that one must report Waits before Go. LockedByAnotherRun instead takes the lock in
// the test process itself.
const std::string ChangedBy = " was changed by another program meanwhile: ";

// Texts are stored with their length in front: "Xmodem" at offset 0 writes 6 there and the letters
// at 1 to 6. Bytes behind the text stay as they were, and the text must fit both the file and the
// one length byte.
void Put(Bytes& file, std::size_t offset, std::string_view text) {
    file[offset] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// Entries count from 1 and take 163 bytes each, so entry 2 starts at 163 and entry 3 at 326.
std::size_t EntryAt(int n) { return static_cast<std::size_t>(n - 1) * 163; }
// Offsets of the two further texts within an entry; the name is at 0. The upload text of entry 3
// is thus at 326 + 102 = 428.
constexpr std::size_t Download = 41, Upload = 102;

// The resolved path is needed because strace filters by it and the program's messages are compared
// with it; a symbolic link in the temporary path would make either differ.
std::string DoorDirectory(const ProgramDirectory& home) {
    return std::filesystem::canonical(std::filesystem::path(home.Program()).parent_path()).string();
}

const std::string LockFile = "/.lastuser-setup.lock";

// Runs to its end before it returns, so the change is in the file when the caller goes on. Each
// assignment gets its own --set.
e2e::DetachedResult Set(const ProgramDirectory& home, std::vector<std::string> assignments) {
    std::vector<std::string> arguments;
    for (std::string& assignment : assignments) arguments.insert(arguments.end(), {"--set", std::move(assignment)});
    return e2e::RunWithoutTerminal(home.Program(), arguments);
}

// Builds the options for a --set run that goes on in the background under the wrapper, unlike Set.
// The caller starts it by making a PtySession from them.
PtyOptions SetOptions(const ProgramDirectory& home, const std::vector<std::string>& assignments,
                      std::vector<std::string> wrapper) {
    std::vector<std::string> arguments;
    for (const std::string& assignment : assignments) arguments.insert(arguments.end(), {"--set", assignment});
    PtyOptions options = Under(home, std::move(wrapper), arguments);
    options.captureStderr = true;
    // A sanitizer build's leak check at the end cannot work under strace's ptrace.
    options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    return options;
}

// The program `program` running as a child of `parent` (its strace), 0 when
// none: strace forks children of its own as it starts, to test ptrace, and its
// tracee stops itself once before its exec.
int ProgramChildOf(int parent, const std::string& program) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("PPid:")) {
                std::error_code error;
                if (std::stoi(line.substr(5)) == parent &&
                    std::filesystem::read_symlink(entry.path() / "exe", error) == std::filesystem::path(program))
                    return std::stoi(entry.path().filename().string());
                break;
            }
    }
    return 0;
}

// Another process holds the flock of `path`.
bool LockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);  // a lock this test took goes with the descriptor
    return held;
}

// A --set run stopped inside its save lock until Go.
class HeldRun {
public:
    HeldRun(const ProgramDirectory& home, const std::vector<std::string>& assignments)
        : pty(SetOptions(home, assignments,
                         {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-P", DoorDirectory(home) + LockFile, "-e", "trace=flock",
                          "-e", "inject=flock:signal=SIGSTOP"})),
          binary(std::filesystem::canonical(home.Program()).string()),
          lock(DoorDirectory(home) + LockFile) {}
    ~HeldRun() {
        if (program > 0 && e2e::ProcessState(program) != '?') ::kill(program, SIGKILL);
    }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    ::testing::AssertionResult Holds() {
        if (!pty.WaitUntil([&] { return (program = ProgramChildOf(pty.Pid(), binary)) > 0; }))
            return ::testing::AssertionFailure() << "the program did not start under strace";
        if (!pty.WaitUntil([&] {
                const char state = e2e::ProcessState(program);
                return (state == 't' || state == 'T') && LockHeld(lock);
            }))
            return ::testing::AssertionFailure() << "the program did not stop in its lock; state " << e2e::ProcessState(program);
        return ::testing::AssertionSuccess();
    }
    void Go() const { ::kill(program, SIGCONT); }

    PtySession pty;

private:
    std::string binary;
    std::string lock;
    int program = 0;
};

// A --set run whose flock calls strace logs, to see it wait.
class WaitingRun {
public:
    // Starts the run at once, so the lock must already be held by another. The log lies in the
    // home's root and not in the door directory, whose files the tests compare.
    WaitingRun(const ProgramDirectory& home, const std::vector<std::string>& assignments)
        : log(home.Root() + "/flock.log"),
          pty(SetOptions(home, assignments, {"/usr/bin/strace", "-qq", "-o", log, "-e", "trace=flock"})) {}

    // Its flock on the directory failed at least once: it waits for the lock.
    ::testing::AssertionResult Waits() {
        auto failed = [&] {
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return text.find("EAGAIN") != std::string::npos;
        };
        if (pty.WaitUntil(failed)) return ::testing::AssertionSuccess();
        std::ifstream in(log);
        return ::testing::AssertionFailure() << "no failed flock in " << log << ":\n" << in.rdbuf();
    }

    // Declared before the session because members are built in this order and the session's
    // options need the path.
    std::string log;
    PtySession pty;
};

// The door's lock file locked as another run holds it.
class LockedByAnotherRun {
public:
    explicit LockedByAnotherRun(const ProgramDirectory& home)
        : fd(::open((DoorDirectory(home) + LockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660)) {
        locked = fd >= 0 && ::fchmod(fd, 0660) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~LockedByAnotherRun() { Release(); }
    LockedByAnotherRun(const LockedByAnotherRun&) = delete;
    LockedByAnotherRun& operator=(const LockedByAnotherRun&) = delete;

    void Release() {
        if (fd >= 0) ::close(fd);
        // Closing the descriptor drops the lock, and -1 makes a second call do nothing, such as
        // the one from the destructor after an early Release.
        fd = -1;
    }
    bool locked = false;

private:
    int fd;
};

// --- The screen left open while another program saves ---

// The file the screens start from, and what they are shown to have read.
Bytes StartRecord() {
    Bytes record = DefaultConfig();
    // Both values differ from the defaults. The case of the removed file depends on it: with the
    // file gone the defaults count as its content, so colour.place must be seen as changed.
    record[1] = 3, record[2] = 5;  // colour.name, colour.place
    return record;
}

// On the setup screen: the header length 1 to 2, the caller's name 3 to 4,
// the place 5 to 6 and back to 5 (no change).
::testing::AssertionResult EditOnTheSetupScreen(PtySession& pty) {
    if (auto shown = SetupScreenShown(pty); !shown) return shown;
    auto value = [&](int row, std::string text) {
        // Padded to three characters so that "2" matches a field holding just that and not one
        // holding 25. The cursor's row is checked too, since it tells which field the next key
        // will change.
        text.resize(3, ' ');
        return pty.WaitUntil([&] { return TextAt(pty, 32, row, 3) == text && pty.CursorY() == row; });
    };
    pty.Send(Up);
    if (!value(4, "2")) return ::testing::AssertionFailure() << "header length:\n" << pty.ScreenText();
    // Two Enters pass from row 4 over the field in row 5 to the name colour in row 6.
    pty.Send("\r\r");
    pty.Send(Up);
    if (!value(6, "4")) return ::testing::AssertionFailure() << "colour name:\n" << pty.ScreenText();
    pty.Send("\r");
    pty.Send(Up);
    if (!value(7, "6")) return ::testing::AssertionFailure() << "colour place up:\n" << pty.ScreenText();
    // The value returns to the one that was read. The save must compare values and not count key
    // presses, so this field has to pass as unchanged.
    pty.Send(Down);
    if (!value(7, "5")) return ::testing::AssertionFailure() << "colour place down:\n" << pty.ScreenText();
    return ::testing::AssertionSuccess();
}

// The protocol list: entry 1's name typed, the form left with Esc.
::testing::AssertionResult EditOnTheProtocolList(PtySession& pty) {
    if (auto shown = ProtocolListStands(pty); !shown) return shown;
    pty.Send(Enter);
    if (!pty.WaitForText(8, "Current protocol (nr 1)")) return ::testing::AssertionFailure() << pty.ScreenText();
    pty.Send("Xmodem");
    if (!pty.WaitUntil([&] { return TextAt(pty, 25, 9, 6) == "Xmodem"; }))
        return ::testing::AssertionFailure() << pty.ScreenText();
    // This Esc closes the form and returns to the list. Nothing is saved yet; the Esc the test
    // sends afterwards leaves the program.
    pty.Send(Esc);
    if (!pty.WaitForText(4, " 1  Xmodem")) return ::testing::AssertionFailure() << pty.ScreenText();
    return ::testing::AssertionSuccess();
}

Bytes StartProtocols() {
    // Entry 1 stays empty for the screen to fill in, while entries 2 and 3 hold texts that the
    // other writer can change or lose.
    Bytes table(ProtocolFileSize, 0);
    Put(table, EntryAt(2), "Kermit");
    Put(table, EntryAt(3) + Upload, "rz");
    return table;
}

using Shown = std::function<::testing::AssertionResult(PtySession&)>;

struct OpenScreenCase {
    const char* name;
    bool protocols;  // the protocol list (qzt), else the setup screen
    std::function<void(const ProgramDirectory&)> meanwhile;
    // What the standing screen shows of it, before Esc (none: nothing, and Esc at once).
    Shown shown;
    std::function<void(Bytes&)> saved;  // from the start file
    std::string notice;  // after the file's path; empty: no notice
    bool created = false;  // the save made the file anew
};

::testing::AssertionResult Failed(const PtySession& pty, const std::string& what) {
    return ::testing::AssertionFailure() << what << ":\n" << pty.ScreenText();
}

// A protocol list row as it stands, waited for.
Shown ListRow(int n, std::string text) {
    return [n, text](PtySession& pty) {
        if (pty.WaitForText(n + 3, text)) return ::testing::AssertionSuccess();
        return Failed(pty, "list row " + std::to_string(n));
    };
}

const std::vector<OpenScreenCase> OpenScreenCases = {
    {"a script sets fields, one of them the screen's own", false,
     [](const ProgramDirectory& home) {
         // The name colour was 3, the script sets 9 and the screen 4: the screen wins and the
         // notice calls it overridden. The place went from 5 to 6 and back on the screen, so the
         // script's 14 is kept.
         EXPECT_EQ(Set(home, {"colour.name=9", "switch.use-handles=on", "colour.place=14"}).status.code, 0);
     },
     [](PtySession& pty) {
         if (!pty.WaitUntil([&] { return TextAt(pty, 63, 6, 4) == "YEAH"; })) return Failed(pty, "use handles");
         // The sysop's colour.name stays; colour.place, under the cursor, waits for it to leave.
         if (TextAt(pty, 32, 6, 3) != "4  " || AttributeAt(pty, 8, 21) != 0x04) return Failed(pty, "colour name");
         if (TextAt(pty, 32, 7, 3) != "5  " || AttributeAt(pty, 28, 21) != 0x05) return Failed(pty, "place held");
         pty.Send(Enter);
         if (!pty.WaitUntil([&] { return TextAt(pty, 32, 7, 3) == "14 " && AttributeAt(pty, 28, 21) == 0x0E; }))
             return Failed(pty, "place left");
         return ::testing::AssertionSuccess();
     },
     [](Bytes& file) { file[10] = 2, file[1] = 4, file[2] = 14, file[22] = 1; },
     ChangedBy + "overridden colour.name"},
    {"another program writes the bytes the screen does not show", false,
     [](const ProgramDirectory& home) {
         Bytes file = StartRecord();
         // The screen has no field for these two bytes. Writing back the record as it was read at
         // the start would lose them.
         file[15] = 0x5A, file[23] = 40;
         home.Write(ConfigName, file);
     },
     [](PtySession& pty) {
         if (pty.WaitUntil([&] { return TextAt(pty, 63, 9, 3) == "40 "; })) return ::testing::AssertionSuccess();
         return Failed(pty, "prompt column");
     },
     [](Bytes& file) { file[10] = 2, file[1] = 4, file[15] = 0x5A, file[23] = 40; },
     ""},
    {"another program removes the file", false,
     [](const ProgramDirectory& home) { std::filesystem::remove(home.File(ConfigName)); },
     {},
     [](Bytes& file) { file = DefaultConfig(), file[10] = 2, file[1] = 4; },
     ChangedBy + "kept colour.place; overridden colour.name", true},
    {"a script sets protocol texts", true,
     [](const ProgramDirectory& home) {
         // The script's changes are in other texts than the name typed on the screen, so nothing
         // is overridden and both sides survive in the same file.
         EXPECT_EQ(Set(home, {"protocol.2.name=Zmodem", "protocol.1.download=dsz"}).status.code, 0);
     },
     ListRow(2, " 2  Zmodem"),
     [](Bytes& file) { Put(file, 0, "Xmodem"), Put(file, Download, "dsz"), Put(file, EntryAt(2), "Zmodem"); },
     ""},
    {"another program writes the eleventh record and behind a text, with a name", true,
     [](const ProgramDirectory& home) {
         Bytes file = StartProtocols();
         file[EntryAt(3) + Upload + 10] = 0x77, file[EntryAt(11) + 5] = 0x66;
         Put(file, EntryAt(4), "Ymodem");
         home.Write(ProtocolName, file);
     },
     ListRow(4, " 4  Ymodem"),
     [](Bytes& file) {
         Put(file, 0, "Xmodem"), file[EntryAt(3) + Upload + 10] = 0x77, file[EntryAt(11) + 5] = 0x66;
         Put(file, EntryAt(4), "Ymodem");
     },
     ""},
    {"another program cuts the file short", true,
     [](const ProgramDirectory& home) { home.Write(ProtocolName, Bytes(100, 0)); },
     {},
     [](Bytes& file) { file = Bytes(ProtocolFileSize, 0), Put(file, 0, "Xmodem"); },
     ChangedBy + "kept protocol.2.name, protocol.3.upload"},
};

TEST(TwoWriters, AScreenLeftOpenKeepsWhatAnotherProgramSavedMeanwhile) {
    struct Run {
        const OpenScreenCase* test = nullptr;
        std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
        std::unique_ptr<PtySession> pty;
    };
    std::vector<Run> runs;
    for (const OpenScreenCase& test : OpenScreenCases) {
        Run run;
        run.test = &test;
        run.home->Write(test.protocols ? ProtocolName : ConfigName, test.protocols ? StartProtocols() : StartRecord());
        PtyOptions options = run.home->Options(test.protocols ? std::vector<std::string>{"qzt"} : std::vector<std::string>{});
        options.captureStderr = true;
        run.pty = std::make_unique<PtySession>(options);
        runs.push_back(std::move(run));
    }
    for (Run& run : runs) {
        SCOPED_TRACE(run.test->name);
        ASSERT_TRUE(run.test->protocols ? EditOnTheProtocolList(*run.pty) : EditOnTheSetupScreen(*run.pty));
        run.test->meanwhile(*run.home);
        if (run.test->shown) {
            EXPECT_TRUE(run.test->shown(*run.pty));
        }
        run.pty->Send(Esc);
    }
    for (Run& run : runs) {
        const OpenScreenCase& test = *run.test;
        SCOPED_TRACE(test.name);
        EXPECT_TRUE(ExitedWith(run.pty->WaitForExit(), 0));
        EXPECT_TRUE(TerminalRestored(*run.pty));
        const std::string& name = test.protocols ? ProtocolName : ConfigName;
        Bytes want = test.protocols ? StartProtocols() : StartRecord();
        test.saved(want);
        EXPECT_EQ(run.home->Read(name), want);
        std::string created = test.created ? "lastuser-setup: created " + run.home->File(name) + "\n" : "";
        std::string notice = test.notice.empty() ? "" : "lastuser-setup: " + run.home->File(name) + test.notice + "\n";
        EXPECT_EQ(run.pty->Stderr(), notice + created);
        EXPECT_EQ(run.home->Files(), std::vector<std::string>{name}) << "the other file untouched";
    }
}

// Nothing else saved meanwhile: nothing to say, and Up then Down is no change.
// A screen's run on `start` as the file `name`, its stderr kept.
PtyOptions ScreenOn(const ProgramDirectory& home, const std::string& name, const Bytes& start,
                    std::vector<std::string> arguments = {}) {
    home.Write(name, start);
    PtyOptions options = home.Options(std::move(arguments));
    options.captureStderr = true;
    return options;
}

// The form stands open on entry 1 while a script saves: the form's other
// field and the list behind it take the file's texts; the name the sysop
// typed stays, under the cursor and after.
TEST(TwoWriters, TheProtocolFormAndTheListBehindItShowAnotherSave) {
    ProgramDirectory home;
    PtySession pty(ScreenOn(home, ProtocolName, StartProtocols(), {"qzt"}));
    ASSERT_TRUE(ProtocolListStands(pty));
    pty.Send(Enter);
    ASSERT_TRUE(pty.WaitForText(8, "Current protocol (nr 1)"));
    pty.Send("Xm");
    ASSERT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 25, 9, 3) == "Xm "; })) << pty.ScreenText();
    EXPECT_EQ(Set(home, {"protocol.1.name=Ymodem", "protocol.1.upload=rz-new", "protocol.2.name=Zmodem"}).status.code, 0);
    ASSERT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 25, 11, 7) == "rz-new "; })) << pty.ScreenText();
    EXPECT_EQ(TextAt(pty, 25, 9, 7), "Xm     ");
    pty.Send(Enter);
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorY() == 10; })) << pty.ScreenText();
    EXPECT_EQ(TextAt(pty, 25, 9, 7), "Xm     ") << "the sysop's name stays when left";
    pty.Send(Esc);
    ASSERT_TRUE(pty.WaitForText(4, " 1  Xm"));
    EXPECT_TRUE(pty.WaitForText(5, " 2  Zmodem")) << "the list behind the form";
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    Bytes want = StartProtocols();
    Put(want, 0, "Xm"), Put(want, Upload, "rz-new"), Put(want, EntryAt(2), "Zmodem");
    EXPECT_EQ(home.Read(ProtocolName), want);
    EXPECT_EQ(pty.Stderr(), "lastuser-setup: " + home.File(ProtocolName) + ChangedBy + "overridden protocol.1.name\n");
}

// Another program that saves under the lock (the README's flock recipe) is
// read once it lets go, with no event after it.
TEST(TwoWriters, ASaveUnderAnotherRunsLockShowsOnceTheLockIsFree) {
    ProgramDirectory home;
    PtySession pty(ScreenOn(home, ConfigName, StartRecord()));
    ASSERT_TRUE(SetupScreenShown(pty));
    LockedByAnotherRun lock(home);
    ASSERT_TRUE(lock.locked);
    Bytes file = StartRecord();
    file[1] = 7;
    home.Write(ConfigName, file);
    pty.Send(Up);
    ASSERT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 32, 4, 3) == "2  "; })) << pty.ScreenText();
    EXPECT_EQ(TextAt(pty, 32, 6, 3), "3  ") << "read while another run held the lock";
    lock.Release();
    EXPECT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 32, 6, 3) == "7  " && AttributeAt(pty, 8, 21) == 0x07; }))
        << pty.ScreenText();
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    file[10] = 2;
    EXPECT_EQ(home.Read(ConfigName), file);
    EXPECT_EQ(pty.Stderr(), "");
}

TEST(TwoWriters, AScreenAloneSavesAsBeforeAndSaysNothing) {
    ProgramDirectory home;
    PtySession pty(ScreenOn(home, ConfigName, StartRecord()));
    ASSERT_TRUE(EditOnTheSetupScreen(pty));
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    Bytes want = StartRecord();
    want[10] = 2, want[1] = 4;
    EXPECT_EQ(home.Read(ConfigName), want);
    EXPECT_EQ(pty.Stderr(), "");
}

// --- Two scripts whose saves meet ---

struct MeetingCase {
    const char* name;
    std::vector<std::string> first;   // held inside its lock
    // Started while the first holds the lock, so where both set the same field this run's value
    // stands at the end.
    std::vector<std::string> second;  // waits for it, then saves
    Bytes record;                     // lastuser.CFG at the end (empty: never made)
    std::vector<std::pair<std::size_t, std::string>> texts;  // FLGPROT.CFG's texts at the end (none: never made)
};

// Starts from the defaults because the homes of these cases begin without files: {{1, 5}, {2, 7}}
// is the default record with 5 at offset 1 and 7 at offset 2.
Bytes RecordWith(std::initializer_list<std::pair<std::size_t, std::uint8_t>> fields) {
    Bytes record = DefaultConfig();
    for (auto [offset, value] : fields) record[offset] = value;
    return record;
}

TEST(TwoWriters, TwoScriptsAtOnceKeepBothChanges) {
    if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    // The meetings below point into this list, so it is declared before them and must not change
    // while they exist.
    const std::vector<MeetingCase> cases = {
        {"two colours", {"colour.name=5"}, {"colour.place=7"}, RecordWith({{1, 5}, {2, 7}}), {}},
        {"one colour twice: the later save wins", {"colour.name=5"}, {"colour.name=6", "switch.use-handles=on"},
         RecordWith({{1, 6}, {22, 1}}), {}},
        {"two texts of one protocol", {"protocol.1.name=Zmodem"}, {"protocol.1.download=dsz port 1"}, {},
         {{0, "Zmodem"}, {Download, "dsz port 1"}}},
        {"both files", {"colour.name=5", "protocol.2.upload=rz"}, {"protocol.2.name=Kermit", "colour.number=3"},
         RecordWith({{0, 3}, {1, 5}}), {{EntryAt(2), "Kermit"}, {EntryAt(2) + Upload, "rz"}}},
    };
    struct Meeting {
        const MeetingCase* test = nullptr;
        std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
        std::unique_ptr<HeldRun> first;
        std::unique_ptr<WaitingRun> second;
    };
    std::vector<Meeting> meetings;
    for (const MeetingCase& test : cases) {
        Meeting meeting;
        meeting.test = &test;
        meeting.first = std::make_unique<HeldRun>(*meeting.home, test.first);
        meetings.push_back(std::move(meeting));
    }
    for (Meeting& meeting : meetings) {
        SCOPED_TRACE(meeting.test->name);
        // The second run starts after this succeeds; otherwise it could take the lock first and
        // the roles would be swapped.
        ASSERT_TRUE(meeting.first->Holds());
        meeting.second = std::make_unique<WaitingRun>(*meeting.home, meeting.test->second);
    }
    for (Meeting& meeting : meetings) {
        SCOPED_TRACE(meeting.test->name);
        // Go comes after the second run has been seen failing to get the lock. Letting the first
        // go earlier could have the two saves follow each other without meeting.
        ASSERT_TRUE(meeting.second->Waits());
        meeting.first->Go();
    }
    for (Meeting& meeting : meetings) {
        const MeetingCase& test = *meeting.test;
        SCOPED_TRACE(test.name);
        EXPECT_TRUE(ExitedWith(meeting.first->pty.WaitForExit(), 0));
        EXPECT_TRUE(ExitedWith(meeting.second->pty.WaitForExit(), 0));
        std::string created;  // the first run makes the files, which were not there
        if (!test.record.empty()) created += "lastuser-setup: created " + meeting.home->File(ConfigName) + "\n";
        if (!test.texts.empty()) created += "lastuser-setup: created " + meeting.home->File(ProtocolName) + "\n";
        EXPECT_EQ(meeting.first->pty.Stderr(), created);
        EXPECT_EQ(meeting.second->pty.Stderr(), "") << "it read the file inside the lock: nothing changed under it";
        if (test.record.empty())
            EXPECT_FALSE(meeting.home->Read(ConfigName));
        else
            EXPECT_EQ(meeting.home->Read(ConfigName), test.record);
        if (test.texts.empty()) {
            EXPECT_FALSE(meeting.home->Read(ProtocolName));
            continue;
        }
        // The file has its full size even with one text in it; whatever no run set must be zero.
        Bytes table(ProtocolFileSize, 0);
        for (const auto& [offset, text] : test.texts) Put(table, offset, text);
        EXPECT_EQ(meeting.home->Read(ProtocolName), table);
    }
}

// --- A lock held too long ---

const std::string WaitNotice = "\u25a0 Waiting for another run's save to end (F10 leaves without saving)";

// A script gives up after its wait (the program's 5 seconds are 1 in the
// tests' build); the screen meanwhile waits, says so below the closing
// screen's text, and saves once the lock is free.
TEST(TwoWriters, ALockHeldLongerThanTheWaitStopsAScriptWith75AndAScreenWaitsForIt) {
    ProgramDirectory script(SHORT_LOCK_WAIT_PATH), screen;
    screen.Write(ConfigName, StartRecord());
    LockedByAnotherRun scriptLock(script), screenLock(screen);
    ASSERT_TRUE(scriptLock.locked && screenLock.locked);

    PtyOptions options = screen.Options();
    options.captureStderr = true;
    PtySession pty(options);
    ASSERT_TRUE(EditOnTheSetupScreen(pty));
    pty.Send(Esc);
    ASSERT_TRUE(pty.WaitForText(1, "Thanx for using"));
    EXPECT_TRUE(pty.WaitForText(7, WaitNotice)) << pty.ScreenText();

    Clock::time_point started = Clock::now();
    e2e::DetachedResult set = e2e::RunWithoutTerminal(script.Program(), {"--set", "colour.name=4"}, {}, 15s);
    EXPECT_GE(Clock::now() - started, 1s) << "it waited for the lock";
    EXPECT_TRUE(set.status.exited);
    EXPECT_EQ(set.status.code, 75);
    EXPECT_EQ(set.err, "lastuser-setup: " + DoorDirectory(script) +
                           " is locked by another run; gave up after 1 second, nothing written\n");
    EXPECT_TRUE(script.Files().empty()) << "nothing written, not even a new file";

    const char state = e2e::ProcessState(pty.Pid());
    EXPECT_TRUE(state != 'Z' && state != '?') << "the screen still waits, past the script's wait";
    EXPECT_TRUE(pty.ShowsText(WaitNotice)) << pty.ScreenText();
    EXPECT_EQ(screen.Read(ConfigName), StartRecord());
    screenLock.Release();
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    EXPECT_TRUE(TerminalRestored(pty));
    Bytes want = StartRecord();
    want[10] = 2, want[1] = 4;
    EXPECT_EQ(screen.Read(ConfigName), want);
    EXPECT_EQ(pty.Stderr(), "");
}

// The quit keys still leave a screen that waits, and print what it would have
// saved as a command that saves it.
TEST(TwoWriters, AScreenWaitingForTheLockLeavesWithTheQuitKeyAndPrintsItsChanges) {
    struct Case {
        const char* name;
        bool protocols;
        std::string key;
        int row;
        std::vector<std::string> sets;
    };
    const Case cases[] = {
        {"the setup screen, F10", false, "\x1b[21~", 7,
         {"  --set header.length=2 \\", "  --set 'colour.name=4 red'"}},
        {"the protocol list, Ctrl-\\", true, "\x1c", 17, {"  --set protocol.1.name=Xmodem"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ProgramDirectory home;
        home.Write(test.protocols ? ProtocolName : ConfigName, test.protocols ? StartProtocols() : StartRecord());
        LockedByAnotherRun lock(home);
        ASSERT_TRUE(lock.locked);
        std::vector<Entry> before = Entries(home);
        PtyOptions options = home.Options(test.protocols ? std::vector<std::string>{"qzt"} : std::vector<std::string>{});
        options.captureStderr = true;
        PtySession pty(options);
        ASSERT_TRUE(test.protocols ? EditOnTheProtocolList(pty) : EditOnTheSetupScreen(pty));
        pty.Send(Esc);
        ASSERT_TRUE(pty.WaitForText(test.row, WaitNotice)) << pty.ScreenText();
        pty.Send(test.key);
        EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 80));
        EXPECT_TRUE(TerminalRestored(pty));
        std::string err = "lastuser-setup: left with the quit key (F10 or Ctrl-\\): nothing was saved\n"
                          "lastuser-setup: this run's changes, to be made once the other run's save is done:\n"
                          "lastuser-setup -C " + DoorDirectory(home) + " \\\n";
        for (const std::string& line : test.sets) err += line + "\n";
        EXPECT_EQ(pty.Stderr(), err);
        EXPECT_EQ(Entries(home), before) << "nothing written";
    }
}

// The lock file needs only a directory the run may write: one it may not read
// takes it. Where no lock can be had at all (the filesystem refuses it here),
// nothing is saved and the cause is named, unless LASTUSER_NO_LOCK=1 asks for
// a save without it.
TEST(TwoWriters, WhereTheLockCannotBeHadNothingIsSavedUnlessTheVariableAsks) {
    ProgramDirectory home;
    const std::string door = DoorDirectory(home);
    Bytes record = DefaultConfig();
    record[1] = 4;
    if (::geteuid() == 0) {
        std::vector<std::string> wrapper = AsUser(home, BbsUser, BbsGroup);
        ::chmod(home.Door().c_str(), 0733);
        std::vector<std::string> arguments(wrapper.begin() + 1, wrapper.end());
        arguments.insert(arguments.end(), {home.Program(), "-C", home.Door(), "--set", "colour.name=4"});
        e2e::DetachedResult set = e2e::RunWithoutTerminal(wrapper.front(), arguments);
        const std::string writeOnly = std::filesystem::canonical(home.Door()).string();
        EXPECT_EQ(set.status.code, 0) << set.err;
        EXPECT_EQ(set.err, "lastuser-setup: created " + writeOnly + "/" + ConfigName + "\n");
        EXPECT_EQ(e2e::ReadFile(writeOnly + "/" + ConfigName), record);
        struct stat lock {};
        EXPECT_EQ(::lstat((writeOnly + LockFile).c_str(), &lock), 0);
        EXPECT_EQ(lock.st_uid, BbsUser);
        EXPECT_EQ(lock.st_mode & 07777, 0660u);
    }
    if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here (ptrace is not permitted)";
    const std::vector<std::string> noLocks = {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "trace=flock",
                                              "-e", "inject=flock:error=ENOLCK"};
    std::vector<std::string> arguments(noLocks.begin() + 1, noLocks.end());
    arguments.insert(arguments.end(), {home.Program(), "--set", "colour.name=4"});
    // A sanitizer build's leak check at the end cannot work under strace's ptrace.
    const std::string noLeakCheck = "ASAN_OPTIONS=detect_leaks=0";
    e2e::DetachedResult refused = e2e::RunWithoutTerminal(noLocks.front(), arguments, {noLeakCheck});
    EXPECT_EQ(refused.status.code, 73);
    EXPECT_EQ(refused.err, "lastuser-setup: cannot lock " + door +
                               ": .lastuser-setup.lock: No locks available; nothing written (LASTUSER_NO_LOCK=1 saves "
                               "without the lock)\n");
    EXPECT_TRUE(home.Files().empty()) << "nothing written";

    e2e::DetachedResult unlocked =
        e2e::RunWithoutTerminal(noLocks.front(), arguments, {"LASTUSER_NO_LOCK=1", noLeakCheck});
    EXPECT_EQ(unlocked.status.code, 0);
    EXPECT_EQ(unlocked.err, "lastuser-setup: cannot lock " + door +
                                " (.lastuser-setup.lock: No locks available): saved without the lock between runs "
                                "(LASTUSER_NO_LOCK=1)\n"
                                "lastuser-setup: created " + home.File(ConfigName) + "\n");
    EXPECT_EQ(home.Read(ConfigName), record);
}

}  // namespace
