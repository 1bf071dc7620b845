#include "platform/files/account_text.h"

#include <unistd.h>

#include "platform/files/user_database.h"

namespace platform {
namespace {

bool switched = false;

}  // namespace

std::string AccountText(uid_t user) {
    AccountEntry entry = LookUpAccount(user);
    return entry.lookup == AccountLookup::Found ? entry.name : "uid " + std::to_string(user);
}

std::string ActingAccountText() {
    std::string text = AccountText(::geteuid());
    if (switched) text += " (the directory's owner, whom this run acts as)";
    return text;
}

bool ActsAsDirectoryOwner() { return switched; }

void MarkActingAsDirectoryOwner() { switched = true; }

}  // namespace platform
