// The scripted commands' cost from start to end, without a terminal, beside
// --version: --show and --get read at most two small files, --set also saves
// one. A save waits for the disk (the file and its directory flushed), so it is
// held to --version's CPU time rather than its wall time. Then --get beside
// its floor, a C program linked as the program is that reads the 25 bytes and
// writes them, in rounds of the two in a random order. Prints Markdown tables;
// exits 1 when a command takes ten times --version's time or more (another
// order) or --get misses its budget, 2 when a run failed.
//
//   command_bench [--runs N] [--rounds N] [--program PATH] [--get-floor PATH]
#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/linkage.h"
#include "bench/paired_rounds.h"
#include "tests/e2e/program_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr double OrderBudget = 10.0;
constexpr double GetFloorBudget = 1.2;  // wall and CPU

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

// --get and its floor in `rounds` rounds, the two in a random order each;
// prints their rows. False when --get misses its budget.
bool CompareGetWithFloor(const e2e::ProgramDirectory& home, const std::string& getFloor, int rounds, bool& failed) {
    struct Subject {
        std::string program;
        std::vector<std::string> arguments;
        std::vector<double> wall, cpu;  // µs, round by round
    };
    std::vector<Subject> subjects = {{home.Program(), {"--get", "colour.number"}, {}, {}},
                                     {getFloor, {home.File("lastuser.CFG")}, {}, {}}};
    std::random_device seed;
    std::mt19937 random(seed());
    std::vector<std::size_t> order = {0, 1};
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t s : order) {
            Timing timing;
            if (!RunOnce(subjects[s].program, subjects[s].arguments, timing)) failed = true;
            subjects[s].wall.push_back(static_cast<double>(timing.wall.count()));
            subjects[s].cpu.push_back(static_cast<double>(timing.cpu.count()));
        }
    }
    std::printf("--get colour.number beside its floor (%s), %d rounds:\n\n", bench::Linkage(getFloor).c_str(), rounds);
    std::printf("| Figure | --get | Floor | Paired ratio, median [IQR] | Budget | Result |\n|---|---|---|---|---|---|\n");
    bool pass = true;
    for (const auto& [name, figure] : {std::pair{"wall", &Subject::wall}, std::pair{"CPU", &Subject::cpu}}) {
        const std::vector<double>& ours = subjects[0].*figure;
        const std::vector<double>& theirs = subjects[1].*figure;
        const bench::Quartiles ratio = bench::QuartilesOf(bench::PairedRatios(ours, theirs));
        const bool met = ratio.median <= GetFloorBudget;
        pass &= met;
        std::printf("| %s | %.0f µs | %.0f µs | %.2f [%.2f–%.2f] | ≤ %.1f× | %s |\n", name, bench::QuartilesOf(ours).median,
                    bench::QuartilesOf(theirs).median, ratio.median, ratio.lower, ratio.upper, GetFloorBudget,
                    met ? "PASS" : "**FAIL**");
    }
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 31, rounds = 101;
    std::string program, getFloor = BENCH_GET_FLOOR_PATH;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--runs") runs = std::max(1, std::atoi(argv[++i]));
        else if (name == "--rounds") rounds = std::max(1, std::atoi(argv[++i]));
        else if (name == "--program") program = argv[++i];
        else if (name == "--get-floor") getFloor = argv[++i];
    }

    e2e::ProgramDirectory home;
    if (!program.empty()) {
        std::filesystem::remove(home.Program());
        std::filesystem::create_symlink(std::filesystem::absolute(program), home.Program());
    }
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
    std::printf("\n");
    overBudget |= !CompareGetWithFloor(home, getFloor, rounds, failed);
    if (failed) {
        std::fprintf(stderr, "command_bench: a run did not end with 0\n");
        return 2;
    }
    return overBudget ? 1 : 0;
}
