// The terminal benchmark of lastuser-setup: start-up, bytes on the wire per
// key, CPU per key and the program's own memory, measured on a pseudo-terminal
// of 80x25 (xterm-256color) side by side in the same run with dialog --menu,
// with the floor (a C program linked with the shared C library, writing the
// program's own first frame in one call and its answers to keys in one call
// each) and with the fewest bytes a terminal needs. Prints a Markdown table with a
// budget and PASS/FAIL per figure; exits 1 when a budget fails, 2 when a
// measurement could not be made.
//
//   terminal_bench [--runs N] [--keys N] [--cpu-runs N] [--program PATH] [--dialog PATH] [--floor PATH]
#include <stdio.h>
#include <stdlib.h>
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
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/minimum_bytes.h"
#include "tests/e2e/pty_harness.h"

namespace {

using namespace std::chrono_literals;
using e2e::Keystroke;
using e2e::PtyOptions;
using e2e::PtySession;
using e2e::ScreenPicture;
using std::chrono::microseconds;

constexpr auto FrameQuiet = 200ms;      // nothing more after a frame for this long: it stands
constexpr auto KeyQuiet = 150ms;        // the same after a key whose bytes are counted
constexpr auto AnswerSettle = 500us;    // within a run of thousands of keys
constexpr auto Deadline = 5000ms;

// Budgets.
constexpr double StartFloorRatioBudget = 2.0;
constexpr double StartDialogRatioBudget = 1.0;
constexpr double FirstFrameBytesBudget = 1.1;
constexpr double KeyBytesBudget = 1.2;
constexpr double KeyCpuFloorRatioBudget = 1.3;
constexpr long PrivateMemoryBudgetKiB = 1024;
constexpr int FewestStartRuns = 15;  // paired runs behind the start-up medians

struct Options {
    std::string program = LASTUSER_SETUP_PATH;
    std::string dialog = "/usr/bin/dialog";
    std::string floor = BENCH_FLOOR_PATH;
    int runs = FewestStartRuns;
    int keys = 5000;
    int cpuRuns = 5;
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

// The floor, writing the bytes of the setup screen's first frame from the first
// file, then answering keys with the other files' bytes by turns.
Subject Floor(const Options& options, const ProgramDirectory& directory, std::vector<std::string> files) {
    Subject subject;
    subject.launch = ProgramOptions(options.floor, std::move(files), directory.Path());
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
// The measurements.

struct StartUp {
    microseconds wall{0};
    microseconds cpu{0};
    std::string frame;  // the bytes written up to the first frame
    std::size_t minimum = 0;
};

StartUp MeasureStartUp(const Subject& subject) {
    PtySession terminal(subject.launch);
    const ScreenPicture blank = terminal.Picture();
    AwaitFirstFrame(terminal, subject);
    StartUp result;
    result.wall = std::chrono::duration_cast<microseconds>(terminal.LastOutput() - terminal.Started());
    result.frame = terminal.Output();
    result.minimum = bench::MinimumBytes(blank, terminal.Picture());
    result.cpu = terminal.Kill().cpu;
    return result;
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

// The memory of a running program from /proc/PID/smaps_rollup: its private
// pages (clean and dirty), which are its own, and its proportional share
// (PSS), which also counts its part of the pages it shares with others.
struct Memory {
    long privateKiB = 0;
    long proportionalKiB = 0;
};

Memory MemoryOf(int pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory;
    bool read = false;
    std::string line;
    while (std::getline(rollup, line)) {
        auto field = [&](std::string_view name) {
            return line.rfind(name, 0) == 0 ? std::stol(line.substr(name.size())) : 0L;
        };
        memory.privateKiB += field("Private_Clean:") + field("Private_Dirty:");
        memory.proportionalKiB += field("Pss:");
        read |= line.rfind("Pss:", 0) == 0;
    }
    if (!read) throw Failure("/proc/" + std::to_string(pid) + "/smaps_rollup could not be read");
    return memory;
}

struct KeyRun {
    microseconds cpu{0};
    long peakResidentKiB = 0;
    long residentHighWaterKiB = 0;  // VmHWM of the program itself, read before the end
    Memory memory;                  // while the screen stands after the keys
};

// Started, brought to the colour field, then `keys` keys Down and Up by turns,
// each answered before the next.
KeyRun MeasureKeyRun(const Subject& subject, const std::vector<Keystroke>& before, int keys) {
    PtySession terminal(subject.launch);
    AwaitFirstFrame(terminal, subject);
    TypeSettled(terminal, before);
    for (int i = 0; i < keys; ++i)
        if (!terminal.TypeAndAwaitAnswer(i % 2 == 0 ? Down : Up, AnswerSettle, Deadline))
            throw Failure(subject.launch.program + ": no answer to key " + std::to_string(i + 1));
    // The last answer has come: the screen stands, the program waits for a key.
    if (!terminal.WaitForSettled([] { return true; }, KeyQuiet, Deadline)) throw Failure("the program ended after the keys");
    KeyRun run;
    run.residentHighWaterKiB = terminal.ResidentHighWaterKiB();
    run.memory = MemoryOf(terminal.Pid());
    const e2e::ChildUsage usage = terminal.Kill();
    run.cpu = usage.cpu;
    run.peakResidentKiB = usage.peakResidentKiB;
    return run;
}

// The program's answers to `keys` typed one by one after `before`, each written
// to a file of the directory; their paths.
std::vector<std::string> CaptureAnswers(const Subject& subject, const std::vector<Keystroke>& before,
                                        const std::vector<Keystroke>& keys, const ProgramDirectory& directory) {
    PtySession terminal(subject.launch);
    AwaitFirstFrame(terminal, subject);
    TypeSettled(terminal, before);
    std::vector<std::string> paths;
    for (Keystroke key : keys) {
        const std::size_t sent = terminal.Output().size();
        TypeSettled(terminal, {key});
        paths.push_back(directory.Path() + "/answer-" + std::to_string(paths.size() + 1));
        std::ofstream(paths.back(), std::ios::binary) << terminal.Output().substr(sent);
    }
    return paths;
}

// CPU per key: a run of `keys` keys less a run of none, the median of the runs.
struct KeyCpu {
    double microsPerKey = 0;
    std::vector<double> runs;  // each run's figure, in the order run
    long peakResidentKiB = 0;
    long residentHighWaterKiB = 0;
    Memory memory;  // the most of the runs
};

struct KeyCpuSubject {
    Subject subject;
    std::vector<Keystroke> before;  // to the place where the keys are typed
};

// The subjects run by turns, one run of each a round, so that a change in the
// machine's load falls on all of them alike (the CPU a wake-up costs on this
// virtual machine is part of every key's, and it varies with the load).
std::vector<KeyCpu> MeasureKeyCpuByTurns(const std::vector<KeyCpuSubject>& subjects, int keys, int runs) {
    std::vector<KeyCpu> results(subjects.size());
    for (int i = 0; i < runs; ++i) {
        for (std::size_t s = 0; s < subjects.size(); ++s) {
            const KeyRun none = MeasureKeyRun(subjects[s].subject, subjects[s].before, 0);
            const KeyRun many = MeasureKeyRun(subjects[s].subject, subjects[s].before, keys);
            KeyCpu& result = results[s];
            result.runs.push_back(static_cast<double>((many.cpu - none.cpu).count()) / keys);
            result.peakResidentKiB = std::max(result.peakResidentKiB, many.peakResidentKiB);
            result.residentHighWaterKiB = std::max(result.residentHighWaterKiB, many.residentHighWaterKiB);
            result.memory.privateKiB = std::max(result.memory.privateKiB, many.memory.privateKiB);
            result.memory.proportionalKiB = std::max(result.memory.proportionalKiB, many.memory.proportionalKiB);
        }
    }
    for (KeyCpu& result : results) result.microsPerKey = Median(result.runs);
    return results;
}

// The median of the ratios of runs made in the same round.
double PairedRatio(const KeyCpu& ours, const KeyCpu& reference) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.runs.size(); ++i) ratios.push_back(ours.runs[i] / reference.runs[i]);
    return Median(ratios);
}

// How a program is linked: the shared libraries it names (DT_NEEDED, as
// readelf shows them, without the dynamic loader), or "static".
std::string Linkage(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    FILE* readelf = ::popen(("readelf -d -W " + quoted + " 2>/dev/null").c_str(), "r");
    if (readelf == nullptr) throw Failure("readelf could not be run");
    std::string output;
    char buffer[4096];
    for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, readelf)) > 0;) output.append(buffer, count);
    if (::pclose(readelf) != 0) throw Failure("readelf could not read " + path);
    std::string libraries;
    const std::string_view marker = "Shared library: [";
    for (std::size_t at = output.find(marker); at != std::string::npos; at = output.find(marker, at + 1)) {
        const std::size_t begin = at + marker.size();
        const std::string name = output.substr(begin, output.find(']', begin) - begin);
        if (name.rfind("ld-linux", 0) == 0) continue;
        libraries += (libraries.empty() ? "" : ", ") + name.substr(0, name.find(".so"));
    }
    return libraries.empty() ? "static" : "shared " + libraries;
}

// ---------------------------------------------------------------------------
// The table.

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A median of key runs with the least and the most of them.
std::string MicrosWithSpread(const KeyCpu& keys) {
    const auto [least, most] = std::minmax_element(keys.runs.begin(), keys.runs.end());
    return Fixed(keys.microsPerKey, 1) + " µs (" + Fixed(*least, 1) + "–" + Fixed(*most, 1) + ")";
}

std::string Millis(microseconds time) { return Fixed(static_cast<double>(time.count()) / 1000.0, 2) + " ms"; }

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

Row BytesRow(const std::string& figure, std::size_t bytes, std::size_t minimum, double budget) {
    const double ratio = minimum == 0 ? (bytes == 0 ? 0.0 : 1e9) : static_cast<double>(bytes) / minimum;
    return {figure, std::to_string(bytes) + " B", "minimum " + std::to_string(minimum) + " B", Fixed(ratio, 2),
            "≤ " + Fixed(budget, 1) + "× minimum", ratio <= budget};
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(name));
        const std::string value = argv[++i];
        if (name == "--runs") options.runs = std::stoi(value);
        else if (name == "--floor") options.floor = value;
        else if (name == "--keys") options.keys = std::stoi(value);
        else if (name == "--cpu-runs") options.cpuRuns = std::stoi(value);
        else if (name == "--program") options.program = value;
        else if (name == "--dialog") options.dialog = value;
        else throw std::invalid_argument("unknown option " + std::string(name));
    }
    if (options.runs < FewestStartRuns || options.keys < 2 || options.cpuRuns < 1)
        throw std::invalid_argument("--runs takes at least " + std::to_string(FewestStartRuns) +
                                    ", --cpu-runs at least 1, --keys at least 2");
    return options;
}

void Run(const Options& options) {
    const ProgramDirectory directory(options.program);
    const Subject program = Setup(directory, {});
    const Subject dialog = Dialog(options, directory);

    // A first start, not counted, warms the caches and gives the floor its frame.
    const StartUp first = MeasureStartUp(program);
    const std::string framePath = directory.Path() + "/first-frame";
    std::ofstream(framePath, std::ios::binary) << first.frame;
    const Subject floor = Floor(options, directory, {framePath});

    std::vector<StartUp> ours, floors, theirs;
    for (int i = 0; i < options.runs; ++i) {
        ours.push_back(MeasureStartUp(program));
        floors.push_back(MeasureStartUp(floor));
        theirs.push_back(MeasureStartUp(dialog));
    }
    using Figure = microseconds StartUp::*;
    auto medianOf = [](const std::vector<StartUp>& runs, Figure figure) {
        std::vector<microseconds> times;
        for (const StartUp& run : runs) times.push_back(run.*figure);
        return Median(times);
    };
    // The median of the ratios of runs made one after the other.
    auto pairedRatio = [&](const std::vector<StartUp>& references, Figure figure) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < ours.size(); ++i)
            ratios.push_back(static_cast<double>((ours[i].*figure).count()) /
                             static_cast<double>((references[i].*figure).count()));
        return Median(ratios);
    };

    std::vector<std::pair<std::string, KeyBytes>> keyBytes;
    for (const KeyCase& keyCase : KeyCases()) keyBytes.emplace_back(keyCase.name, MeasureKey(directory, keyCase));

    const std::vector<Keystroke> toColourField = {Enter, Enter};
    // The floor of a key: the program's own answers to Down and Up, written back by turns.
    std::vector<std::string> floorFiles = CaptureAnswers(program, toColourField, {Down, Up}, directory);
    floorFiles.insert(floorFiles.begin(), framePath);
    const std::vector<KeyCpu> keyCpu = MeasureKeyCpuByTurns(
        {{program, toColourField}, {Floor(options, directory, floorFiles), {}}, {dialog, {}}}, options.keys,
        options.cpuRuns);
    const KeyCpu& ourKeys = keyCpu[0];
    const KeyCpu& floorKeys = keyCpu[1];
    const KeyCpu& theirKeys = keyCpu[2];

    // Each reference says how it is linked where it first stands in the table.
    const std::string floorLink = Linkage(options.floor), dialogLink = Linkage(options.dialog);
    std::cout << "Linked: lastuser-setup " << Linkage(options.program) << "; floor " << floorLink << "; dialog "
              << dialogLink << ".\n\n";
    std::cout << "| Figure | lastuser-setup | Reference | Ratio | Budget | Result |\n"
              << "|---|---|---|---|---|---|\n";
    const std::string median = " (median of " + std::to_string(options.runs) + " paired runs)";
    const double floorRatio = pairedRatio(floors, &StartUp::wall);
    const double dialogRatio = pairedRatio(theirs, &StartUp::wall);
    PrintRow({"Start-up to first frame, wall" + median, Millis(medianOf(ours, &StartUp::wall)),
              "floor (" + floorLink + ") " + Millis(medianOf(floors, &StartUp::wall)), Fixed(floorRatio, 2),
              "≤ " + Fixed(StartFloorRatioBudget, 1) + "× floor", floorRatio <= StartFloorRatioBudget});
    PrintRow({"Start-up to first frame, wall, beside dialog", Millis(medianOf(ours, &StartUp::wall)),
              "dialog (" + dialogLink + ") " + Millis(medianOf(theirs, &StartUp::wall)), Fixed(dialogRatio, 2),
              "≤ " + Fixed(StartDialogRatioBudget, 1) + "× dialog", dialogRatio <= StartDialogRatioBudget});
    PrintRow({"Start-up to first frame, CPU" + median, Millis(medianOf(ours, &StartUp::cpu)),
              "floor " + Millis(medianOf(floors, &StartUp::cpu)), Fixed(pairedRatio(floors, &StartUp::cpu), 2), "—",
              std::nullopt});
    PrintRow({"Start-up to first frame, CPU, beside dialog", Millis(medianOf(ours, &StartUp::cpu)),
              "dialog " + Millis(medianOf(theirs, &StartUp::cpu)), Fixed(pairedRatio(theirs, &StartUp::cpu), 2), "—",
              std::nullopt});
    PrintRow(BytesRow("Bytes, first frame", first.frame.size(), first.minimum, FirstFrameBytesBudget));
    for (const auto& [name, bytes] : keyBytes) PrintRow(BytesRow("Bytes, " + name, bytes.bytes, bytes.minimum, KeyBytesBudget));
    const double floorCpuRatio = PairedRatio(ourKeys, floorKeys);
    const std::string keyRun = " (" + std::to_string(options.keys) + " keys Down/Up, median of " +
                               std::to_string(options.cpuRuns) + " rounds by turns, least–most)";
    PrintRow({"CPU per key" + keyRun, MicrosWithSpread(ourKeys),
              "key floor (" + floorLink + ") " + MicrosWithSpread(floorKeys), Fixed(floorCpuRatio, 2),
              "≤ " + Fixed(KeyCpuFloorRatioBudget, 1) + "× key floor", floorCpuRatio <= KeyCpuFloorRatioBudget});
    PrintRow({"CPU per key, beside dialog", MicrosWithSpread(ourKeys), "dialog " + MicrosWithSpread(theirKeys),
              Fixed(PairedRatio(ourKeys, theirKeys), 2), "—", std::nullopt});
    auto kib = [](long value) { return std::to_string(value) + " KiB"; };
    PrintRow({"Private memory (Private_Clean + Private_Dirty), setup screen after the keys",
              kib(ourKeys.memory.privateKiB),
              "floor " + kib(floorKeys.memory.privateKiB) + ", dialog " + kib(theirKeys.memory.privateKiB), "—",
              "≤ " + kib(PrivateMemoryBudgetKiB), ourKeys.memory.privateKiB <= PrivateMemoryBudgetKiB});
    PrintRow({"Proportional set (PSS), the same moment", kib(ourKeys.memory.proportionalKiB),
              "floor " + kib(floorKeys.memory.proportionalKiB) + ", dialog " + kib(theirKeys.memory.proportionalKiB),
              "—", "—", std::nullopt});
    // The program's own peak: ru_maxrss also holds what the child had between
    // fork and exec, a copy of the benchmark's own pages. VmHWM counts the
    // shared libraries' pages too, which every process shares: no budget.
    PrintRow({"Peak resident set (VmHWM of the program, key run)", kib(ourKeys.residentHighWaterKiB),
              "floor " + kib(floorKeys.residentHighWaterKiB) + ", dialog " + kib(theirKeys.residentHighWaterKiB), "—",
              "—", std::nullopt});
    std::cout << "\nru_maxrss from wait4, which also counts the benchmark's pages the child held until its exec: "
              << "lastuser-setup " << ourKeys.peakResidentKiB << " KiB, dialog " << theirKeys.peakResidentKiB
              << " KiB.\n";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Run(ParseOptions(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::cerr << "terminal_bench: " << error.what()
                  << "\nusage: terminal_bench [--runs N] [--keys N] [--cpu-runs N] [--program PATH] [--dialog PATH]"
                     " [--floor PATH]\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "terminal_bench: " << error.what() << "\n";
        return 2;
    }
    return failed ? 1 : 0;
}
