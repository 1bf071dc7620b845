// Which symbolic links the program follows: the one rule for the door's files,
// the debug log and every link on the way to the door's directory. A link is
// followed when root or the account this run acts as owns it, or when what it
// leads to belongs to the link's own owner. So an account's links to its own
// files work for every sysop of its group, while no account's link can lead
// another account's run (root's or a sysop's) into a file of a third account.
// What the link leads to is judged by the status of what was opened, never by
// a second look at the path.
#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

constexpr bool LinkMayBeFollowed(uid_t linkOwner, uid_t reachedOwner, uid_t actingAccount) {
    return linkOwner == 0 || linkOwner == actingAccount || linkOwner == reachedOwner;
}

// The owner of the first link on a way that may not be followed to what
// `reachedOwner` owns, for the account this run acts as (geteuid); nothing
// when every link may be.
std::optional<uid_t> UnfollowedLink(std::span<const uid_t> linkOwners, uid_t reachedOwner);

// Why such a link was refused, naming both accounts as account_text.h names
// them: "a symbolic link of bbs to a file of op, not followed" (`what` "a file"
// or "a directory").
std::string UnfollowedLinkCause(std::string_view linkOwner, std::string_view reachedOwner, std::string_view what);

}  // namespace platform
