#include "setup/save_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/config_record.h"
#include "setup/protocol_table.h"

namespace setup {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;
using Edit = std::function<void(Bytes&)>;

Bytes DefaultRecord() {
    Bytes record(ConfigRecordSize, 0);
    std::fill_n(record.begin(), 11, std::uint8_t{1});
    return record;
}

// A record as a door would have it: every field set, reserved bytes in use.
Bytes StoredRecord() {
    Bytes record = DefaultRecord();
    for (std::size_t i = 0; i < 11; ++i) record[i] = static_cast<std::uint8_t>(2 + i);
    for (std::size_t i = 11; i < 20; ++i) record[i] = static_cast<std::uint8_t>(0xA0 + i);
    record[22] = 1;
    record[23] = 0x2C, record[24] = 0x01;  // column 300, a value only a file brings
    return record;
}

Edit Set(std::size_t offset, std::uint8_t value) {
    return [=](Bytes& image) { image[offset] = value; };
}

Edit Both(Edit first, Edit second) {
    return [=](Bytes& image) {
        first(image);
        second(image);
    };
}

const Edit Nothing = [](Bytes&) {};

struct MergeRow {
    const char* name;
    Edit here;   // what this run did to what it read
    Edit there;  // what another program saved meanwhile
    Edit result;  // the save, from what this run read
    Names kept;
    Names overridden;
};

void ExpectMerge(ConfigFileId file, const Bytes& read, const MergeRow& row, Bytes now) {
    SCOPED_TRACE(row.name);
    Bytes mine = read;
    row.here(mine);
    row.there(now);
    Bytes want = read;
    row.result(want);
    MergedSave merged = MergeChanges(file, read, mine, now);
    EXPECT_EQ(merged.image, want);
    EXPECT_EQ(merged.kept, row.kept);
    EXPECT_EQ(merged.overridden, row.overridden);
}

TEST(SaveMerge, RecordFieldsOfEitherRunSurviveAndTheLaterSaveWinsAField) {
    constexpr std::size_t Name = 1, Place = 2, Reserved = 11, Handles = 22, ColumnLow = 23, ColumnHigh = 24;
    const MergeRow rows[] = {
        {"nothing changed", Nothing, Nothing, Nothing, {}, {}},
        {"only this run", Set(Name, 9), Nothing, Set(Name, 9), {}, {}},
        {"only the other program", Nothing, Set(Place, 14), Set(Place, 14), {"colour.place"}, {}},
        {"different fields", Set(Name, 9), Both(Set(Place, 14), Set(Handles, 0)),
         Both(Set(Name, 9), Both(Set(Place, 14), Set(Handles, 0))), {"colour.place", "switch.use-handles"}, {}},
        {"the same field", Set(Name, 9), Set(Name, 4), Set(Name, 9), {}, {"colour.name"}},
        {"the same field to the same value", Set(Name, 9), Set(Name, 9), Set(Name, 9), {"colour.name"}, {}},
        // Up then Down leaves the bytes as read: no change of this run.
        {"a change undone", Both(Set(Name, 9), Set(Name, 3)), Set(Name, 4), Set(Name, 4), {"colour.name"}, {}},
        // One byte of the column changed here, the other there: one field, this run's whole value.
        {"the prompt column is one field", Set(ColumnLow, 0x2D), Set(ColumnHigh, 0x02), Set(ColumnLow, 0x2D),
         {}, {"prompt.column"}},
        {"the reserved bytes come from the file", Set(Name, 9), Set(Reserved + 3, 0x55),
         Both(Set(Name, 9), Set(Reserved + 3, 0x55)), {"reserved"}, {}},
    };
    for (const MergeRow& row : rows) ExpectMerge(ConfigFileId::Record, StoredRecord(), row, StoredRecord());
}

TEST(SaveMerge, ARemovedRecordFileGivesTheDefaultsForWhatThisRunDidNotChange) {
    Bytes read = StoredRecord(), mine = read;
    mine[1] = 9;
    mine[0] = 2;  // an editor passing the field leaves the value as it was: no change
    MergedSave merged = MergeChanges(ConfigFileId::Record, read, mine, DefaultRecord());
    Bytes want = DefaultRecord();
    want[1] = 9;
    EXPECT_EQ(merged.image, want);
    EXPECT_EQ(merged.overridden, Names{"colour.name"});
    EXPECT_EQ(merged.kept.size(), 13u) << "every field but the two off switches differs from the defaults";
}

// Entry n's texts: the name at 0, the download command at 41, the upload one at 102.
std::size_t At(int entry, std::size_t offset) { return static_cast<std::size_t>(entry - 1) * 163 + offset; }

Bytes StoredTable() {
    Bytes table(ProtocolFileSize);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i * 37 + 11);
    for (int entry = 1; entry <= 11; ++entry)
        for (std::size_t text : {0, 41, 102}) table[At(entry, text)] = 5;  // five characters, then the room
    return table;
}

TEST(SaveMerge, ProtocolTextsMergeWholeWithTheBytesBehindThem) {
    const MergeRow rows[] = {
        {"a name here, a download command there", Set(At(2, 1), 'Z'), Set(At(2, 42), 'd'),
         Both(Set(At(2, 1), 'Z'), Set(At(2, 42), 'd')), {"protocol.2.download"}, {}},
        // The bytes behind a text belong to it: this run's text goes back whole.
        {"the room behind a text this run changed", Set(At(1, 1), 'Z'), Set(At(1, 40), 0),
         Set(At(1, 1), 'Z'), {}, {"protocol.1.name"}},
        {"the room behind a text this run left", Nothing, Set(At(3, 160), 0), Set(At(3, 160), 0),
         {"protocol.3.upload"}, {}},
        {"the eleventh record comes from the file", Set(At(10, 103), 'u'), Set(At(11, 0), 0),
         Both(Set(At(10, 103), 'u'), Set(At(11, 0), 0)), {"protocol.11"}, {}},
        {"a shorter text", Set(At(4, 0), 2), Set(At(4, 0), 3), Set(At(4, 0), 2), {}, {"protocol.4.name"}},
    };
    for (const MergeRow& row : rows) ExpectMerge(ConfigFileId::Protocols, StoredTable(), row, StoredTable());
}

// A byte no field covers would be lost to a merge, one covered twice merged twice.
TEST(SaveMerge, TheFieldsOfEachFileCoverItExactlyOnce) {
    for (auto [file, size] : {std::pair{ConfigFileId::Record, ConfigRecordSize},
                              std::pair{ConfigFileId::Protocols, ProtocolFileSize}}) {
        std::vector<int> covered(size, 0);
        for (const ConfigField& field : ConfigFields()) {
            if (field.file != file) continue;
            FieldBytes bytes = StoredBytes(field);
            ASSERT_LE(bytes.offset + bytes.size, size) << field.name.view();
            for (std::size_t i = bytes.offset; i < bytes.offset + bytes.size; ++i) ++covered[i];
        }
        for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(covered[i], 1) << "byte " << i;
    }
}

TEST(SaveMerge, TheNoticeNamesWhatWasKeptAndWhatOverridden) {
    MergedSave merged;
    EXPECT_EQ(MergeNotice("/door/lastuser.CFG", merged), "");
    merged.kept = {"colour.name", "switch.use-handles"};
    EXPECT_EQ(MergeNotice("/door/lastuser.CFG", merged),
              "/door/lastuser.CFG was changed by another program meanwhile: kept colour.name, switch.use-handles");
    merged.overridden = {"colour.place"};
    EXPECT_EQ(MergeNotice("/door/lastuser.CFG", merged),
              "/door/lastuser.CFG was changed by another program meanwhile: kept colour.name, switch.use-handles; "
              "overridden colour.place");
    merged.kept.clear();
    EXPECT_EQ(MergeNotice("FLGPROT.CFG", merged),
              "FLGPROT.CFG was changed by another program meanwhile: overridden colour.place");
}

}  // namespace

}  // namespace setup
