// lastuser-setup under faults: started from its own directory (ProgramDirectory)
// directly or through a wrapper that execs it (prlimit for a file-size limit, a
// job-control shell), with helpers to see what a fault left behind and how the
// terminal was left.
#pragma once

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"

namespace e2e::faults {

// The BBS account of runs as another user (root makes its files with chown).
inline constexpr uid_t BbsUser = 12345;
inline constexpr gid_t BbsGroup = 12346;

// The wrapper that runs the program as another account.
inline std::vector<std::string> AsAccount(uid_t user, gid_t group) {
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(group),
            "--clear-groups", "--"};
}

// The program as another user: a copy that account can run, in directories it
// can enter (the test's own build tree and temporary directory may be closed to
// it); returns the wrapper.
inline std::vector<std::string> AsUser(const ProgramDirectory& home, uid_t user, gid_t group) {
    std::filesystem::path program = home.Program();
    std::filesystem::remove(program);
    std::filesystem::copy_file(LASTUSER_SETUP_PATH, program);
    ::chmod(program.c_str(), 0755);
    ::chmod(program.parent_path().parent_path().c_str(), 0755);
    return AsAccount(user, group);
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
// For the tests, which take this namespace whole.
using e2e::Bytes;
using e2e::DetachedResult;
using e2e::ProgramDirectory;
using e2e::PtyOptions;
using e2e::PtySession;
using e2e::SetupScreenShown;

inline const std::string ConfigName = "lastuser.CFG";
inline const std::string ProtocolName = "FLGPROT.CFG";
inline constexpr std::size_t ConfigSize = 25;
inline constexpr std::size_t ProtocolFileSize = 1793;

// Reproducible bytes for file contents and key streams.
inline Bytes RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
    return bytes;
}

// A record as the program writes it when left at once: eleven bytes 01h, the rest 0.
inline Bytes DefaultConfig() {
    Bytes record(ConfigSize, 0);
    std::fill_n(record.begin(), 11, std::uint8_t{1});
    return record;
}

// One entry of the program's directory as a test sees it.
struct Entry {
    std::string name;
    char kind = '?';  // f file, d directory, l symbolic link
    unsigned mode = 0;
    std::string content;  // a file's bytes or a link's target
    bool operator==(const Entry&) const = default;
};

inline void PrintTo(const Entry& entry, std::ostream* out) {
    *out << entry.name << " (" << entry.kind << ", " << std::oct << entry.mode << std::dec << ", "
         << entry.content.size() << " bytes)";
}

// Everything beside the program, hidden files included, the link itself and an
// untouched lock file left out.
inline std::vector<Entry> Entries(const ProgramDirectory& directory) {
    std::filesystem::path program = directory.Program();
    std::vector<Entry> entries;
    for (const auto& item : std::filesystem::directory_iterator(program.parent_path())) {
        Entry entry;
        entry.name = item.path().filename().string();
        if (item.path() == program || platform::IsUntouchedLockFile(item.path())) continue;
        struct stat info {};
        ::lstat(item.path().c_str(), &info);
        entry.mode = info.st_mode & 07777;
        if (S_ISLNK(info.st_mode)) {
            entry.kind = 'l';
            entry.content = std::filesystem::read_symlink(item.path()).string();
        } else if (S_ISDIR(info.st_mode)) {
            entry.kind = 'd';
        } else if (S_ISREG(info.st_mode)) {
            entry.kind = 'f';
            std::ifstream in(item.path(), std::ios::binary);
            entry.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// The program through a wrapper: the wrapper's words, then the program's path
// (which the wrapper execs, so it stays argv[0]), then the arguments.
inline PtyOptions Under(const ProgramDirectory& directory, std::vector<std::string> wrapper,
                        std::vector<std::string> arguments = {}) {
    PtyOptions options = directory.Options(std::move(arguments));
    if (wrapper.empty()) return options;
    wrapper.push_back(options.program);
    options.program = wrapper.front();
    options.arguments.insert(options.arguments.begin(), wrapper.begin() + 1, wrapper.end());
    return options;
}

inline ::testing::AssertionResult ProtocolListStands(PtySession& pty) {
    auto title = pty.WaitForText(3, "Protocol-listing");
    if (!title) return title;
    return pty.WaitForText(4, "1");
}

inline ::testing::AssertionResult ExitedWith(const std::optional<ExitStatus>& status, int code) {
    if (!status) return ::testing::AssertionFailure() << "still running";
    if (!status->exited)
        return ::testing::AssertionFailure() << "killed by signal " << status->signal << " ("
                                             << strsignal(status->signal) << "), want exit " << code;
    if (status->code != code) return ::testing::AssertionFailure() << "exit " << status->code << ", want " << code;
    return ::testing::AssertionSuccess();
}

// The end of a run made without a terminal (`detached`) or on `pty`: its
// exit code is checked, and what it wrote on stderr returned.
inline std::string StderrOfEnd(const std::optional<DetachedResult>& detached, PtySession* pty, int code,
                               std::chrono::milliseconds deadline = DefaultWait) {
    if (detached) {
        EXPECT_TRUE(detached->status.exited);
        EXPECT_EQ(detached->status.code, code);
        return detached->err;
    }
    EXPECT_TRUE(ExitedWith(pty->WaitForExit(deadline), code));
    return pty->Stderr();
}

// What a stop prints after its report of a run's changes in `directory`:
// the lead, then the command with `sets` ("  --set NAME=VALUE" lines).
inline std::string ChangesPrinted(const std::string& directory, const std::string& sets) {
    return "lastuser-setup: this run's changes, not saved; this command makes them:\nlastuser-setup -C " + directory +
           " \\\n" + sets + "\n";
}

// The terminal is as the program found it: cursor shown, colours and
// attributes at the terminal's defaults, the normal screen, line mode.
inline ::testing::AssertionResult TerminalRestored(const PtySession& pty) {
    Cell pen = pty.Pen();
    std::ostringstream faults;
    if (!pty.CursorVisible()) faults << " cursor hidden;";
    if (pty.AlternateScreen()) faults << " still on the alternate screen;";
    if (!pty.LineMode()) faults << " still raw (no line editing or echo);";
    if (pen.foreground.kind != CellColour::Kind::Default) faults << " foreground not reset;";
    if (pen.background.kind != CellColour::Kind::Default) faults << " background not reset;";
    if (pen.bold || pen.blink || pen.reverse) faults << " bold, blink or reverse still on;";
    if (faults.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the terminal is not restored:" << faults.str() << "\n" << pty.ScreenText();
}

// The 80x25 cells of a screen, to compare a redrawn screen with the one before.
using Snapshot = std::vector<Cell>;

inline Snapshot TakeSnapshot(const PtySession& pty) {
    Snapshot cells;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) cells.push_back(pty.CellAt(x, y));
    return cells;
}

inline bool SameCell(const Cell& a, const Cell& b) {
    auto same = [](const CellColour& p, const CellColour& q) {
        return p.kind == q.kind && p.index == q.index && p.red == q.red && p.green == q.green && p.blue == q.blue;
    };
    return a.glyph == b.glyph && same(a.foreground, b.foreground) && same(a.background, b.background) &&
           a.bold == b.bold && a.blink == b.blink && a.reverse == b.reverse;
}

// The top left 80x25 cells of `pty` equal `want`.
inline ::testing::AssertionResult ShowsSnapshot(const PtySession& pty, const Snapshot& want) {
    Snapshot shown = TakeSnapshot(pty);
    int differing = 0;
    std::ostringstream where;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (SameCell(shown[i], want[i])) continue;
        if (++differing <= 8) where << " (" << i % 80 + 1 << "," << i / 80 + 1 << ")";
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " cells differ, e.g." << where.str() << "; the screen:\n"
                                         << pty.ScreenText();
}

// Waits until the screen equals `want`, as a redraw may arrive in pieces.
inline ::testing::AssertionResult WaitForSnapshot(PtySession& pty, const Snapshot& want,
                                                  std::chrono::milliseconds deadline = DefaultWait) {
    pty.WaitUntil([&] { return static_cast<bool>(ShowsSnapshot(pty, want)); }, deadline);
    return ShowsSnapshot(pty, want);
}

// Waits for the end, giving up `deadline` after `since` (for sessions ended
// together and waited for one after the other).
inline std::optional<ExitStatus> WaitForExitSince(PtySession& pty, Clock::time_point since,
                                                  std::chrono::milliseconds deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(since + deadline - Clock::now());
    return pty.WaitForExit(std::max(left, 0ms));
}

// strace stops the program at chosen system calls (its faults and signals);
// false where ptrace is not permitted.
inline bool StraceCanTrace() { return std::system("/usr/bin/strace -qq -o /dev/null /bin/true") == 0; }

// A lone Esc ends the setup screen once the escape delay has passed.
inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Up = "\x1b[A";
inline constexpr std::string_view Down = "\x1b[B";
inline constexpr std::string_view Enter = "\r";

}  // namespace e2e::faults
