/*
 * Checks the link rule as a pure function of three account numbers, so it needs no real links,
 * files or root rights.
 */
#include "platform/files/link_trust.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

constexpr uid_t Root = 0, Bbs = 12345, Op = 12346, Other = 12347;

// The accounts around a door: bbs owns it, op is a sysop of bbs's group.
TEST(LinkTrust, ALinkIsFollowedForItsOwnerRootOrTheActingAccountOnly) {
    struct Row { const char* what; uid_t link; uid_t reached; uid_t acting; bool followed; };
    // In the fifth row the link's 12345 is neither 0, nor the acting 12346, nor the reached 12347,
    // so it is refused; the fourth differs only in acting as 12345, and that alone lets it
    // through.
    const Row rows[] = {
        {"bbs's link to bbs's shared file, for op", Bbs, Bbs, Op, true},
        {"bbs's link to op's .profile, for op", Bbs, Op, Op, false},
        {"bbs's link to a file of root's (/dev/tty), for root", Bbs, Root, Root, false},
        {"bbs's link to other's file, for root acting as bbs", Bbs, Other, Bbs, true},
        {"bbs's link to other's file, for op", Bbs, Other, Op, false},
        {"root's link to anything", Root, Other, Op, true},
        {"op's own link to bbs's file, for op", Op, Bbs, Op, true},
    };
    for (const Row& row : rows) EXPECT_EQ(LinkMayBeFollowed(row.link, row.reached, row.acting), row.followed) << row.what;
}

}  // namespace
}  // namespace platform
