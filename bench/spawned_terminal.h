// A program started on a pseudo-terminal of its own by posix_spawn, as a shell
// starts one: the benchmark's clock runs from just before the spawn to the read
// that brings a given byte, and the child's CPU is read from its own CPU clock
// at that moment, while it still runs. Nothing of the benchmark's own process
// is copied into the child (glibc's spawn shares the parent's memory until the
// exec), so the start-up measured is the program's.
//
//   bench::SpawnedTerminal terminal(launch);
//   terminal.ReadUntil(frameBytes, deadline);   // the time of the last byte
//   std::chrono::microseconds cpu = terminal.Cpu();
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct Launch {
    std::string program;
    std::vector<std::string> arguments;    // after argv[0], which is `program`
    std::vector<std::string> environment;  // the whole environment, NAME=value
    std::string workingDirectory;
};

// The caller's environment without the variables named in `unset`, with `set` added.
std::vector<std::string> Environment(const std::vector<std::string>& unset, const std::vector<std::string>& set);

// The program's private pages and proportional share, from /proc/PID/smaps_rollup.
struct Memory {
    long privateDirtyKiB = 0;  // heap, stacks, data and relocated pages: the program's own
    long privateCleanKiB = 0;  // pages of files mapped by it alone, its code: page cache
    long proportionalKiB = 0;
};

class SpawnedTerminal {
public:
    // Starts the program on a new terminal of 80x25 whose controlling
    // process it is; throws std::runtime_error when that fails.
    explicit SpawnedTerminal(const Launch& launch, int columns = 80, int rows = 25);
    ~SpawnedTerminal();
    SpawnedTerminal(const SpawnedTerminal&) = delete;
    SpawnedTerminal& operator=(const SpawnedTerminal&) = delete;

    // Bytes typed on the terminal.
    void Send(std::string_view bytes);
    // Reads until `total` bytes have come since the start; the time just after
    // the read that brought the last of them. Throws when the deadline passes
    // or the terminal closes first.
    Clock::time_point ReadUntil(std::size_t total, std::chrono::milliseconds deadline);
    // Reads until nothing more comes for `quiet`; what came since the start.
    const std::string& ReadUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds deadline);

    // Every byte read so far.
    const std::string& Output() const { return output; }
    Clock::time_point Started() const { return started; }
    // The child's CPU (user and system) so far.
    std::chrono::microseconds Cpu() const;
    Memory ReadMemory() const;
    pid_t Pid() const { return pid; }

private:
    // One read after waiting at most `wait`; false when nothing came.
    bool ReadOnce(std::chrono::milliseconds wait);

    int master = -1;
    pid_t pid = -1;
    clockid_t cpuClock{};
    Clock::time_point started;
    std::string output;
};

}  // namespace bench
