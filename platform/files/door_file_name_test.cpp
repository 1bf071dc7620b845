#include "platform/files/door_file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(DoorFileName, TheEntryIsTheOneMatchTheExactSpellingOrNoneOfSeveral) {
    struct Row {
        const char* name;
        std::vector<std::string> entries;
        std::string chosen;
        std::vector<std::string> others;
    };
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

}  // namespace
}  // namespace platform
