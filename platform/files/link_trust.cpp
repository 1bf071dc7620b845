/*
 * Tests the owners of the links in the order given, stops at the first one the header's rule turns
 * down, and words a refusal from account names the caller supplies.
 */
#include "platform/files/link_trust.h"

#include <unistd.h>

#include <algorithm>

namespace platform {

std::optional<uid_t> UnfollowedLink(std::span<const uid_t> linkOwners, uid_t reachedOwner) {
    // Most names are reached through no link: no account to ask for.
    if (linkOwners.empty()) return std::nullopt;
    const uid_t acting = ::geteuid();
    // Each link is judged against the final owner: link owners {0, 7}, reached 8 and acting 9 give
    // 7.
    auto refused = std::find_if(linkOwners.begin(), linkOwners.end(),
                                [&](uid_t owner) { return !LinkMayBeFollowed(owner, reachedOwner, acting); });
    if (refused == linkOwners.end()) return std::nullopt;
    return *refused;
}

std::string UnfollowedLinkCause(std::string_view linkOwner, std::string_view reachedOwner, std::string_view what) {
    return "a symbolic link of " + std::string(linkOwner) + " to " + std::string(what) + " of " +
           std::string(reachedOwner) + ", not followed";
}

}  // namespace platform
