// An account's entry in the user database, asked with a buffer that grows
// until the entry fits, so a long entry is never taken for a missing one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace platform {

enum class AccountLookup : std::uint8_t {
    Found,
    NoEntry,  // the database answered: no such account
    Failed,   // it could not answer (an I/O error, a service down, an entry past any buffer)
};

struct AccountEntry {
    AccountLookup lookup = AccountLookup::NoEntry;
    std::string name;  // Found: the login name
    gid_t primary = 0;  // Found: the primary group
    int error = 0;      // Failed: the errno
};

AccountEntry LookUpAccount(uid_t user);

}  // namespace platform
