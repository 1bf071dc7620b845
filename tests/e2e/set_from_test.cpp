// --set-from as scripts use it: what --show --json prints of one door's files,
// piped into --set-from - for another door, makes that door's files the same.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;
using e2e::DetachedResult;

constexpr std::size_t EntrySize = 163;
constexpr std::size_t ReservedOffset = 11, ReservedSize = 9;
constexpr std::size_t ListedEntries = 10;
struct TextPlace {
    std::size_t offset, capacity;
};
constexpr TextPlace Texts[] = {{0, 40}, {41, 60}, {102, 60}};

// A protocol file of random bytes whose texts are held as a file can hold them:
// any length up to the room, full ones among them, and any byte but 0 (which
// shows as a blank), the glyphs of 1-31 included.
Bytes RandomProtocols(unsigned seed) {
    Bytes file = RandomBytes(ProtocolFileSize, seed);
    for (std::size_t entry = 0; entry < ListedEntries; ++entry)
        for (const TextPlace& text : Texts) {
            std::uint8_t& length = file[entry * EntrySize + text.offset];
            length = static_cast<std::uint8_t>(entry % 3 == 0 ? text.capacity : length % (text.capacity + 1));
            for (std::size_t i = 1; i <= length; ++i) {
                std::uint8_t& ch = file[entry * EntrySize + text.offset + i];
                if (ch == 0) ch = 1;
            }
        }
    return file;
}

TEST(SetFrom, ShowJsonPipedIntoSetFromCopiesEveryValueButTheReadOnlyBytes) {
    ProgramDirectory home;
    // Any record round-trips: every byte is a value some field shows (a colour
    // 0, a switch 2, a prompt column of 300 or below zero).
    const Bytes sourceRecord = RandomBytes(ConfigSize, 20), sourceProtocols = RandomProtocols(21);
    const Bytes targetRecord = RandomBytes(ConfigSize, 22), targetProtocols = RandomBytes(ProtocolFileSize, 23);
    home.Write(ConfigName, sourceRecord);
    home.Write(ProtocolName, sourceProtocols);
    const std::string door = home.Door();
    auto writeDoor = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream(door + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    writeDoor(ConfigName, targetRecord);
    writeDoor(ProtocolName, targetProtocols);

    DetachedResult copied = e2e::RunWithoutTerminal(
        "/bin/sh", {"-c", "\"$0\" --show --json | \"$0\" --dir \"$1\" --set-from -", home.Program(), door});
    ASSERT_TRUE(copied.status.exited && copied.status.code == 0) << copied.err;
    EXPECT_EQ(copied.err, "");

    // The target keeps its reserved bytes, its eleventh record and the bytes
    // behind each text's characters; everything else is the source's.
    Bytes wantRecord = sourceRecord;
    std::copy_n(targetRecord.begin() + ReservedOffset, ReservedSize, wantRecord.begin() + ReservedOffset);
    Bytes wantProtocols = targetProtocols;
    for (std::size_t entry = 0; entry < ListedEntries; ++entry)
        for (const TextPlace& text : Texts) {
            const std::size_t at = entry * EntrySize + text.offset;
            std::copy_n(sourceProtocols.begin() + static_cast<std::ptrdiff_t>(at), sourceProtocols[at] + 1,
                        wantProtocols.begin() + static_cast<std::ptrdiff_t>(at));
        }
    EXPECT_EQ(e2e::ReadFile(door + "/" + ConfigName), wantRecord);
    EXPECT_EQ(e2e::ReadFile(door + "/" + ProtocolName), wantProtocols);
    EXPECT_EQ(home.Read(ConfigName), sourceRecord);
    EXPECT_EQ(home.DoorFiles(), (std::vector<std::string>{ProtocolName, ConfigName}));

    // Done again, nothing changes and nothing is written.
    DetachedResult again = e2e::RunWithoutTerminal(
        "/bin/sh", {"-c", "\"$0\" --show --json >\"$1/../settings.json\" && \"$0\" --dir \"$1\" --set-from \"$1/../settings.json\"",
                    home.Program(), door});
    ASSERT_TRUE(again.status.exited && again.status.code == 0) << again.err;
    EXPECT_EQ(e2e::ReadFile(door + "/" + ConfigName), wantRecord);
    EXPECT_EQ(e2e::ReadFile(door + "/" + ProtocolName), wantProtocols);
}

// A bad file changes nothing: the message names the line, not the text there.
TEST(SetFrom, AFaultyLineStopsTheWholeFileWithExit2) {
    ProgramDirectory home;
    DetachedResult bad = e2e::RunWithoutTerminal(
        "/bin/sh", {"-c", "printf 'colour.name=4\\ncolour.number=\\033[31msecret\\n' | \"$0\" --set-from -", home.Program()});
    EXPECT_TRUE(bad.status.exited && bad.status.code == 2);
    EXPECT_EQ(bad.err, "lastuser-setup: standard input line 2: invalid value for colour.number: a colour 0-255, by "
                       "number or name (14, yellow, light blue)\n");
    EXPECT_EQ(home.Files(), std::vector<std::string>{});
}

}  // namespace
