/*
 * Checks ActingGroup through a table of owners and directory groups; the function only computes
 * from its arguments, so no root rights or real accounts are needed.
 */
#include "platform/host/acting_account.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace platform {
namespace {

struct GroupCase {
    const char* name;
    gid_t directoryGroup;
    AccountLookup lookup;
    std::optional<gid_t> primary;
    // As GroupsOf gives them, the primary among them; empty where the lookup found no entry or
    // failed.
    std::vector<gid_t> groups;
    gid_t acting;
};

// The account is never given a group it does not have; without an entry the
// directory's group stands, root's group aside.
TEST(ActingGroup, IsTheDirectorysGroupOnlyWhereTheOwnerBelongsToIt) {
    // Root's group becomes 65534 only without an entry: an owner found with groups 1001 and 2000
    // falls back to 1001 for group 0.
    const GroupCase cases[] = {
        {"the owner's primary group", 1001, AccountLookup::Found, 1001, {1001}, 1001},
        {"one of the owner's groups", 2000, AccountLookup::Found, 1001, {1001, 2000}, 2000},
        {"a group the owner is not in", 2000, AccountLookup::Found, 1001, {1001}, 1001},
        {"root's group, the owner not in it", 0, AccountLookup::Found, 1001, {1001, 2000}, 1001},
        {"no entry: the directory's group", 2000, AccountLookup::NoEntry, std::nullopt, {}, 2000},
        {"no entry, root's group: nogroup", 0, AccountLookup::NoEntry, std::nullopt, {}, 65534},
        {"the database failed: nogroup, not the directory's", 2000, AccountLookup::Failed, std::nullopt, {}, 65534},
    };
    for (const GroupCase& row : cases)
        EXPECT_EQ(ActingGroup(row.directoryGroup, row.lookup, row.primary, row.groups), row.acting) << row.name;
}

}  // namespace
}  // namespace platform
