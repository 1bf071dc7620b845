// The door's files in the letter case DOS gave them: each is the entry of the
// directory whose name matches in any ASCII case, read and saved under its own
// name; the exact spelling wins among several, and several without it stop.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::faults;

// A record the screens show as it is: header length 4, colour.name 12.
Bytes StoredRecord() {
    // Both values differ from the defaults, so a screen or save that missed the file would show.
    // Byte 1 holds colour.name and byte 10 the header length; the rows below change the same two
    // offsets through With.
    Bytes record = DefaultConfig();
    record[1] = 12;
    record[10] = 4;
    return record;
}

// FLGPROT.CFG with "Zmodem" as the first protocol's name.
Bytes StoredProtocols() {
    Bytes table(ProtocolFileSize, 0);
    const std::string name = "Zmodem";
    // A name is stored as its length and then its characters: 6 in byte 0, Zmodem in bytes 1 to 6,
    // and zeros in the rest of the table.
    table[0] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), table.begin() + 1);
    return table;
}

ino_t InodeOf(const std::string& path) {
    // lstat looks at the entry itself, so a link put in the file's place would count as a
    // different inode. The zeroed struct makes a failed call return 0 after the failure is
    // recorded.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// Takes its own copy of the bytes, so the record shared by the rows stays as it is. The offset is
// not checked and must lie inside the bytes.
Bytes With(Bytes bytes, std::size_t offset, std::uint8_t value) {
    bytes[offset] = value;
    return bytes;
}

// A code of -1 stands for a run that did not exit by itself or gave no status in time; no row
// expects it, so such a run fails its comparison.
struct Ending {
    int code = -1;
    std::string err;
};

Ending Scripted(const ProgramDirectory& home, const std::vector<std::string>& arguments) {
    e2e::DetachedResult result = e2e::RunWithoutTerminal(home.Program(), arguments);
    return {result.status.exited ? result.status.code : -1, result.err};
}

// A screen that is to stand: `act` runs on it, then Esc leaves it.
Ending OnScreen(const ProgramDirectory& home, std::vector<std::string> arguments,
                const std::function<void(const ProgramDirectory&, PtySession&)>& act,
                std::vector<std::string> environment = {}) {
    PtyOptions options = home.Options(std::move(arguments));
    options.captureStderr = true;
    options.environment.insert(options.environment.end(), environment.begin(), environment.end());
    PtySession pty(options);
    // An ASSERT that fails inside act returns from act alone: the failure is recorded, and the
    // screen is still left with Esc below and its ending collected.
    act(home, pty);
    std::optional<e2e::ExitStatus> status = e2e::LeaveWithEsc(pty);
    return {status && status->exited ? status->code : -1, pty.Stderr()};
}

// A screen that is to stop before its first frame.
Ending StoppedAtStart(const ProgramDirectory& home, std::vector<std::string> arguments) {
    PtyOptions options = home.Options(std::move(arguments));
    options.captureStderr = true;
    PtySession pty(options);
    std::optional<e2e::ExitStatus> status = pty.WaitForExit();
    // The two titles belong to the setup screen and the protocol list, so one check serves
    // whichever screen the arguments ask for.
    for (const char* title : {"Press ESC", "Protocol-listing"})
        EXPECT_EQ(pty.Output().find(title), std::string::npos) << "a screen was shown";
    return {status && status->exited ? status->code : -1, pty.Stderr()};
}

// The setup screen shows the header length read (4); Up raises it to 5.
void RaiseHeaderLength(const ProgramDirectory&, PtySession& pty) {
    // Waiting for 4 before the key proves that the value came from the file. Waiting for 5 after
    // it makes sure the change has been taken in before OnScreen sends Esc. The space after the
    // digit keeps a longer number such as 40 from matching.
    ASSERT_TRUE(SetupScreenShown(pty));
    ASSERT_TRUE(pty.WaitForText(4, "Length Headeransi       :4 ")) << "not the file's value";
    pty.Send(Up);
    ASSERT_TRUE(pty.WaitForText(4, "Length Headeransi       :5 "));
}

TEST(LetterCase, EachDoorFileIsTheEntryWhoseNameMatchesInAnyCase) {
    // An empty `after` means that the run must leave each file as it was. A name in `after` that
    // is not in `files` is one that appears during the run, as Lastuser.Cfg does.
    struct Row {
        const char* name;
        std::map<std::string, Bytes> files;  // the directory before the run
        std::function<Ending(const ProgramDirectory&)> run;
        std::map<std::string, Bytes> after;  // what the run saves; every other file stays as it was
        int code;
        std::string err;  // "{dir}" for the program's directory
    };
    // Declared ahead of the rows because one row's lambda holds a reference to this record and
    // runs only when the loop below reaches it.
    const Bytes record = StoredRecord();
    const Bytes protocols = StoredProtocols();
    const std::vector<Row> rows = {
        {"LASTUSER.CFG alone, --set",
         {{"LASTUSER.CFG", record}},
         [](const ProgramDirectory& home) { return Scripted(home, {"--set", "colour.name=2"}); },
         {{"LASTUSER.CFG", With(record, 1, 2)}},
         0,
         ""},
        {"LASTUSER.CFG alone, the setup screen",
         {{"LASTUSER.CFG", record}},
         [](const ProgramDirectory& home) { return OnScreen(home, {}, RaiseHeaderLength); },
         {{"LASTUSER.CFG", With(record, 10, 5)}},
         0,
         ""},
        {"flgprot.cfg alone, the protocol list",
         {{"flgprot.cfg", protocols}},
         [](const ProgramDirectory& home) {
             // Nothing is changed here before Esc, so the empty `after` also demands that leaving
             // the list does not replace flgprot.cfg.
             return OnScreen(home, {"qzt"}, [](const ProgramDirectory&, PtySession& pty) {
                 ASSERT_TRUE(ProtocolListStands(pty));
                 ASSERT_TRUE(pty.WaitForText(4, "1  Zmodem")) << "not the file's name";
             });
         },
         {},
         0,
         ""},
        {"Lastuser.Cfg made by another program while the setup screen stood",
         {},
         [&record](const ProgramDirectory& home) {
             // The directory starts empty, so the screen stands on the defaults and Up takes the
             // header length from 1 to 2.
             return OnScreen(home, {}, [&record](const ProgramDirectory& home, PtySession& pty) {
                 ASSERT_TRUE(SetupScreenShown(pty));
                 pty.Send(Up);
                 ASSERT_TRUE(pty.WaitForText(4, "Length Headeransi       :2 "));
                 // Written only once the 2 is on the screen, so that the sysop's change comes
                 // first. The file brings header length 4 and colour.name 12, which is the
                 // attribute 0x0C waited for next.
                 home.Write("Lastuser.Cfg", record);
                 // The screen shows the file's colour.name at once; the header length is the sysop's.
                 ASSERT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 32, 6, 3) == "12 " && AttributeAt(pty, 8, 21) == 0x0C; }))
                     << pty.ScreenText();
                 // The file's 4 must not displace the sysop's 2. The save then joins both: the
                 // record with 12 still in byte 1 and 2 in byte 10, and the report names
                 // header.length as overridden.
                 EXPECT_EQ(TextAt(pty, 32, 4, 3), "2  ");
             });
         },
         {{"Lastuser.Cfg", With(record, 10, 2)}},
         0,
         "lastuser-setup: {dir}/Lastuser.Cfg was changed by another program meanwhile: overridden header.length\n"},
        {"lastuser.CFG beside LASTUSER.CFG, the setup screen",
         {{"lastuser.CFG", record}, {"LASTUSER.CFG", DefaultConfig()}},
         [](const ProgramDirectory& home) { return OnScreen(home, {}, RaiseHeaderLength); },
         {{"lastuser.CFG", With(record, 10, 5)}},
         0,
         "lastuser-setup: also here: {dir}/LASTUSER.CFG, which this run does not use\n"},
        {"LASTUSER.CFG and Lastuser.cfg, --set",
         {{"LASTUSER.CFG", record}, {"Lastuser.cfg", DefaultConfig()}},
         [](const ProgramDirectory& home) { return Scripted(home, {"--set", "colour.name=2"}); },
         {},
         5,
         "lastuser-setup: runtime error 5 (access denied): {dir}/lastuser.CFG (here as LASTUSER.CFG and as "
         "Lastuser.cfg: name the one to use lastuser.CFG)\n"},
        {"LASTUSER.CFG and Lastuser.cfg, the setup screen",
         {{"LASTUSER.CFG", record}, {"Lastuser.cfg", DefaultConfig()}},
         [](const ProgramDirectory& home) { return StoppedAtStart(home, {}); },
         {},
         5,
         "lastuser-setup: runtime error 5 (access denied): {dir}/lastuser.CFG (here as LASTUSER.CFG and as "
         "Lastuser.cfg: name the one to use lastuser.CFG)\n"},
        {"FLGPROT.cfg and flgprot.CFG, the protocol list",
         {{"FLGPROT.cfg", protocols}, {"flgprot.CFG", protocols}},
         [](const ProgramDirectory& home) { return StoppedAtStart(home, {"qzt"}); },
         {},
         5,
         "lastuser-setup: runtime error 5 (access denied): {dir}/FLGPROT.CFG (here as FLGPROT.cfg and as "
         "flgprot.CFG: name the one to use FLGPROT.CFG)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramDirectory home;
        // Inodes are noted before the run because a file rewritten with the same content would
        // pass a comparison of bytes.
        std::map<std::string, ino_t> inodes;
        for (const auto& [name, bytes] : row.files) {
            home.Write(name, bytes);
            inodes[name] = InodeOf(home.File(name));
        }
        Ending ending = row.run(home);
        std::string err = row.err;
        // Only the first {dir} is replaced, which is enough while a row's text holds no more than
        // one.
        if (auto at = err.find("{dir}"); at != std::string::npos)
            err.replace(at, 5, std::filesystem::path(home.Program()).parent_path().string());
        EXPECT_EQ(ending.code, row.code);
        // The whole of stderr is compared, so a row with an empty text demands a run that reports
        // nothing.
        EXPECT_EQ(ending.err, err);
        // Starts from the directory before the run and lays the saved files over it. For
        // lastuser.CFG beside LASTUSER.CFG, the first is wanted with 5 in byte 10 and the second
        // with its defaults untouched.
        std::map<std::string, Bytes> want = row.files;
        for (const auto& [name, bytes] : row.after) want[name] = bytes;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : want) names.push_back(name);
        std::sort(names.begin(), names.end());
        // Catches a save made under the wrong spelling: with LASTUSER.CFG alone, a new
        // lastuser.CFG beside it would make two names where one is wanted.
        EXPECT_EQ(home.Files(), names) << "a file came or went";
        for (const auto& [name, bytes] : want) {
            EXPECT_EQ(home.Read(name), bytes) << name;
            // Saved files are exempt, as a save may put a new inode in place, and a file that
            // appeared during the run has no earlier inode to compare.
            if (inodes.contains(name) && !row.after.contains(name)) {
                EXPECT_EQ(InodeOf(home.File(name)), inodes[name]) << name << " replaced";
            }
        }
    }
}

// The debug log is appended to under its own name; the notice names it as ever.
TEST(LetterCase, TheDebugLogIsAppendedToUnderTheNameFound) {
    ProgramDirectory home;
    const Bytes old = e2e::BytesOf("old line\r\n");
    home.Write("debug001.qxd", old);
    Ending ending = OnScreen(
        home, {},
        [](const ProgramDirectory&, PtySession& pty) {
            // The notice is waited for before the setup screen, which follows it and is given 5
            // seconds to appear.
            ASSERT_TRUE(pty.WaitForRow(1, "Debugging Log enabled - DEBUG001.QXD"));
            ASSERT_TRUE(SetupScreenShown(pty, 5s));
        },
        {"QX_DEBUG=ON"});
    EXPECT_EQ(ending.code, 0);
    // The directory held only the log, so this run also makes the configuration file, and it does
    // so under the exact spelling.
    EXPECT_EQ(ending.err, "lastuser-setup: created " + home.File(ConfigName) + "\n");
    // A second log named DEBUG001.QXD would show up in this list.
    EXPECT_EQ(home.Files(), (std::vector<std::string>{"debug001.qxd", ConfigName}));
    std::optional<Bytes> log = home.Read("debug001.qxd");
    ASSERT_TRUE(log);
    // Growth alone would also fit a log written afresh, and the old bytes alone a log never
    // written to; the two checks together show an append.
    EXPECT_GT(log->size(), old.size());
    EXPECT_TRUE(std::equal(old.begin(), old.end(), log->begin())) << "not appended to";
}

}  // namespace
