/*
 * Runs the configuration commands inside the test program on real files in a test directory, then
 * compares exit codes, messages, printed text and the files' bytes. The commands go through the
 * fixture's Run, which turns a run-time stop into an ordinary result, so refusals and stops are
 * checked in the same way. Expected files are built by laying a few bytes over a known pattern,
 * which also catches a write at a wrong offset. The table-driven tests that set values write both
 * files anew for each row, so no row depends on the one before it.
 */
#include "command/config_command.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "setup/protocol_test_fixture.h"

namespace command {

namespace {

constexpr auto RecordFile = "lastuser.CFG";
constexpr auto ProtocolsFile = "FLGPROT.CFG";
// One entry is a name of 41 bytes at offset 0, a download text of 61 at 41 and an upload text of
// 61 at 102: 41 + 61 + 61 = 163. Eleven entries make the 1793 bytes of the whole file.
constexpr std::size_t EntrySize = 163;

// A counted text's length byte and characters as the file holds them.
setup::Bytes Counted(std::string_view cp437) {
    // Gives only the bytes in use: "ok" becomes 2, 'o', 'k'. The rest of a field is not filled, so
    // a comparison expects it to keep its old bytes. The text must be at most 255 bytes long to
    // fit the length byte.
    setup::Bytes bytes(cp437.size() + 1);
    bytes[0] = static_cast<std::uint8_t>(cp437.size());
    std::copy(cp437.begin(), cp437.end(), bytes.begin() + 1);
    return bytes;
}

// Both files beside the program hold patterns in which every byte differs from
// its neighbours, so a byte changed at the wrong place shows.
class ConfigCommand : public setup::ProtocolFile {
protected:
    // The full record: ten colours at 0-9, header.length at 10, nine reserved bytes at 11-19,
    // three switches at 20-22 and the two bytes of prompt.column at 23, together 25.
    const setup::Bytes recordFixture = setup::PatternBytes(25);
    const setup::Bytes protocolFixture = setup::PatternBytes(1793);

    void WriteFixtures() const {
        dir.Write(RecordFile, recordFixture);
        dir.Write(ProtocolsFile, protocolFixture);
    }
    std::optional<setup::Bytes> File(const char* name) const { return dir.Read(name); }
    // Both files are the fixtures but for `bytes` at `offset` of one of them.
    void ExpectFixturesWith(bool protocols, std::size_t offset, const setup::Bytes& bytes) const {
        setup::Bytes wantRecord = recordFixture, wantProtocols = protocolFixture;
        setup::Bytes& want = protocols ? wantProtocols : wantRecord;
        // Only the given bytes are laid over the pattern, so what follows a short text is checked
        // as well: "Zmodem" takes 7 bytes of the name's 41, and the other 34 must still be the
        // fixture's.
        std::copy(bytes.begin(), bytes.end(), want.begin() + static_cast<std::ptrdiff_t>(offset));
        EXPECT_EQ(File(RecordFile), wantRecord);
        EXPECT_EQ(File(ProtocolsFile), wantProtocols);
    }

    // Runs a command the way the program does; a run-time stop is caught.
    static CommandResult Run(const std::function<CommandResult()>& command, platform::ProgramEnded* ended = nullptr) {
        // Here a run-time stop arrives as an exception. Its exit code and report are made into a
        // result with empty output; `ended` receives the stop itself, and stays as the caller set
        // it when the command returns normally.
        try {
            return command();
        } catch (const platform::ProgramEnded& end) {
            if (ended != nullptr) *ended = end;
            return CommandResult{end.exitCode, {}, {end.report}};
        }
    }
    static CommandResult Set(std::vector<std::string> assignments) {
        // No origin is passed, so the values count as typed and are held to the narrower range of
        // the command line.
        return Run([&] { return SetConfiguration(assignments); });
    }
    // --set-from a file of the test's directory holding `text`.
    CommandResult SetFrom(const std::string& text) const {
        const std::string path = dir.File("settings");
        dir.Write("settings", setup::Bytes(text.begin(), text.end()));
        CommandResult result = Run([&] { return SetConfigurationFrom(path); });
        // Removed before the caller looks at the directory, so that the settings file is not taken
        // for something the command created.
        std::filesystem::remove(path);
        return result;
    }
    static CommandResult Get(std::vector<std::string> names, bool json = false) {
        return Run([&] { return GetConfiguration(names, json); });
    }
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Each row checks the stored bytes, the untouched rest of both files, and the form --get prints.
// Capitals, hyphens and American spellings are accepted but not kept: "light-gray" reads back as
// "light grey", "darkgrey" as "dark grey", and "012" as 12.
TEST_F(ConfigCommand, EveryNameSetAndReadBackChangesOnlyItsOwnBytes) {
    struct Row {
        std::string assignment;
        std::string shown;  // what --get prints afterwards
        bool protocols;     // the field lies in FLGPROT.CFG
        std::size_t offset;
        setup::Bytes bytes;
    };
    // 40 and 50 characters are the longest texts that may be typed, so these rows sit right on the
    // limit; the next test has 41 and 51 refused.
    const std::string name40(40, 'N'), command50(50, 'c');
    // protocol.3.upload lies at 2 * 163 + 102 = 428. Its two characters outside ASCII take one
    // byte each in the file, 0x81 and 0xB0, and come back as UTF-8. The expected literal is split
    // after \x81 because the 'b' and 'e' that follow would otherwise be read as more hex digits.
    // Trailing blanks of a typed text are dropped.
    const Row rows[] = {
        {"header.length=15", "15", false, 10, {15}},
        {"colour.number=14", "14 yellow", false, 0, {14}},
        {"colour.name=Light Blue", "9 light blue", false, 1, {9}},
        {"colour.place=7 light grey", "7 light grey", false, 2, {7}},
        {"colour.stats=light-gray", "7 light grey", false, 3, {7}},
        {"Colour.Total-Caller=1", "1 blue", false, 4, {1}},
        {"colour.login=WHITE", "15 white", false, 5, {15}},
        {"colour.logoff=darkgrey", "8 dark grey", false, 6, {8}},
        {"colour.total-called=012", "12 light red", false, 7, {12}},
        {"colour.number-called=brown", "6 brown", false, 8, {6}},
        {"colour.bottom=15", "15 white", false, 9, {15}},
        {"switch.local-logons=on", "on", false, 20, {1}},
        {"switch.more-prompting=FALSE", "off", false, 21, {0}},
        {"switch.use-handles=Yes", "on", false, 22, {1}},
        {"switch.use-handles=0", "off", false, 22, {0}},
        {"prompt.column=80", "80", false, 23, {80, 0}},
        {"prompt.column=0", "0", false, 23, {0, 0}},
        {"protocol.1.name=Zmodem", "Zmodem", true, 0, Counted("Zmodem")},
        {"protocol.10.download=dsz port 1 sz @FILESDWN.LST", "dsz port 1 sz @FILESDWN.LST", true, 9 * EntrySize + 41,
         Counted("dsz port 1 sz @FILESDWN.LST")},
        {"protocol.3.upload=rz \u00fcber \u2591 *U", "rz \u00fcber \u2591 *U", true, 2 * EntrySize + 102,
         Counted("rz \x81" "ber \xB0 *U")},
        {"protocol.4.name=trailing  ", "trailing", true, 3 * EntrySize, Counted("trailing")},
        {"protocol.5.name=", "", true, 4 * EntrySize, Counted("")},
        {"protocol.6.name=" + name40, name40, true, 5 * EntrySize, Counted(name40)},
        {"protocol.7.upload=" + command50, command50, true, 6 * EntrySize + 102, Counted(command50)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.assignment);
        WriteFixtures();
        CommandResult set = Set({row.assignment});
        EXPECT_EQ(set.exitCode, 0) << Joined(set.complaints);
        ExpectFixturesWith(row.protocols, row.offset, row.bytes);
        // The name is read back in the row's own spelling, so "Colour.Total-Caller" checks that
        // --get ignores case too.
        std::string name = row.assignment.substr(0, row.assignment.find('='));
        EXPECT_EQ(Get({name}).output, row.shown + "\n");
    }
}

TEST_F(ConfigCommand, ABadValueRejectsTheWholeCallNamingItAndTouchesNoFile) {
    struct Row {
        std::string assignment;
        std::string complaint;
    };
    // A row gives the part of the complaint that matters, which is searched for inside the
    // message. 99999999999 does not fit in 32 bits and must be refused, not wrapped round to some
    // small column. The blank in "colour.number= 14" is an error when typed, while the same blank
    // in a settings file is layout.
    const Row rows[] = {
        {"colour.number=0", "invalid value '0' for 'colour.number': a colour 1-15, by number or name"},
        {"colour.number=16", "a colour 1-15"},
        {"colour.number=black", "a colour 1-15"},
        {"colour.number=14 red", "a colour 1-15"},
        {"colour.number= 14", "a colour 1-15"},
        {"colour.number=-1", "a colour 1-15"},
        {"header.length=0", "invalid value '0' for 'header.length': a number 1-15"},
        {"header.length=yellow", "a number 1-15"},
        {"switch.local-logons=2", "on or off"},
        {"switch.local-logons=", "on or off"},
        {"colour.number=yelow", "invalid value 'yelow' for 'colour.number': a colour 1-15, by number or name (14, "
                                "yellow, light blue); did you mean 'yellow'?"},
        {"colour.number=Light-Bleu", "; did you mean 'light blue'?"},
        {"switch.local-logons=of", "on or off (also yes/no, true/false, 1/0); did you mean 'off'?"},
        {"prompt.column=81", "invalid value '81' for 'prompt.column': a column 0-80"},
        {"prompt.column=99999999999", "a column 0-80"},
        {"prompt.column=+5", "a column 0-80"},
        {"protocol.1.name=" + std::string(41, 'x'), "at most 40 characters, not 41"},
        {"protocol.1.download=" + std::string(51, 'x'), "at most 50 characters, not 51"},
        {"protocol.2.name=5 \u20ac", "U+20AC '\u20ac' has no code page 437 form"},
        {"protocol.2.name=\u263a", "'\u263a' cannot be typed in the field"},
        {"protocol.2.name=a\tb", "control character U+0009"},
        {"protocol.2.name=\xC3", "not valid UTF-8"},
        {"reserved=000000000000000000", "'reserved' is read-only"},
        {"protocol.11=00", "'protocol.11' is read-only"},
        {"colour.number", "'--set colour.number' needs NAME=VALUE"},
        {"colour.nmber=3", "unknown name 'colour.nmber'; close names: colour.number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.assignment);
        WriteFixtures();
        // A good value beside the bad one is not saved either.
        CommandResult set = Set({"colour.name=3", row.assignment, "protocol.1.name=ok"});
        EXPECT_EQ(set.exitCode, 2);
        // Three assignments go in and one complaint comes out, so the two good ones must not draw
        // any.
        ASSERT_EQ(set.complaints.size(), 1u);
        EXPECT_NE(set.complaints[0].find(row.complaint), std::string::npos) << set.complaints[0];
        EXPECT_EQ(File(RecordFile), recordFixture);
        EXPECT_EQ(File(ProtocolsFile), protocolFixture);
    }
    CommandResult twoBad = Set({"colour.name=0", "prompt.column=100"});
    EXPECT_EQ(twoBad.complaints.size(), 2u) << "every bad value is named";
}

TEST_F(ConfigCommand, AnUnchangedValueWritesNothingAndCreatesNoFile) {
    // A save that puts a new file in place of the old one could leave the same bytes behind; the
    // inode number gives it away where comparing the contents would not. A missing file gives 0.
    auto inode = [&](const char* name) {
        struct stat info {};
        return ::stat(dir.File(name).c_str(), &info) == 0 ? info.st_ino : 0;
    };
    CommandResult defaults = Set({"colour.number=1", "switch.use-handles=off", "protocol.2.name="});
    EXPECT_EQ(defaults.exitCode, 0);
    EXPECT_TRUE(dir.Entries().empty()) << "the defaults are already what a missing file gives";

    // Five bytes longer than the record's 25, so the comparison below also covers a tail that
    // belongs to no field.
    setup::Bytes longRecord = setup::PatternBytes(30);
    dir.Write(RecordFile, longRecord);
    dir.Write(ProtocolsFile, protocolFixture);
    auto before = std::make_pair(inode(RecordFile), inode(ProtocolsFile));
    // Byte 0 of the pattern is 11, light cyan.
    CommandResult same = Set({"colour.number=light cyan", "colour.number=4", "colour.number=11"});
    EXPECT_EQ(same.exitCode, 0);
    EXPECT_EQ(File(RecordFile), longRecord) << "the last value of a name counts, and it is the one held";
    EXPECT_EQ(std::make_pair(inode(RecordFile), inode(ProtocolsFile)), before);
}

TEST_F(ConfigCommand, ValuesOnlyAFileCanBringAreShownAsTheyAreAndKept) {
    setup::Bytes record(25, 0);
    record[0] = 0;    // colour.number: black
    record[1] = 200;  // colour.name
    record[10] = 16;  // header.length
    record[20] = 2;   // switch.local-logons
    // The low byte comes first: 0x2C + 0x01 * 256 = 44 + 256 = 300.
    record[23] = 0x2C, record[24] = 0x01;  // prompt.column 300
    // The first and the last of the nine reserved bytes, so both ends of the 18 hex digits are
    // checked.
    record[11] = 0xAB, record[19] = 0xCD;  // reserved
    dir.Write(RecordFile, record);
    CommandResult got = Get({"colour.number", "colour.name", "header.length", "switch.local-logons",
                             "prompt.column", "reserved"});
    EXPECT_EQ(got.output, "0 black\n200\n16\n2\n300\n"
                          "ab00000000000000cd\n");
    // A switch holding 2 is neither on nor off, so JSON gives the bare number, as the text output
    // above does.
    EXPECT_EQ(Get({"switch.local-logons", "prompt.column", "colour.name"}, true).output,
              "{\n  \"switch.local-logons\": 2,\n  \"prompt.column\": 300,\n  \"colour.name\": 200\n}\n");

    // The column is a signed 16-bit number: 0xFFFB is 65531, and 65531 - 65536 = -5.
    record[24] = 0xFF, record[23] = 0xFB;  // -5
    dir.Write(RecordFile, record);
    EXPECT_EQ(Get({"prompt.column"}).output, "-5\n");
    ASSERT_EQ(Set({"switch.use-handles=on"}).exitCode, 0);
    record[22] = 1;
    EXPECT_EQ(File(RecordFile), record) << "only the field set changes";
}

// What only a file can hold passes --set-from: it is the file's own, as --show shows it.
TEST_F(ConfigCommand, SetFromTakesEveryValueAFileCanHold) {
    struct Row {
        std::string setting;  // a line of the file
        bool protocols;
        std::size_t offset;
        setup::Bytes bytes;
    };
    // 60 characters are more than the 50 that may be typed, but with the length byte they exactly
    // fill the field's 61 bytes. The four glyphs are the ones code page 437 shows for the control
    // codes 1, 2, 3 and 0x1F.
    const std::string text60(60, 'c'), glyphs = "\u263a\u263b\u2665\u25bc";
    // The range ends at what the bytes can hold: 255 for one byte, and -32768, stored as 0x00
    // 0x80, for the column. "rz   " keeps the trailing blanks that a typed text would lose.
    const Row rows[] = {
        {"colour.number=0", false, 0, {0}},
        {"colour.name=200", false, 1, {200}},
        {"colour.place=0 black", false, 2, {0}},
        {"header.length=0", false, 10, {0}},
        {"header.length=255", false, 10, {255}},
        {"switch.local-logons=2", false, 20, {2}},
        {"switch.use-handles=true", false, 22, {1}},
        {"prompt.column=300", false, 23, {0x2C, 0x01}},
        {"prompt.column=-5", false, 23, {0xFB, 0xFF}},
        {"prompt.column=-32768", false, 23, {0x00, 0x80}},
        {"protocol.1.download=" + text60, true, 41, Counted(text60)},
        {"protocol.2.name=" + glyphs, true, EntrySize, Counted("\x01\x02\x03\x1F")},
        {"protocol.3.upload=rz   ", true, 2 * EntrySize + 102, Counted("rz   ")},
        // Blanks around the name and around a value that is no text are layout;
        // a text keeps its own, leading ones too.
        {"  colour.name = yellow ", false, 1, {14}},
        {"switch.use-handles =\ton", false, 22, {1}},
        {"prompt.column= -5 ", false, 23, {0xFB, 0xFF}},
        {"protocol.1.name = Zmodem", true, 0, Counted(" Zmodem")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        WriteFixtures();
        CommandResult set = SetFrom(row.setting + "\n");
        EXPECT_EQ(set.exitCode, 0) << Joined(set.complaints);
        ExpectFixturesWith(row.protocols, row.offset, row.bytes);
    }
}

// The file may be anything the user can read: a message names the line and
// the field, never the value or an unknown name, and nothing is saved.
TEST_F(ConfigCommand, SetFromRefusesTheWholeFileNamingTheLineOnly) {
    struct Row {
        std::string text;
        std::string complaint;
    };
    const Row rows[] = {
        {"colour.name=3\ncolour.number=256\n", "/settings' line 2: invalid value for colour.number: a colour 0-255"},
        {"colour.login=2\nprompt.column=32768", "line 2: invalid value for prompt.column: a column from -32768 to 32767"},
        {"protocol.1.name=" + std::string(41, 's') + "\nprotocol.2.name=ok", "line 1: invalid value for protocol.1.name: at most 40 characters, not 41"},
        {"protocol.1.name=\t", "line 1: invalid value for protocol.1.name: a character that code page 437 cannot hold"},
        {"protocol.1.name=secret \U0001F600", "line 1: invalid value for protocol.1.name: a character that code page 437"},
        {"\n\nsecret.name=1", "/settings' line 3: unknown name; --show lists every name"},
        {"colour.nam=secret", "line 1: unknown name; close names: colour.name"},
        {"colour.name=yelow secret", "line 1: invalid value for colour.name: a colour 0-255"},
        {"{\n \"protocol.1.name=secret\": \"x\"}", "line 2: unknown name"},
        {"{\"colour.name\": 1.5}", "line 1: invalid value for colour.name"},
        {"root:secret:0:0\n", "/settings' line 1: NAME=VALUE expected"},
        {"{\"a\": secret}", "/settings' line 1: a value must be a number, true, false or a string"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        WriteFixtures();
        CommandResult set = SetFrom(row.text);
        EXPECT_EQ(set.exitCode, 2);
        ASSERT_EQ(set.complaints.size(), 1u);
        EXPECT_NE(set.complaints[0].find(row.complaint), std::string::npos) << set.complaints[0];
        EXPECT_EQ(set.complaints[0].find("secret"), std::string::npos) << set.complaints[0];
        EXPECT_EQ(set.complaints[0].find("\U0001F600"), std::string::npos) << "not one character of the value";
        // The complaint about a typed value may give a number such as U+20AC, but for a file that
        // number would reveal the character just as well as printing it.
        EXPECT_EQ(set.complaints[0].find("U+"), std::string::npos) << "nor its number";
        // A good line ahead of the bad one is not saved either: the first row's colour.name=3 is
        // valid, and the record still has to equal the fixture.
        EXPECT_EQ(File(RecordFile), recordFixture);
        EXPECT_EQ(File(ProtocolsFile), protocolFixture);
    }
    CommandResult missing = Run([&] { return SetConfigurationFrom(dir.File("none")); });
    // A settings file that cannot be opened has an exit code of its own, 66, apart from the 2 for
    // contents that are refused.
    EXPECT_EQ(missing.exitCode, 66);
    EXPECT_EQ(missing.complaints, std::vector<std::string>{"cannot read '" + dir.File("none") + "': No such file or directory"});
}

// Only a regular file or a pipe is read: a device, socket or directory is
// refused with 5 before anything is read; a FIFO is read to its writer's end.
TEST_F(ConfigCommand, SetFromReadsOnlyAFileOrAPipe) {
    WriteFixtures();
    std::filesystem::create_directory(dir.path() / "directory");
    // /dev/zero never ends, so a command that started to read it to its end would not return.
    // /dev/null would look like an empty file, and the refusal must come from what kind of file it
    // is.
    for (const std::string& path : {dir.File("directory"), std::string("/dev/null"), std::string("/dev/zero")}) {
        CommandResult set = Run([&] { return SetConfigurationFrom(path); });
        EXPECT_EQ(set.exitCode, 5) << path;
        EXPECT_EQ(set.complaints, std::vector<std::string>{"cannot read '" + path + "': not a regular file or a pipe"});
    }
    EXPECT_EQ(File(RecordFile), recordFixture);

    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO waits until its other end is opened as well, so the writer needs a thread of
    // its own. The temporary stream is closed at the end of its statement, which gives the reader
    // its end of file.
    std::thread writer([&] { std::ofstream(fifo) << "colour.name=4\n"; });
    CommandResult piped = Run([&] { return SetConfigurationFrom(fifo); });
    writer.join();
    EXPECT_EQ(piped.exitCode, 0) << Joined(piped.complaints);
    ExpectFixturesWith(false, 1, setup::Bytes{4});
}

// The read-only names are the target's own: --show --json lists them, --set-from leaves them.
TEST_F(ConfigCommand, SetFromSkipsTheReadOnlyNames) {
    WriteFixtures();
    // Nine 0xFF bytes for reserved would show in the record if they were stored. The value for
    // protocol.11 is one byte instead of 163, so it also shows that a skipped name's value is not
    // checked. The writable name between the two must still be set.
    CommandResult set = SetFrom("{\"reserved\": \"ffffffffffffffffff\", \"colour.name\": 4, \"protocol.11\": \"00\"}");
    EXPECT_EQ(set.exitCode, 0) << Joined(set.complaints);
    setup::Bytes want = recordFixture;
    want[1] = 4;
    EXPECT_EQ(File(RecordFile), want);
    EXPECT_EQ(File(ProtocolsFile), protocolFixture);
}

TEST_F(ConfigCommand, ShowingMissingFilesGivesTheDefaultsAndCreatesNothing) {
    CommandResult shown = Run([] { return ShowConfiguration(false); });
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_TRUE(dir.Entries().empty());
    EXPECT_TRUE(shown.output.starts_with("header.length         1\n"
                                         "colour.number         1 blue\n"
                                         "colour.name           1 blue\n"))
        << shown.output;
    // An empty text ends its line right after the name, with no blanks for the value column.
    EXPECT_NE(shown.output.find("\nswitch.more-prompting off\nswitch.use-handles    off\nprompt.column         0\n"
                                "reserved              000000000000000000\nprotocol.1.name\nprotocol.1.download\n"),
              std::string::npos)
        << shown.output;
    // The read-only last entry is printed as two hex digits for each of its 163 bytes, 326 zeros
    // here.
    EXPECT_NE(shown.output.find("\nprotocol.10.upload\nprotocol.11           " + std::string(2 * EntrySize, '0') + "\n"),
              std::string::npos);
    std::size_t lines = static_cast<std::size_t>(std::count(shown.output.begin(), shown.output.end(), '\n'));
    // The record gives 16 lines: ten colours, header.length, three switches, prompt.column and
    // reserved. Ten protocols with three texts each give 30, and protocol.11 gives one.
    EXPECT_EQ(lines, 16u + 30u + 1u);
}

TEST_F(ConfigCommand, AReadOnlyFileIsShownAsItIsAndItsSaveStopsWith5) {
    WriteFixtures();
    // Reading stays allowed, so --get works as before and only the save has to stop.
    std::filesystem::permissions(dir.File(RecordFile), std::filesystem::perms(0444));
    EXPECT_EQ(Get({"colour.number"}).output, "11 light cyan\n");
    platform::ProgramEnded ended{};
    CommandResult set = Run([] { return SetConfiguration(std::vector<std::string>{"colour.number=3"}); }, &ended);
    EXPECT_EQ(set.exitCode, 5);
    EXPECT_EQ(ended.report, "lastuser-setup: runtime error 5 (access denied): " + dir.File(RecordFile) + " (read-only)");
    EXPECT_EQ(File(RecordFile), recordFixture);
    // The two files must be the only entries, so the stopped save may leave no helper file behind.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{ProtocolsFile, RecordFile}));
}

// Only a missing file shows the defaults: one there that cannot be read stops
// what reads it, nothing printed, and --get reads only the files its names need.
TEST_F(ConfigCommand, AFileThereButUnreadableStopsWhatReadsItAndNothingElse) {
    WriteFixtures();
    std::filesystem::remove(dir.File(RecordFile));
    // A directory under the record's name is there but is no file to read, which must not be taken
    // for the missing file that shows defaults.
    std::filesystem::create_directory(dir.File(RecordFile));
    const std::string report =
        "lastuser-setup: runtime error 5 (access denied): " + dir.File(RecordFile) + " (not a regular file)";
    // Both commands need the record, one for all fields and one for a single name. Wrapping them
    // in std::function gives the two lambdas one type, which the list in this loop requires.
    for (auto command : {std::function<CommandResult()>([] { return ShowConfiguration(false); }),
                         std::function<CommandResult()>([] { return GetConfiguration(std::vector<std::string>{"colour.name"}, false); })}) {
        platform::ProgramEnded ended{};
        CommandResult result = Run(command, &ended);
        EXPECT_EQ(result.exitCode, 5);
        EXPECT_EQ(ended.report, report);
        EXPECT_EQ(result.output, "");
    }
    // This name lies in the other file, so the directory in the record's place is not read and
    // cannot stop the command.
    CommandResult protocol = Get({"protocol.1.name"});
    EXPECT_EQ(protocol.exitCode, 0);
    EXPECT_EQ(File(ProtocolsFile), protocolFixture);
}

TEST_F(ConfigCommand, AShortProtocolFileStopsWith100OnlyWhenItIsRead) {
    dir.Write(RecordFile, recordFixture);
    dir.Write(ProtocolsFile, setup::PatternBytes(1000));
    // Byte 1 of the pattern is 48, which has no colour name, so the number is printed alone. The
    // get here and the set below both use the record only, so the protocol file, 1793 - 1000 = 793
    // bytes short, does not matter to them.
    EXPECT_EQ(Get({"colour.name"}).output, "48\n");
    EXPECT_EQ(Set({"colour.name=2"}).exitCode, 0);
    platform::ProgramEnded ended{};
    CommandResult got = Run([] { return GetConfiguration(std::vector<std::string>{"protocol.1.name"}, false); }, &ended);
    EXPECT_EQ(got.exitCode, 100);
    EXPECT_EQ(ended.report, "lastuser-setup: runtime error 100 (disk read error): " + dir.File(ProtocolsFile) +
                                " (holds 1000 bytes, 1793 expected)");
    // The stopped read must leave the short file as it was, neither filled up nor replaced.
    EXPECT_EQ(File(ProtocolsFile), setup::PatternBytes(1000));
}

TEST_F(ConfigCommand, UnknownNamesListTheCloseOnesAndReadNothing) {
    struct Row {
        std::string name;
        std::string complaint;
    };
    // "colour" fits ten names, of which eight are printed: colour.number-called and colour.bottom
    // fall behind the "...". "protocol.3" is no field itself and is answered with the three texts
    // of its entry.
    const Row rows[] = {
        {"color.name", "unknown name 'color.name'; close names: colour.name"},
        {"length", "unknown name 'length'; close names: header.length"},
        {"protocol.3", "close names: protocol.3.name, protocol.3.download, protocol.3.upload"},
        {"protocol.3.downlaod", "close names: protocol.3.download"},
        {"colour.number.x", "close names: colour.number"},
        {"colour", "close names: colour.number, colour.name, colour.place, colour.stats, colour.total-caller, "
                   "colour.login, colour.logoff, colour.total-called, ..."},
        {"frobnicate", "unknown name 'frobnicate'; --show lists every name"},
    };
    dir.Write(ProtocolsFile, setup::PatternBytes(10));  // reading it would stop the program
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The valid names on either side need both files. Exit 2 instead of the 100 for a short
        // file shows that all names are checked before the first read.
        CommandResult got = Get({"colour.number", row.name, "protocol.1.name"});
        EXPECT_EQ(got.exitCode, 2);
        EXPECT_EQ(got.output, "");
        ASSERT_EQ(got.complaints.size(), 1u);
        EXPECT_NE(got.complaints[0].find(row.complaint), std::string::npos) << got.complaints[0];
    }
}

TEST_F(ConfigCommand, JsonTextsAreEscapedUtf8) {
    WriteFixtures();
    // Both characters outside ASCII exist in code page 437, so they survive being stored as single
    // bytes and come back as the same UTF-8.
    ASSERT_EQ(Set({"protocol.1.name=say \"hi\" \\ \u00e9", "protocol.2.name=\u2302"}).exitCode, 0);
    // The first name is asked for twice but may appear only once as a key of the object; the text
    // output below prints it once for each request.
    EXPECT_EQ(Get({"protocol.1.name", "protocol.2.name", "protocol.1.name"}, true).output,
              "{\n  \"protocol.1.name\": \"say \\\"hi\\\" \\\\ \u00e9\",\n  \"protocol.2.name\": \"\u2302\"\n}\n");
    EXPECT_EQ(Get({"protocol.1.name", "protocol.1.name"}).output, "say \"hi\" \\ \u00e9\nsay \"hi\" \\ \u00e9\n");
}

}  // namespace

}  // namespace command
