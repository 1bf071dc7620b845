/*
 * Turns a user id into text: LookUpAccount asks the system's account database, AccountText falls
 * back to the number, and ActingAccountText adds a note once MarkActingAsDirectoryOwner has set
 * the flag in Files.
 */
#include "platform/files/account_text.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/files_state.h"

namespace platform {
namespace {

constexpr std::size_t FirstBuffer = 16384;
constexpr std::size_t LargestBuffer = std::size_t{1} << 24;


}  // namespace

AccountEntry LookUpAccount(uid_t user) {
    AccountEntry answer;
    // ERANGE means the buffer was too small, so it doubles from 16384 bytes up to 16777216, eleven
    // tries at most.
    for (std::size_t size = FirstBuffer; size <= LargestBuffer; size *= 2) {
        std::vector<char> buffer(size);
        passwd entry {};
        passwd* found = nullptr;
        int error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE) continue;
        // POSIX lets "not found" come as one of these besides 0.
        if (found == nullptr && (error == 0 || error == ENOENT || error == ESRCH || error == EBADF || error == EPERM))
            return answer;
        if (found == nullptr) {
            answer.lookup = AccountLookup::Failed;
            answer.error = error;
            return answer;
        }
        answer.lookup = AccountLookup::Found;
        // pw_name points into buffer, which is gone after the return, so the answer needs its own
        // copy.
        answer.name = found->pw_name;
        answer.primary = found->pw_gid;
        return answer;
    }
    answer.lookup = AccountLookup::Failed;
    answer.error = ERANGE;
    return answer;
}

std::string AccountText(uid_t user) {
    AccountEntry entry = LookUpAccount(user);
    // A failed lookup reads the same as a missing account: both give, say, "uid 1000".
    return entry.lookup == AccountLookup::Found ? entry.name : "uid " + std::to_string(user);
}

std::string ActingAccountText() {
    std::string text = AccountText(::geteuid());
    if (Files.actsAsDirectoryOwner) text += " (the directory's owner, whom this run acts as)";
    return text;
}

bool ActsAsDirectoryOwner() { return Files.actsAsDirectoryOwner; }

void MarkActingAsDirectoryOwner() { Files.actsAsDirectoryOwner = true; }

}  // namespace platform
