// Accounts as the file layer's reports name them.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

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
