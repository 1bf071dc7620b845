#include "platform/files/link_trust.h"

#include <unistd.h>

#include <algorithm>

#include "platform/files/account_text.h"

namespace platform {

std::optional<uid_t> UnfollowedLink(std::span<const uid_t> linkOwners, uid_t reachedOwner) {
    const uid_t acting = ::geteuid();
    auto refused = std::find_if(linkOwners.begin(), linkOwners.end(),
                                [&](uid_t owner) { return !LinkMayBeFollowed(owner, reachedOwner, acting); });
    if (refused == linkOwners.end()) return std::nullopt;
    return *refused;
}

std::string UnfollowedLinkCause(uid_t linkOwner, uid_t reachedOwner, std::string_view what) {
    return "a symbolic link of " + AccountText(linkOwner) + " to " + std::string(what) + " of " +
           AccountText(reachedOwner) + ", not followed";
}

}  // namespace platform
