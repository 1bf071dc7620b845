// Accounts: an account's entry in the user database, asked with a buffer
// that grows until the entry fits (so a long entry is never taken for a
// missing one), and accounts as the file layer's reports name them.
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


// An account as reports name it: its login name, else "uid N".
std::string AccountText(uid_t user);

// The account this run does its file work as, for reports: "bbs", or "bbs
// (the directory's owner, whom this run acts as)".
std::string ActingAccountText();

// Whether this run took another account's identity (host/acting_account.h
// takes it and marks it here).
bool ActsAsDirectoryOwner();
void MarkActingAsDirectoryOwner();

}  // namespace platform
