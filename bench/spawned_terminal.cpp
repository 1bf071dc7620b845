/*
 * Runs a program on a new pseudo-terminal and measures it from the master side: its raw output,
 * CPU time and memory. The constructor starts the child and finds its CPU clock, Send types to it,
 * and the destructor kills and reaps it. Both waiting methods go through ReadOnce, which appends
 * to the shared output buffer, so bytes read by one call still count in the next. Nothing reads in
 * the background: output waits in the terminal until a caller asks for it.
 */
#include "bench/spawned_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace bench {
namespace {

// The default argument takes errno at the call; posix_spawn and clock_getcpuclockid return their
// error instead, so their callers pass it.
std::runtime_error SystemError(const std::string& what, int error = errno) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

}  // namespace

// Inherited entries named in either list are dropped before `set` is appended, so TERM=dumb with
// TERM=xterm in `set` leaves only the latter.
std::vector<std::string> Environment(const std::vector<std::string>& unset, const std::vector<std::string>& set) {
    auto named = [](const std::string& entry, const std::vector<std::string>& names) {
        // Without a '=' the whole entry is the name, so both "TERM" and "TERM=xterm" match TERM.
        const std::string name = entry.substr(0, entry.find('='));
        for (const std::string& other : names)
            if (other.substr(0, other.find('=')) == name) return true;
        return false;
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!named(*entry, unset) && !named(*entry, set)) environment.emplace_back(*entry);
    environment.insert(environment.end(), set.begin(), set.end());
    return environment;
}

SpawnedTerminal::SpawnedTerminal(const Launch& launch, int columns, int rows) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) throw SystemError("posix_openpt");
    std::array<char, 128> slave{};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, slave.data(), slave.size()) != 0)
        throw SystemError("the pseudo-terminal's slave");
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    // Set before the spawn, so the child finds the right size at its first query.
    if (::ioctl(master, TIOCSWINSZ, &size) != 0) throw SystemError("TIOCSWINSZ");

    std::vector<std::string> arguments = launch.arguments;
    arguments.insert(arguments.begin(), launch.program);
    std::vector<char*> argv, envp;
    // argv and envp point into these local strings, which must stay unchanged until posix_spawn
    // returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = launch.environment;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    // A new session whose first terminal opened, the slave, becomes its
    // controlling terminal; signals as a shell leaves them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order: the slave must be open as standard input before it is
    // duplicated to the other two.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave.data(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!launch.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, launch.workingDirectory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A blocked or ignored signal would survive the exec, so the mask is emptied and each action
    // reset to its default.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Taken before the spawn, so times measured from it include process creation.
    started = Clock::now();
    const int failed = ::posix_spawn(&pid, launch.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        ::close(master);
        throw SystemError("posix_spawn " + launch.program, failed);
    }
    if (const int error = ::clock_getcpuclockid(pid, &cpuClock); error != 0) throw SystemError("clock_getcpuclockid", error);
}

SpawnedTerminal::~SpawnedTerminal() {
    // kill with zero or a negative pid would signal a group or more, hence the check.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (master >= 0) ::close(master);
}

// A write may take only part of the bytes; the loop sends the rest and repeats an interrupted
// call.
void SpawnedTerminal::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(master, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw SystemError("writing to the terminal");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Makes at most one read, of up to 64 KiB; false means that the wait ran out or a signal
// interrupted it.
bool SpawnedTerminal::ReadOnce(std::chrono::milliseconds wait) {
    pollfd ready{master, POLLIN, 0};
    const int count = ::poll(&ready, 1, static_cast<int>(wait.count()));
    if (count < 0 && errno == EINTR) return false;
    if (count < 0) throw SystemError("poll");
    if (count == 0) return false;
    std::array<char, 1 << 16> bytes;
    const ssize_t read = ::read(master, bytes.data(), bytes.size());
    if (read < 0 && errno == EINTR) return false;
    // EIO: the program has ended and the slave is closed.
    if (read <= 0) throw std::runtime_error("the terminal closed: the program ended");
    output.append(bytes.data(), static_cast<std::size_t>(read));
    return true;
}

// `total` counts from the start of the output buffer, not from this call; with enough bytes
// already there it returns at once. The last read may go past `total`.
Clock::time_point SpawnedTerminal::ReadUntil(std::size_t total, std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    while (output.size() < total) {
        // Rounded up, since 0.4 ms cut to 0 would end the wait before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left <= std::chrono::milliseconds::zero())
            throw std::runtime_error("no more than " + std::to_string(output.size()) + " of " + std::to_string(total) +
                                     " bytes came within the deadline");
        ReadOnce(left);
    }
    return Clock::now();
}

// Each read starts the quiet period anew. The deadline is checked only after a read: with 50 ms of
// quiet and a 1000 ms deadline, output last read at 990 ms returns at about 1040 ms. The reference
// is to the live buffer, which later reads extend.
const std::string& SpawnedTerminal::ReadUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    while (ReadOnce(quiet))
        if (Clock::now() > end) throw std::runtime_error("the program's output did not stop within the deadline");
    return output;
}

// The clock covers all of the child's threads and can be read while it runs; 1 s and 2,500,999 ns
// give 1,002,500 µs.
std::chrono::microseconds SpawnedTerminal::Cpu() const {
    timespec time{};
    if (::clock_gettime(cpuClock, &time) != 0) throw SystemError("the child's CPU clock");
    return std::chrono::microseconds(time.tv_sec * 1'000'000LL + time.tv_nsec / 1000);
}

Memory SpawnedTerminal::ReadMemory() const {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory;
    bool read = false;
    std::string line;
    while (std::getline(rollup, line)) {
        auto field = [&](std::string_view name, long& into) {
            // The names include the colon, so "Pss:" does not also take in lines such as
            // "Pss_Anon:".
            if (line.rfind(name, 0) != 0) return;
            // stol skips the padding and stops at the unit: "Pss:    120 kB" adds 120.
            into += std::stol(line.substr(name.size()));
            read = true;
        };
        field("Private_Dirty:", memory.privateDirtyKiB);
        field("Private_Clean:", memory.privateCleanKiB);
        field("Pss:", memory.proportionalKiB);
    }
    // A file that cannot be opened yields no lines, so without this check it would pass for zero
    // memory.
    if (!read) throw std::runtime_error("/proc/" + std::to_string(pid) + "/smaps_rollup could not be read");
    return memory;
}

}  // namespace bench
