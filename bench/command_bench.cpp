// The scripted commands' cost from start to end, without a terminal, beside
// --version: --show and --get read at most two small files, --set also saves
// one. Prints a Markdown table; exits 1 when a command takes ten times
// --version's time or more (another order), 2 when a run failed. A save waits
// for the disk (the file and its directory flushed), so it is held to
// --version's CPU time rather than its wall time.
//
//   command_bench [--runs N]
#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr double OrderBudget = 10.0;

struct Timing {
    microseconds wall{0}, cpu{0};
};

microseconds Micros(const timeval& time) { return microseconds(time.tv_sec * 1'000'000 + time.tv_usec); }

// One run as a script starts it: no terminal (a new session), standard input
// from /dev/null, the output thrown away. False when it did not end with 0.
bool RunOnce(const std::string& program, std::vector<std::string> arguments, Timing& timing) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    Clock::time_point start = Clock::now();
    pid_t child = -1;
    int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return false;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) return false;
    timing.wall = std::chrono::duration_cast<microseconds>(Clock::now() - start);
    timing.cpu = Micros(usage.ru_utime) + Micros(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median wall and CPU time of `runs` runs; arguments(i) gives run i's command line.
template <typename Arguments>
Timing Measure(const e2e::ProgramDirectory& home, int runs, Arguments arguments, bool& failed) {
    std::vector<microseconds> walls, cpus;
    for (int i = 0; i < runs; ++i) {
        Timing timing;
        if (!RunOnce(home.Program(), arguments(i), timing)) failed = true;
        walls.push_back(timing.wall);
        cpus.push_back(timing.cpu);
    }
    return {Median(walls), Median(cpus)};
}

std::string Millis(microseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", static_cast<double>(time.count()) / 1000.0);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 31;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[++i]));

    e2e::ProgramDirectory home;
    home.Write("lastuser.CFG", e2e::Bytes(25, 7));
    home.Write("FLGPROT.CFG", e2e::Bytes(1793, 'x'));
    bool failed = false;
    auto fixed = [](std::vector<std::string> arguments) { return [arguments](int) { return arguments; }; };
    struct Row {
        std::string command;
        Timing timing;
        bool saves = false;
    };
    Timing version = Measure(home, runs, fixed({"--version"}), failed);
    std::vector<Row> rows = {
        {"--show", Measure(home, runs, fixed({"--show"}), failed)},
        {"--show --json", Measure(home, runs, fixed({"--show", "--json"}), failed)},
        {"--get colour.number", Measure(home, runs, fixed({"--get", "colour.number"}), failed)},
        // Every run changes the value, so every run saves lastuser.CFG.
        {"--set colour.number=N (saved)",
         Measure(home, runs, [](int i) {
             return std::vector<std::string>{"--set", "colour.number=" + std::to_string(1 + i % 15)};
         }, failed), true},
        {"--set protocol.1.name=N (saved)",
         Measure(home, runs, [](int i) {
             return std::vector<std::string>{"--set", "protocol.1.name=p" + std::to_string(i)};
         }, failed), true},
        {"--set colour.name=7 (unchanged)", Measure(home, runs, fixed({"--set", "colour.name=7"}), failed)},
    };

    std::printf("Scripted commands without a terminal (median of %d runs; wall from spawn to end):\n\n", runs);
    std::printf("| Command | Wall | CPU | × --version | Budget | Result |\n|---|---|---|---|---|---|\n");
    std::printf("| --version | %s | %s | 1.00 | — | — |\n", Millis(version.wall).c_str(), Millis(version.cpu).c_str());
    bool overBudget = false;
    for (const Row& row : rows) {
        auto ratio = [](microseconds ours, microseconds theirs) {
            return static_cast<double>(ours.count()) / static_cast<double>(std::max<long>(1, theirs.count()));
        };
        double times = row.saves ? ratio(row.timing.cpu, version.cpu) : ratio(row.timing.wall, version.wall);
        bool pass = times < OrderBudget;
        overBudget |= !pass;
        std::printf("| %s | %s | %s | %.2f (%s) | < %.0f× | %s |\n", row.command.c_str(), Millis(row.timing.wall).c_str(),
                    Millis(row.timing.cpu).c_str(), times, row.saves ? "CPU" : "wall", OrderBudget,
                    pass ? "PASS" : "FAIL");
    }
    if (failed) {
        std::fprintf(stderr, "command_bench: a run did not end with 0\n");
        return 2;
    }
    return overBudget ? 1 : 0;
}
