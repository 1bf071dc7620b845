/*
 * Tests the choice of an entry by letter case, first by MatchName on lists in memory, then by
 * FindEntries on a real directory where several names share one listing. Both tests walk a table
 * of rows and compare the chosen name and the sorted others.
 */
#include "platform/files/door_file_name.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

TEST(DoorFileName, TheEntryIsTheOneMatchTheExactSpellingOrNoneOfSeveral) {
    struct Row {
        const char* name;
        std::vector<std::string> entries;
        std::string chosen;
        std::vector<std::string> others;
    };
    // In the last row 0xAE and 0xC7 are '.' and 'G' with the high bit set, so a comparison that
    // dropped that bit would match them. The literal is split after \xAE because C and F would be
    // read as more hex digits. Expected others are in byte order, where 'L' comes before 'l'.
    const Row rows[] = {
        {"no match: the name as asked", {"FLGPROT.CFG", "lastuser.CFG.bak", ".lastuser.CFG"}, "lastuser.CFG", {}},
        {"one match in another case", {"FLGPROT.CFG", "LASTUSER.CFG"}, "LASTUSER.CFG", {}},
        {"the exact spelling alone", {"lastuser.CFG"}, "lastuser.CFG", {}},
        {"the exact spelling beside others", {"Lastuser.cfg", "lastuser.CFG", "LASTUSER.CFG"}, "lastuser.CFG",
         {"LASTUSER.CFG", "Lastuser.cfg"}},
        {"several, none exact", {"lastuser.cfg", "LASTUSER.CFG"}, "", {"LASTUSER.CFG", "lastuser.cfg"}},
        // Only A-Z count as the same letters as a-z.
        {"bytes beyond ASCII as they are", {"lastuser\xAE""CFG", "lastuser.CF\xC7"}, "lastuser.CFG", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NameMatch match = MatchName(row.entries, "lastuser.CFG");
        EXPECT_EQ(match.name, row.chosen);
        EXPECT_EQ(match.others, row.others);
    }
}

// Several names found by one listing: each its own entry, none taking another's.
TEST(DoorFileName, OneListingFindsEachNameItsOwnEntry) {
    TempDirectory dir;
    // Names that differ only in case must become separate files here, so the temporary directory
    // needs a case-sensitive filesystem.
    for (const char* entry : {"LASTUSER.CFG", "lastuser.CFG", "flgprot.cfg", "Debug.LOG", "debug.log"}) dir.Write(entry, {});
    struct Row {
        std::string_view name;
        std::string chosen;
        std::vector<std::string> others;
    };
    const Row rows[] = {
        {"lastuser.CFG", "lastuser.CFG", {"LASTUSER.CFG"}},
        {"FLGPROT.CFG", "flgprot.cfg", {}},
        {"debug.Log", "", {"Debug.LOG", "debug.log"}},
        {"missing.CFG", "missing.CFG", {}},
    };
    std::vector<std::string_view> names;
    for (const Row& row : rows) names.push_back(row.name);
    const int directory = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const std::vector<NameMatch> found = FindEntries(directory, names);
    ::close(directory);
    // The sizes must agree before an index into found is used on rows.
    ASSERT_EQ(found.size(), std::size(rows));
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(found[i].name, rows[i].chosen);
        EXPECT_EQ(found[i].others, rows[i].others);
    }
}

}  // namespace
}  // namespace platform
