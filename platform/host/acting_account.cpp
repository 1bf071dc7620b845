/*
 * Gives up root for good in favour of a directory's owner. ActAsDirectoryOwner first reads what it
 * needs from the user database and has ActingGroup choose the group, then sets supplementary
 * groups, group and user in that order and checks the result. A false return can leave part of the
 * identity already changed, as nothing is rolled back.
 */
#include "platform/host/acting_account.h"

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files/account_text.h"

namespace platform {
namespace {

constexpr gid_t NoGroup = 65534;

// The owner's groups from the user database, its primary group among them.
std::vector<gid_t> GroupsOf(const AccountEntry& entry) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // On a short buffer getgrouplist fails and leaves the needed number in count: with 100 groups
    // the first call fails, the second has room for 164 and sets count to 100, to which the list
    // is then cut.
    while (::getgrouplist(entry.name.c_str(), entry.primary, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count) + 64);
        count = static_cast<int>(groups.size());
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

std::string Failed(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

}  // namespace

gid_t ActingGroup(gid_t directoryGroup, AccountLookup lookup, std::optional<gid_t> primary,
                  std::span<const gid_t> groups) {
    if (lookup == AccountLookup::Failed) return NoGroup;
    if (!primary) return directoryGroup == 0 ? NoGroup : directoryGroup;
    if (directoryGroup == *primary || std::find(groups.begin(), groups.end(), directoryGroup) != groups.end())
        return directoryGroup;
    return *primary;
}

bool ActsAsAnotherAccount(const struct stat& directory) { return ::geteuid() == 0 && directory.st_uid != 0; }

bool ActAsDirectoryOwner(const struct stat& directory, std::string& error) {
    if (!ActsAsAnotherAccount(directory)) return true;
    const uid_t user = directory.st_uid;
    const AccountEntry entry = LookUpAccount(user);
    std::optional<gid_t> primary;
    std::vector<gid_t> groups;
    if (entry.lookup == AccountLookup::Found) {
        primary = entry.primary;
        groups = GroupsOf(entry);
    }
    const gid_t group = ActingGroup(directory.st_gid, entry.lookup, primary, groups);
    std::string who = "cannot act as " + AccountText(user) + ", the owner of the door's directory: ";
    // Groups go before the user, since setgroups and setresgid need the rights that setresuid
    // gives away. An empty list still has to be set, or root's own supplementary groups would
    // stay.
    if (::setgroups(groups.size(), groups.empty() ? nullptr : groups.data()) != 0) {
        error = who + Failed("setgroups");
        return false;
    }
    if (::setresgid(group, group, group) != 0) {
        error = who + Failed("setresgid");
        return false;
    }
    if (::setresuid(user, user, user) != 0) {
        error = who + Failed("setresuid");
        return false;
    }
    // Permanent: no way back to root may be left.
    uid_t real = 0, effective = 0, saved = 0;
    // The saved id counts too: left at 0, it would let the process become root again. setuid(0) is
    // tried last and must fail.
    if (::getresuid(&real, &effective, &saved) != 0 || real != user || effective != user || saved != user ||
        ::setuid(0) == 0) {
        error = who + "root's rights remained";
        return false;
    }
    // The kernel makes a process that changed identity undumpable; keep it so,
    // so the account cannot trace what root started.
    if (::prctl(PR_SET_DUMPABLE, 0) != 0) {
        error = who + Failed("prctl");
        return false;
    }
    MarkActingAsDirectoryOwner();
    return true;
}

}  // namespace platform
