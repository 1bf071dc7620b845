#include "platform/files/account_text.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

bool switched = false;

}  // namespace

std::string AccountText(uid_t user) {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return "uid " + std::to_string(user);
}

std::string ActingAccountText() {
    std::string text = AccountText(::geteuid());
    if (switched) text += " (the directory's owner, whom this run acts as)";
    return text;
}

bool ActsAsDirectoryOwner() { return switched; }

void MarkActingAsDirectoryOwner() { switched = true; }

}  // namespace platform
