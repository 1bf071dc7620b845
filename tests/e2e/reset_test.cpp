// --reset: fields back to what a new file holds, saved as --set saves, in one
// call with --set.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;
using e2e::DetachedResult;

// Runs the program with --reset in a throwaway directory and compares the files' bytes afterwards
// with an image built in the test. Each success case starts from files filled with non-default
// bytes, so a reset field and an untouched one can be told apart. The refusal cases check the exit
// status, the exact message and that nothing was saved, and a last run starts with no files at
// all.
constexpr std::size_t EntrySize = 163;

// Every byte set: colours and header 7, reserved bytes 0x5A, switches on,
// prompt column 300; each protocol entry (the eleventh too) its own bytes.
Bytes FullRecord() {
    // The column is stored low byte first: 0x2C + 256 * 0x01 = 300.
    Bytes record(ConfigSize, 7);
    std::fill_n(record.begin() + 11, 9, std::uint8_t{0x5A});
    record[20] = record[21] = record[22] = 1;
    record[23] = 0x2C, record[24] = 0x01;
    return record;
}

// Called once to write the file and again to build the expected image, so both calls must give the
// same bytes.
Bytes FullProtocols() { return RandomBytes(ProtocolFileSize, 32); }

// Gives 0 when stat fails.
ino_t InodeOf(const std::string& path) {
    struct stat status{};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(Reset, FieldsGoBackToWhatANewFileHolds) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::pair<std::size_t, std::uint8_t>> record;  // bytes that change
        std::vector<std::pair<std::size_t, std::size_t>> zeroed;   // protocol bytes: offset, count
        std::string firstName = {};  // protocol 1's name set, as its counted text
    };
    std::vector<std::pair<std::size_t, std::uint8_t>> defaults;
    // Offsets 11 to 19, the reserved bytes, are in neither loop, so the expected record keeps
    // their 0x5A.
    for (std::size_t i = 0; i <= 10; ++i) defaults.push_back({i, 1});
    for (std::size_t i = 20; i <= 24; ++i) defaults.push_back({i, 0});
    std::vector<std::pair<std::size_t, std::uint8_t>> defaultsButName = defaults;
    // Index 1 is also offset 1, because the first loop pushed offsets 0 to 10 in order.
    defaultsButName[1].second = 14;
    // Offsets count entries from 0: protocol.3.Upload starts at 2 * 163 + 102 = 428 and its 61
    // bytes run to the end of the third entry.
    const std::vector<Case> cases = {
        {{"--reset", "colour.name"}, {{1, 1}}, {}},
        {{"--reset", "prompt.column", "--reset=switch.use-handles"}, {{22, 0}, {23, 0}, {24, 0}}, {}},
        {{"--reset", "protocol.2"}, {}, {{EntrySize, EntrySize}}},
        {{"--reset", "PROTOCOL.3.Upload"}, {}, {{2 * EntrySize + 102, 61}}},
        // Everything but the read-only bytes: reserved and the eleventh entry stay.
        {{"--reset", "all"}, defaults, {{0, 10 * EntrySize}}},
        // The defaults first, then the values set, whatever their order.
        {{"--set", "colour.name=yellow", "--reset", "all"}, defaultsButName, {{0, 10 * EntrySize}}},
        {{"--reset", "colour.name", "--set", "colour.name=14", "--set", "protocol.1.name=Zmodem"}, {{1, 14}}, {},
         "\x06Zmodem"},
    };
    for (const Case& c : cases) {
        ProgramDirectory home;
        home.Write(ConfigName, FullRecord());
        home.Write(ProtocolName, FullProtocols());
        const ino_t protocolInode = InodeOf(home.File(ProtocolName));
        DetachedResult reset = e2e::RunWithoutTerminal(home.Program(), c.arguments);
        const std::string which = c.arguments.back();
        EXPECT_EQ(reset.status.code, 0) << which << ": " << reset.err;
        EXPECT_EQ(reset.err, "") << which;
        // Starting from the full record means a byte changed outside the case's list fails the
        // comparison too.
        Bytes record = FullRecord();
        for (auto [offset, value] : c.record) record[offset] = value;
        EXPECT_EQ(home.Read(ConfigName), record) << which;
        Bytes protocols = FullProtocols();
        for (auto [offset, count] : c.zeroed) std::fill_n(protocols.begin() + offset, count, std::uint8_t{0});
        // Overwrites only the count byte and the six letters; the old bytes after them must
        // survive the save.
        std::copy(c.firstName.begin(), c.firstName.end(), protocols.begin());
        EXPECT_EQ(home.Read(ProtocolName), protocols) << which;
        // Equal bytes alone would not show a needless save; a file replaced by a rename has a new
        // inode.
        if (c.zeroed.empty() && c.firstName.empty()) {
            EXPECT_EQ(InodeOf(home.File(ProtocolName)), protocolInode) << which << ": a file not reset is not saved";
        }
    }
}

TEST(Reset, ANameItCannotTakeRefusesTheCallAndADefaultAlreadyThereWritesNothing) {
    ProgramDirectory home;
    home.Write(ConfigName, FullRecord());
    struct Refusal {
        std::vector<std::string> arguments;
        std::string err;
    };
    // The last two rows join a bad argument with a valid one, so an unchanged record shows that
    // the valid half was not applied either. All rows share one directory, since none may alter
    // it.
    for (const Refusal& r : std::vector<Refusal>{
             {{"--reset", "reserved"}, "lastuser-setup: 'reserved' is read-only\n"},
             {{"--reset", "protocol.11"}, "lastuser-setup: 'protocol.11' is read-only\n"},
             {{"--reset", "colour.nme", "--set", "colour.name=2"},
              "lastuser-setup: unknown name 'colour.nme'; close names: colour.name\n"},
             {{"--reset", "colour.name", "--set", "colour.name=99"},
              "lastuser-setup: invalid value '99' for 'colour.name': a colour 1-15, by number or name (14, yellow, "
              "light blue)\n"},
         }) {
        DetachedResult refused = e2e::RunWithoutTerminal(home.Program(), r.arguments);
        EXPECT_EQ(refused.status.code, 2) << r.arguments[1];
        EXPECT_EQ(refused.err, r.err);
        EXPECT_EQ(home.Read(ConfigName), FullRecord()) << "nothing is saved";
    }
    EXPECT_EQ(home.Files(), std::vector<std::string>{ConfigName}) << "FLGPROT.CFG is not made";

    // With no files present, each field already counts as default, so the reset succeeds silently
    // and creates nothing.
    ProgramDirectory fresh;
    DetachedResult nothing = e2e::RunWithoutTerminal(fresh.Program(), {"--reset", "all"});
    EXPECT_EQ(nothing.status.code, 0) << nothing.err;
    EXPECT_EQ(nothing.err, "");
    EXPECT_TRUE(fresh.Files().empty()) << "the defaults of missing files are not written out";
}

}  // namespace
