#include "platform/files/file_open.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// In any directory, sticky or not: a link of a third account is never followed.
TEST(FileOpen, LinksFollowOnlyForRootTheUserOrTheDoorDirectorysOwner) {
    struct Row { uid_t directoryOwner; uid_t linkOwner; uid_t user; bool followed; };
    const Row rows[] = {
        {0, 12345, 0, false},    {0, 0, 0, true},         {12345, 12345, 0, true},   {0, 12345, 12345, true},
        {12346, 12345, 12347, false}, {12346, 0, 12347, true}, {12346, 12346, 12347, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LinkMayBeFollowed(row.linkOwner, row.directoryOwner, row.user), row.followed)
            << "dir of " << row.directoryOwner << ", link of " << row.linkOwner << ", user " << row.user;
}

}  // namespace
}  // namespace platform
