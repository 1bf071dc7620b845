// Root's run in a directory that belongs to another account does all its work
// as that account: the owner's uid, the directory's group, and the owner's
// supplementary groups from the user database where it has an entry (none
// where it has not, or where the database fails); the directory's group only
// where the owner belongs to it (ActingGroup). The switch is permanent and comes before the first file
// is opened, so the kernel itself keeps the run to what that account may
// touch, and what the run makes is that account's.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <span>
#include <string>

#include "platform/files/account_text.h"

namespace platform {

// The group root's run acts with: the directory's group when the owner belongs
// to it (its primary group or one of its groups in the user database), else the
// owner's primary group, so the account never gains a group it was not given.
// An owner without an entry (no `primary`) takes the directory's group, except
// root's group, which becomes nogroup (65534); one the database could not
// answer for takes nogroup, with no supplementary group.
gid_t ActingGroup(gid_t directoryGroup, AccountLookup lookup, std::optional<gid_t> primary,
                  std::span<const gid_t> groups);

// Root's run in a directory that is not root's: ActAsDirectoryOwner takes
// the owner's identity.
bool ActsAsAnotherAccount(const struct stat& directory);

// Takes the identity of the directory's owner when running as root and the
// directory is not root's; does nothing otherwise. False, with the reason,
// when the switch could not be made completely (the run must stop).
bool ActAsDirectoryOwner(const struct stat& directory, std::string& error);

}  // namespace platform
