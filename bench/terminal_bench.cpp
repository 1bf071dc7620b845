// The terminal benchmark of lastuser-setup on a pseudo-terminal of 80x25
// (xterm-256color): start-up to the first frame, CPU per key typed back to back
// and paced, the program's own memory after the keys, and bytes on the wire per
// key against the fewest a terminal needs. Each figure is set beside floors in
// the same run: the C floor, a C program linked with the shared C library that
// writes the program's own first frame in one call and answers each key with
// the program's own answer in one call; the terminfo floor, the same program
// linked with libtinfo, reading the terminal's entry before its write; and
// dialog --menu. Every subject is started by posix_spawn, the subjects of a
// round in a new random order; the ratios are those of runs made in the same
// round. Prints Markdown with a budget and PASS/FAIL per figure; exits 1 when
// a budget fails, 2 when a measurement could not be made.
//
//   terminal_bench [--rounds N] [--keys N] [--key-rounds N] [--paced-rounds N]
//                  [--program PATH] [--dialog PATH] [--floor PATH] [--terminfo-floor PATH]
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/linkage.h"
#include "bench/minimum_bytes.h"
#include "bench/paired_rounds.h"
#include "bench/spawned_terminal.h"
#include "tests/e2e/pty_harness.h"

namespace {

using namespace std::chrono_literals;
using bench::Clock;
using bench::Launch;
using bench::Memory;
using bench::Quartiles;
using bench::SpawnedTerminal;
using e2e::Keystroke;
using e2e::PtyOptions;
using e2e::PtySession;
using e2e::ScreenPicture;
using std::chrono::microseconds;

constexpr auto FrameQuiet = 200ms;  // nothing more after a frame for this long: it stands
constexpr auto KeyQuiet = 150ms;    // the same after a key whose bytes are counted
constexpr auto Settle = 20ms;       // after the keys to the measured field, before the clock starts
constexpr auto Pace = 2ms;          // between the keys of a paced run
constexpr auto Deadline = 5000ms;

// Budgets.
constexpr double StartTerminfoFloorBudget = 1.3;  // wall and CPU
constexpr double KeyCpuFloorBudget = 1.3;         // back to back and paced
constexpr long DirtyMemoryBudgetKiB = 240;
constexpr double FirstFrameBytesBudget = 1.1;
constexpr double KeyBytesBudget = 1.2;
// The floor against itself: what the bench's own order and timing can move.
constexpr double SelfRatioTolerance = 0.05;
constexpr int FewestStartRounds = 101;

struct Options {
    std::string program = LASTUSER_SETUP_PATH;
    std::string dialog = "/usr/bin/dialog";
    std::string floor = BENCH_FLOOR_PATH;
    std::string terminfoFloor = BENCH_TERMINFO_FLOOR_PATH;
    int rounds = 201;
    int keys = 2000;
    int keyRounds = 31;
    int pacedRounds = 5;
};

constexpr Keystroke Key(VTermKey key) { return Keystroke{key, 0}; }
constexpr Keystroke Char(char32_t character) { return Keystroke{VTERM_KEY_NONE, character}; }

constexpr Keystroke Enter = Key(VTERM_KEY_ENTER);
constexpr Keystroke Up = Key(VTERM_KEY_UP);
constexpr Keystroke Down = Key(VTERM_KEY_DOWN);
constexpr Keystroke Backspace = Key(VTERM_KEY_BACKSPACE);

std::vector<Keystroke> Repeated(Keystroke key, int times) { return std::vector<Keystroke>(times, key); }

// Columns x to x + length - 1 of row y as UTF-8.
std::string TextAt(const ScreenPicture& picture, int x, int y, int length) {
    std::u32string text;
    for (int column = x; column < x + length; ++column) {
        const std::u32string& glyph = picture.At(column, y).glyph;
        text += glyph.empty() ? std::u32string(U" ") : glyph;
    }
    return e2e::Utf8(text);
}

// ---------------------------------------------------------------------------
// The programs as they are started.

// The caller's environment without the variables that would change what the
// programs do, on a UTF-8 xterm-256color of 80x25.
PtyOptions ProgramOptions(std::string program, std::vector<std::string> arguments, std::string workingDirectory) {
    PtyOptions options;
    options.program = std::move(program);
    options.arguments = std::move(arguments);
    options.workingDirectory = std::move(workingDirectory);
    options.unset = {"COLORTERM", "ESCDELAY", "QX_DEBUG", "RASEM", "LINES", "COLUMNS", "DIALOGRC"};
    options.environment = {"LC_ALL=C.UTF-8"};
    options.term = "xterm-256color";
    return options;
}

// The program keeps its files beside itself: it runs as a link in a directory
// of its own, which holds a protocol list of three entries.
class ProgramDirectory {
public:
    explicit ProgramDirectory(const std::string& program) {
        std::string pattern = (std::filesystem::temp_directory_path() / "lastuser-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        std::filesystem::create_symlink(std::filesystem::absolute(program), root / "lastuser-setup");
        WriteProtocols();
    }
    ~ProgramDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    ProgramDirectory(const ProgramDirectory&) = delete;
    ProgramDirectory& operator=(const ProgramDirectory&) = delete;

    std::string Program() const { return (root / "lastuser-setup").string(); }
    std::string Path() const { return root.string(); }

private:
    // Eleven records of three counted texts (40, 60 and 60 characters).
    void WriteProtocols() const {
        std::string file;
        auto counted = [&](std::string_view text, std::size_t capacity) {
            file += static_cast<char>(text.size());
            file += text;
            file.append(capacity - text.size(), '\0');
        };
        const std::vector<std::string_view> names = {"Zmodem", "Ymodem-G", "Xmodem-1K"};
        for (std::size_t i = 0; i < 11; ++i) {
            const bool listed = i < names.size();
            counted(listed ? names[i] : "", 40);
            counted(listed ? "xfer send /P%1 @%2" : "", 60);
            counted(listed ? "xfer receive /P%1 *U" : "", 60);
        }
        std::ofstream(root / "FLGPROT.CFG", std::ios::binary) << file;
    }

    std::filesystem::path root;
};

struct Subject {
    PtyOptions launch;
    std::function<bool(const PtySession&)> frameStands;  // the first frame is complete
};

bool SetupScreenStands(const PtySession& terminal) {
    return terminal.ShowsText("Press ESC to save") && terminal.CursorX() == 32 && terminal.CursorY() == 4;
}

Subject Setup(const ProgramDirectory& directory, std::vector<std::string> arguments) {
    Subject subject;
    subject.launch = ProgramOptions(directory.Program(), std::move(arguments), directory.Path());
    if (subject.launch.arguments.empty()) {
        subject.frameStands = SetupScreenStands;
    } else {
        subject.frameStands = [](const PtySession& terminal) {
            return terminal.ShowsText("Protocol-listing") && terminal.ShowsText("10");
        };
    }
    return subject;
}

// dialog's menu of ten protocols, about the size of the program's own list.
Subject Dialog(const Options& options, const ProgramDirectory& directory) {
    Subject subject;
    subject.launch = ProgramOptions(options.dialog, {"--menu", "Choose a protocol", "20", "60", "10"}, directory.Path());
    const std::vector<std::string> names = {"Zmodem", "Ymodem-G", "Xmodem-1K", "Kermit",  "Ymodem",
                                            "Xmodem", "Zmodem-8K", "Sealink",  "Telink", "Hydra"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        subject.launch.arguments.push_back(std::to_string(i + 1));
        subject.launch.arguments.push_back(names[i]);
    }
    subject.frameStands = [](const PtySession& terminal) {
        return terminal.ShowsText("Hydra") && terminal.ShowsText("<Cancel>");
    };
    return subject;
}

// A floor, writing the bytes of the setup screen's first frame from the first
// file, then answering keys with the other files' bytes by turns.
Subject Floor(const std::string& floor, const ProgramDirectory& directory, std::vector<std::string> files) {
    Subject subject;
    subject.launch = ProgramOptions(floor, std::move(files), directory.Path());
    subject.frameStands = SetupScreenStands;
    return subject;
}

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void AwaitFirstFrame(PtySession& terminal, const Subject& subject) {
    if (!terminal.WaitForSettled([&] { return subject.frameStands(terminal); }, FrameQuiet, Deadline))
        throw Failure(subject.launch.program + ": the first frame did not stand within the deadline; the screen:\n" +
                      terminal.ScreenText());
}

void TypeSettled(PtySession& terminal, const std::vector<Keystroke>& keys) {
    for (Keystroke key : keys) {
        terminal.Type(key);
        if (!terminal.WaitForSettled([] { return true; }, KeyQuiet, Deadline)) throw Failure("the program ended while keys were typed");
    }
}

// ---------------------------------------------------------------------------
// Bytes, read back through libvterm.

// The first frame as the terminal shows it, with the fewest bytes that draw it.
struct FirstFrame {
    std::string bytes;
    std::size_t minimum = 0;
};

FirstFrame MeasureFirstFrame(const Subject& subject) {
    PtySession terminal(subject.launch);
    const ScreenPicture blank = terminal.Picture();
    AwaitFirstFrame(terminal, subject);
    return {terminal.Output(), bench::MinimumBytes(blank, terminal.Picture())};
}

struct KeyCase {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<Keystroke> before;  // to the place where the key is measured
    Keystroke key;
    // What the key must have done, so the bytes counted are the bytes of that change.
    std::function<bool(const ScreenPicture&)> done;
};

std::vector<KeyCase> KeyCases() {
    auto concat = [](std::vector<Keystroke> keys, Keystroke last) {
        keys.push_back(last);
        return keys;
    };
    return {
        {"Up in a colour field", {}, {Enter, Enter}, Up,
         [](const ScreenPicture& p) { return TextAt(p, 32, 6, 3) == "2  "; }},
        {"Enter to the next field", {}, {}, Enter, [](const ScreenPicture& p) { return p.cursorRow == 5; }},
        {"Space on a toggle", {}, Repeated(Enter, 11), Char(' '),
         [](const ScreenPicture& p) { return TextAt(p, 63, 4, 4) == "YEAH"; }},
        {"Digit in the prompt column", {}, concat(Repeated(Enter, 14), Backspace), Char('5'),
         [](const ScreenPicture& p) { return TextAt(p, 63, 9, 1) == "5"; }},
        {"Down in the protocol list", {"qzt"}, {}, Down,
         [](const ScreenPicture& p) {
             // White on blue for the selected entry (231 on 19), black on blue for the one left.
             return p.At(10, 5).foreground.index == 231 && p.At(10, 4).foreground.index == 16;
         }},
        {"Typed character in a protocol field", {"qzt"}, {Enter}, Char('x'),
         [](const ScreenPicture& p) { return TextAt(p, 25, 9, 7) == "xZmodem"; }},
    };
}

struct KeyBytes {
    std::size_t bytes = 0;
    std::size_t minimum = 0;
};

KeyBytes MeasureKey(const ProgramDirectory& directory, const KeyCase& keyCase) {
    const Subject subject = Setup(directory, keyCase.arguments);
    PtySession terminal(subject.launch);
    AwaitFirstFrame(terminal, subject);
    TypeSettled(terminal, keyCase.before);
    const ScreenPicture before = terminal.Picture();
    const std::size_t sent = terminal.Output().size();
    TypeSettled(terminal, {keyCase.key});
    const ScreenPicture after = terminal.Picture();
    if (!keyCase.done(after))
        throw Failure(keyCase.name + ": the key did not do what it should; the screen:\n" + terminal.ScreenText());
    return {terminal.Output().size() - sent, bench::MinimumBytes(before, after)};
}

// ---------------------------------------------------------------------------
// Time and CPU, each subject started by posix_spawn.

Launch Spawnable(const PtyOptions& options) {
    std::vector<std::string> unset = options.unset, set = options.environment;
    unset.push_back("TERM");
    if (!options.term.empty()) set.push_back("TERM=" + options.term);
    return {options.program, options.arguments, bench::Environment(unset, set), options.workingDirectory};
}

// What a subject writes, as a first run of it showed: its first frame, the
// answers to the keys that bring it to the measured place, and the answers to
// the two keys typed there by turns.
struct Script {
    std::string name;
    Launch launch;
    std::string frame;
    std::vector<std::string> before, beforeAnswers;
    std::array<std::string, 2> keys, answers;
};

Script Capture(std::string name, Launch launch, std::vector<std::string> before = {},
               std::array<std::string, 2> keys = {}) {
    Script script{std::move(name), std::move(launch), {}, std::move(before), {}, std::move(keys), {}};
    SpawnedTerminal terminal(script.launch);
    script.frame = terminal.ReadUntilQuiet(FrameQuiet, Deadline);
    auto answer = [&](const std::string& key) {
        const std::size_t sent = terminal.Output().size();
        terminal.Send(key);
        std::string bytes = terminal.ReadUntilQuiet(KeyQuiet, Deadline).substr(sent);
        if (bytes.empty()) throw Failure(script.name + ": no answer to a key");
        return bytes;
    };
    for (const std::string& key : script.before) script.beforeAnswers.push_back(answer(key));
    if (!script.keys[0].empty())
        for (std::size_t i = 0; i < script.keys.size(); ++i) script.answers[i] = answer(script.keys[i]);
    return script;
}

double Micros(Clock::duration time) { return std::chrono::duration<double, std::micro>(time).count(); }
double Micros(microseconds time) { return static_cast<double>(time.count()); }

struct StartSample {
    double wall = 0, cpu = 0;  // µs
};

// From just before the spawn to the read of the first frame's last byte; the
// child's CPU at that moment.
StartSample TimeStartUp(const Script& script) {
    SpawnedTerminal terminal(script.launch);
    const Clock::time_point last = terminal.ReadUntil(script.frame.size(), Deadline);
    const double cpu = Micros(terminal.Cpu());
    if (terminal.Output().compare(0, script.frame.size(), script.frame) != 0)
        throw Failure(script.name + ": a first frame unlike the one of its first run");
    return {Micros(last - terminal.Started()), cpu};
}

struct KeySample {
    double cpuPerKey = 0;  // µs
    Memory memory;         // after the keys, the screen standing
};

void SleepUntil(Clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec until{static_cast<time_t>(seconds.count()),
                         static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

// `keys` keys, the script's two by turns, each typed when the answer to the
// one before has come (and, paced, no sooner than `pace` after it was typed);
// the child's CPU from before the first to the last answer, per key.
KeySample TimeKeys(const Script& script, int keys, std::optional<Clock::duration> pace) {
    SpawnedTerminal terminal(script.launch);
    std::size_t total = script.frame.size();
    terminal.ReadUntil(total, Deadline);
    for (std::size_t i = 0; i < script.before.size(); ++i) {
        terminal.Send(script.before[i]);
        terminal.ReadUntil(total += script.beforeAnswers[i].size(), Deadline);
    }
    std::this_thread::sleep_for(Settle);
    const std::size_t first = total;
    const microseconds before = terminal.Cpu();
    Clock::time_point next = Clock::now();
    for (int i = 0; i < keys; ++i) {
        const std::size_t which = static_cast<std::size_t>(i % 2);
        terminal.Send(script.keys[which]);
        terminal.ReadUntil(total += script.answers[which].size(), Deadline);
        if (pace) SleepUntil(next += *pace);
    }
    const microseconds after = terminal.Cpu();
    const std::string& output = terminal.Output();
    for (std::size_t at = first, i = 0; at < total; at += script.answers[i % 2].size(), ++i)
        if (output.compare(at, script.answers[i % 2].size(), script.answers[i % 2]) != 0)
            throw Failure(script.name + ": an answer to key " + std::to_string(i + 1) + " unlike the first run's");
    return {Micros(after - before) / keys, terminal.ReadMemory()};
}

// Each round runs every subject once, in a new random order.
template <typename Measure>
void InRounds(int rounds, std::size_t subjects, std::mt19937& random, Measure measure) {
    std::vector<std::size_t> order(subjects);
    for (std::size_t i = 0; i < subjects; ++i) order[i] = i;
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t subject : order) measure(subject);
    }
}

// Makes sure the file's pages in the page cache are clean, as those of an
// installed program are: a page just written and not yet flushed counts as
// dirty in the smaps of every process that maps it.
void FlushToDisk(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0 || ::fsync(file) != 0) throw Failure(path + " could not be flushed to disk");
    ::close(file);
}

// ---------------------------------------------------------------------------
// The table.

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string MicrosText(double micros) { return Fixed(micros, micros < 100 ? 1 : 0) + " µs"; }

std::string RatioText(const std::vector<double>& ours, const std::vector<double>& theirs) {
    const Quartiles ratio = bench::QuartilesOf(bench::PairedRatios(ours, theirs));
    return Fixed(ratio.median, 2) + " [" + Fixed(ratio.lower, 2) + "–" + Fixed(ratio.upper, 2) + "]";
}

double PairedMedian(const std::vector<double>& ours, const std::vector<double>& theirs) {
    return bench::QuartilesOf(bench::PairedRatios(ours, theirs)).median;
}

double MedianOf(const std::vector<double>& values) { return bench::QuartilesOf(values).median; }

struct Row {
    std::string figure, value, reference, ratio, budget;
    std::optional<bool> pass;  // none: shown for comparison only
};

bool failed = false;

void PrintRow(const Row& row) {
    std::string result = "—";
    if (row.pass) result = *row.pass ? "PASS" : "**FAIL**";
    if (row.pass && !*row.pass) failed = true;
    std::cout << "| " << row.figure << " | " << row.value << " | " << row.reference << " | " << row.ratio << " | "
              << row.budget << " | " << result << " |\n";
}

// The ratio of two subjects' runs against a budget (none: for comparison).
Row RatioRow(const std::string& figure, const std::vector<double>& ours, const std::string& reference,
             const std::vector<double>& theirs, std::optional<double> budget) {
    const double ratio = PairedMedian(ours, theirs);
    return {figure, MicrosText(MedianOf(ours)), reference + " " + MicrosText(MedianOf(theirs)), RatioText(ours, theirs),
            budget ? "≤ " + Fixed(*budget, 1) + "×" : "—", budget ? std::optional<bool>(ratio <= *budget) : std::nullopt};
}

// A floor against itself, run as two subjects of every round: the bench's own
// cost and order must leave it at 1.
Row SelfRow(const std::string& figure, const std::vector<double>& runs, const std::vector<double>& again) {
    const double ratio = PairedMedian(runs, again);
    return {figure, MicrosText(MedianOf(runs)), "the same again " + MicrosText(MedianOf(again)), RatioText(runs, again),
            "1.00 ± " + Fixed(SelfRatioTolerance, 2), std::abs(ratio - 1.0) <= SelfRatioTolerance};
}

Row BytesRow(const std::string& figure, std::size_t bytes, std::size_t minimum, double budget) {
    const double ratio = minimum == 0 ? (bytes == 0 ? 0.0 : 1e9) : static_cast<double>(bytes) / minimum;
    return {figure, std::to_string(bytes) + " B", "minimum " + std::to_string(minimum) + " B", Fixed(ratio, 2),
            "≤ " + Fixed(budget, 1) + "× minimum", ratio <= budget};
}

std::string KiB(const std::vector<long>& values) {
    std::vector<double> asDouble(values.begin(), values.end());
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    return Fixed(MedianOf(asDouble), 0) + " KiB (" + std::to_string(*least) + "–" + std::to_string(*most) + ")";
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(name));
        const std::string value = argv[++i];
        if (name == "--rounds") options.rounds = std::stoi(value);
        else if (name == "--keys") options.keys = std::stoi(value);
        else if (name == "--key-rounds") options.keyRounds = std::stoi(value);
        else if (name == "--paced-rounds") options.pacedRounds = std::stoi(value);
        else if (name == "--program") options.program = value;
        else if (name == "--dialog") options.dialog = value;
        else if (name == "--floor") options.floor = value;
        else if (name == "--terminfo-floor") options.terminfoFloor = value;
        else throw std::invalid_argument("unknown option " + std::string(name));
    }
    // The subjects start in a directory of their own: their paths are made absolute.
    for (std::string* path : {&options.program, &options.dialog, &options.floor, &options.terminfoFloor})
        *path = std::filesystem::absolute(*path).string();
    if (options.rounds < FewestStartRounds || options.keys < 2 || options.keyRounds < 1 || options.pacedRounds < 1)
        throw std::invalid_argument("--rounds takes at least " + std::to_string(FewestStartRounds) +
                                    ", --keys at least 2, --key-rounds and --paced-rounds at least 1");
    return options;
}

void Run(const Options& options) {
    for (const std::string& path : {options.program, options.floor, options.terminfoFloor}) FlushToDisk(path);
    const ProgramDirectory directory(options.program);
    const Subject program = Setup(directory, {});
    const Subject dialog = Dialog(options, directory);
    std::random_device seed;
    std::mt19937 random(seed());

    // The program's first frame, as the terminal shows it, and its bytes for the floors.
    const FirstFrame first = MeasureFirstFrame(program);
    const std::string framePath = directory.Path() + "/first-frame";
    std::ofstream(framePath, std::ios::binary) << first.bytes;

    std::vector<std::pair<std::string, KeyBytes>> keyBytes;
    for (const KeyCase& keyCase : KeyCases()) keyBytes.emplace_back(keyCase.name, MeasureKey(directory, keyCase));

    // Down and Up as xterm sends them in the cursor-key mode the program sets.
    const bool applicationKeys = first.bytes.find("\x1b[?1h") != std::string::npos;
    const std::array<std::string, 2> downUp = {applicationKeys ? "\x1bOB" : "\x1b[B", applicationKeys ? "\x1bOA" : "\x1b[A"};
    const Script ours = Capture("lastuser-setup", Spawnable(program.launch), {"\r", "\r"}, downUp);
    if (ours.frame != first.bytes) throw Failure("the program's first frame differs between two runs");
    const std::string downPath = directory.Path() + "/answer-down", upPath = directory.Path() + "/answer-up";
    std::ofstream(downPath, std::ios::binary) << ours.answers[0];
    std::ofstream(upPath, std::ios::binary) << ours.answers[1];
    const Script terminfoFloor =
        Capture("terminfo floor", Spawnable(Floor(options.terminfoFloor, directory, {framePath}).launch));
    const Script cFloor = Capture("C floor", Spawnable(Floor(options.floor, directory, {framePath}).launch));
    const Script keyFloor =
        Capture("key floor", Spawnable(Floor(options.floor, directory, {framePath, downPath, upPath}).launch), {}, downUp);
    const Script theirs = Capture("dialog", Spawnable(dialog.launch), {}, downUp);

    // Start-up: the program, the two floors, the C floor once more, dialog.
    const std::vector<const Script*> starters = {&ours, &terminfoFloor, &cFloor, &cFloor, &theirs};
    std::vector<std::vector<double>> wall(starters.size()), cpu(starters.size());
    InRounds(options.rounds, starters.size(), random, [&](std::size_t s) {
        const StartSample sample = TimeStartUp(*starters[s]);
        wall[s].push_back(sample.wall);
        cpu[s].push_back(sample.cpu);
    });

    // Keys back to back: the program, the key floor twice, dialog; then paced,
    // the program and the key floor.
    const std::vector<const Script*> typists = {&ours, &keyFloor, &keyFloor, &theirs};
    std::vector<std::vector<double>> backToBack(typists.size()), paced(2);
    std::vector<std::vector<long>> dirty(typists.size()), clean(typists.size()), proportional(typists.size());
    auto keep = [&](std::size_t s, const KeySample& sample) {
        dirty[s].push_back(sample.memory.privateDirtyKiB);
        clean[s].push_back(sample.memory.privateCleanKiB);
        proportional[s].push_back(sample.memory.proportionalKiB);
    };
    InRounds(options.keyRounds, typists.size(), random, [&](std::size_t s) {
        const KeySample sample = TimeKeys(*typists[s], options.keys, std::nullopt);
        backToBack[s].push_back(sample.cpuPerKey);
        keep(s, sample);
    });
    InRounds(options.pacedRounds, paced.size(), random, [&](std::size_t s) {
        const KeySample sample = TimeKeys(*typists[s], options.keys, Pace);
        paced[s].push_back(sample.cpuPerKey);
        keep(s, sample);
    });

    std::cout << "Linked: lastuser-setup " << bench::Linkage(options.program) << "; terminfo floor "
              << bench::Linkage(options.terminfoFloor) << "; C floor " << bench::Linkage(options.floor) << "; dialog "
              << bench::Linkage(options.dialog) << ".\n\n";
    std::cout << "| Figure | lastuser-setup | Reference | Paired ratio, median [IQR] | Budget | Result |\n"
              << "|---|---|---|---|---|---|\n";
    const std::string starts = " (" + std::to_string(options.rounds) + " rounds)";
    for (const auto& [name, figure] : {std::pair{"wall", &wall}, std::pair{"CPU", &cpu}}) {
        const std::vector<std::vector<double>>& runs = *figure;
        const std::string row = std::string("First frame, ") + name + starts;
        PrintRow(RatioRow(row, runs[0], "terminfo floor", runs[1], StartTerminfoFloorBudget));
        PrintRow(RatioRow(row, runs[0], "C floor", runs[2], std::nullopt));
        PrintRow(RatioRow(row, runs[0], "dialog", runs[4], std::nullopt));
    }
    PrintRow(SelfRow("The bench's own cost: the C floor against itself, first frame, wall", wall[2], wall[3]));
    PrintRow(SelfRow("The bench's own cost: the C floor against itself, first frame, CPU", cpu[2], cpu[3]));
    PrintRow(BytesRow("Bytes, first frame", first.bytes.size(), first.minimum, FirstFrameBytesBudget));
    for (const auto& [name, bytes] : keyBytes) PrintRow(BytesRow("Bytes, " + name, bytes.bytes, bytes.minimum, KeyBytesBudget));
    const std::string keyRun = " (" + std::to_string(options.keys) + " keys Down/Up, ";
    const std::string backToBackRow = "CPU per key, back to back" + keyRun + std::to_string(options.keyRounds) + " rounds)";
    PrintRow(RatioRow(backToBackRow, backToBack[0], "key floor", backToBack[1], KeyCpuFloorBudget));
    PrintRow(RatioRow(backToBackRow, backToBack[0], "dialog", backToBack[3], std::nullopt));
    PrintRow(SelfRow("The bench's own cost: the key floor against itself, back to back", backToBack[1], backToBack[2]));
    PrintRow(RatioRow("CPU per key, paced " + std::to_string(Pace.count()) + " ms apart" + keyRun +
                          std::to_string(options.pacedRounds) + " rounds)",
                      paced[0], "key floor", paced[1], KeyCpuFloorBudget));
    const double ourDirty = MedianOf(std::vector<double>(dirty[0].begin(), dirty[0].end()));
    PrintRow({"Dirty private memory after the keys (Private_Dirty: heap, stacks, data, relocations; median, least–most)",
              KiB(dirty[0]), "key floor " + KiB(dirty[1]) + ", dialog " + KiB(dirty[3]), "—",
              "≤ " + std::to_string(DirtyMemoryBudgetKiB) + " KiB", ourDirty <= DirtyMemoryBudgetKiB});
    PrintRow({"Clean private pages the same moment (Private_Clean: code in the page cache)", KiB(clean[0]),
              "key floor " + KiB(clean[1]) + ", dialog " + KiB(clean[3]), "—", "—", std::nullopt});
    PrintRow({"Proportional set (PSS) the same moment", KiB(proportional[0]),
              "key floor " + KiB(proportional[1]) + ", dialog " + KiB(proportional[3]), "—", "—", std::nullopt});
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Run(ParseOptions(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::cerr << "terminal_bench: " << error.what()
                  << "\nusage: terminal_bench [--rounds N] [--keys N] [--key-rounds N] [--paced-rounds N]"
                     " [--program PATH] [--dialog PATH] [--floor PATH] [--terminfo-floor PATH]\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "terminal_bench: " << error.what() << "\n";
        return 2;
    }
    return failed ? 1 : 0;
}
