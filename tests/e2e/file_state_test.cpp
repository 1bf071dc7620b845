// What the file holds is what the sysop sees: a door file in each state the
// program may meet — unreadable, read-only, not the acting account's, not a
// file, missing where no save could make it, or failing to read at the start
// or at the save — under each action
// (the setup screen, the protocol list, --show, --set, --edit). Only a missing file
// the save can make reads as the defaults; every other failure stops the
// action with its status, before a screen shows anything where it is known at
// the start, and leaves
// the file's bytes and inode as they were. The faults come from strace, which
// fails the chosen open or read of the file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;

enum class Action {
    Screen,     // the setup screen: Up on the first field, then Esc
    Protocols,  // the protocol list (qzt), then Esc
    Show,       // --show
    Set,        // --set of one field of the file
    Edit,       // --edit, the editor changing a field of lastuser.CFG
};

// --edit's editor: says on the terminal that it ran, and changes colour.name.
const std::string Editor =
    "VISUAL=sh -c 'echo the editor ran; sed -i \"s/^colour.name=.*/colour.name=12/\" \"$1\"' sh";
constexpr const char* EditorRan = "the editor ran";

// The file holds values of its own everywhere, none of them the defaults.
const Bytes StoredConfig = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                            1, 0, 1, 40, 0};
const Bytes StoredProtocols = RandomBytes(ProtocolFileSize, 28);

// strace failing the `when`-th call of `call` on `name` (by the literal name
// the program opens relative to its directory, and by descriptor).
std::function<std::vector<std::string>(const ProgramDirectory&)> Failing(std::string call, std::string error,
                                                                         int when, std::string name) {
    return [=](const ProgramDirectory& home) {
        return std::vector<std::string>{"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P", name, "-P",
                                        home.File(name), "-e", "trace=" + call, "-e",
                                        "inject=" + call + ":error=" + error + ":when=" + std::to_string(when)};
    };
}

struct Row {
    const char* name;
    std::string file;  // the file the row is about
    std::function<void(const ProgramDirectory&)> prepare = nullptr;
    std::function<std::vector<std::string>(const ProgramDirectory&)> wrapper = nullptr;
    Action action;
    bool stopsAtStart;  // before any screen is shown
    int code;
    std::string cause;  // after the whole path in the report; {file} is the whole path
    std::string meaning = "access denied";
    std::string changes = {};  // the --set lines the stop prints of the screen's change
};

// The directory the account owns, with a file root made there: root's run acts as bbs.
void RootsFileInBbsDirectory(const ProgramDirectory& home) {
    const std::string directory = std::filesystem::path(home.File(ConfigName)).parent_path().string();
    ASSERT_EQ(::chown(directory.c_str(), BbsUser, BbsGroup), 0);
    ASSERT_EQ(::chmod(home.File(ConfigName).c_str(), 0644), 0);
}

// bbs's own FLGPROT.CFG that bbs may write but not read, opened by bbs.
void WriteOnlyForBbs(const ProgramDirectory& home) {
    ASSERT_EQ(::chown(home.File(ProtocolName).c_str(), BbsUser, BbsGroup), 0);
    ASSERT_EQ(::chmod(home.File(ProtocolName).c_str(), 0220), 0);
}

// The file gone from a directory of bbs's that bbs may not write: root's run acts as bbs.
std::function<void(const ProgramDirectory&)> MissingInAClosedBbsDirectory(std::string name) {
    return [name](const ProgramDirectory& home) {
        std::filesystem::remove(home.File(name));
        const std::string directory = std::filesystem::path(home.File(name)).parent_path().string();
        ASSERT_EQ(::chown(directory.c_str(), BbsUser, BbsGroup), 0);
        ASSERT_EQ(::chmod(directory.c_str(), 0555), 0);
    };
}

std::function<void(const ProgramDirectory&)> LinkToAMissingFile(std::string name) {
    return [name](const ProgramDirectory& home) {
        std::filesystem::remove(home.File(name));
        std::filesystem::create_symlink(home.File("missing"), home.File(name));
    };
}

// The file gone, and the run in a mount namespace of its own where the door directory is mounted read-only.
void MissingFromTheDirectory(const ProgramDirectory& home) { std::filesystem::remove(home.File(ConfigName)); }
std::vector<std::string> OnAReadOnlyMount(const ProgramDirectory& home) {
    return {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
            "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
            std::filesystem::path(home.File(ConfigName)).parent_path().string()};
}

const std::string CannotMakeIt =
    "not there, and uid 12345, the account this run acts as, cannot make a file in the door directory: "
    "chmod u+w {directory} to make the file";
const std::string OwnRunCannotMakeIt =
    "not there, and uid 12345 cannot make a file in the door directory: chmod u+w {directory} to make the file";
const std::string DanglingLink =
    "a symbolic link to a missing file, which no save makes: make the file it leads to, or remove the link";

const std::vector<Row> Rows = {
    // The save's read under the lock: the second read of the file, the third open.
    {.name = "lastuser.CFG's read failing at the save, --set", .file = ConfigName,
     .wrapper = Failing("read", "EIO", 2, ConfigName), .action = Action::Set, .stopsAtStart = false, .code = 100,
     .cause = "a read failed: Input/output error", .meaning = "disk read error"},
    {.name = "lastuser.CFG's open failing with ENFILE at the save, --set", .file = ConfigName,
     .wrapper = Failing("openat", "ENFILE", 3, ConfigName), .action = Action::Set, .stopsAtStart = false, .code = 4,
     .cause = "", .meaning = "too many open files"},
    {.name = "lastuser.CFG's open failing with EACCES at the save, --set", .file = ConfigName,
     .wrapper = Failing("openat", "EACCES", 3, ConfigName), .action = Action::Set, .stopsAtStart = false, .code = 5,
     .cause = "not readable by root"},
    {.name = "lastuser.CFG's read failing at the save, the screen", .file = ConfigName,
     .wrapper = Failing("read", "EIO", 2, ConfigName), .action = Action::Screen, .stopsAtStart = false, .code = 100,
     .cause = "a read failed: Input/output error", .meaning = "disk read error",
     .changes = "  --set header.length=3"},
    {.name = "FLGPROT.CFG's read failing at the save, the protocol list", .file = ProtocolName,
     .wrapper = Failing("read", "EIO", 2, ProtocolName), .action = Action::Protocols, .stopsAtStart = false,
     .code = 100, .cause = "a read failed: Input/output error", .meaning = "disk read error"},
    // What the start finds.
    {.name = "lastuser.CFG read-only, the screen", .file = ConfigName,
     .prepare = [](const ProgramDirectory& home) { ::chmod(home.File(ConfigName).c_str(), 0444); },
     .action = Action::Screen, .stopsAtStart = true, .code = 5,
     .cause = "read-only: chmod u+w {file} to edit it, or --show to read it"},
    {.name = "lastuser.CFG root's in bbs's directory while root acts as bbs, the screen", .file = ConfigName,
     .prepare = RootsFileInBbsDirectory, .action = Action::Screen, .stopsAtStart = true, .code = 5,
     .cause = "not writable by uid 12345, the account this run acts as: chown 12345 {file} or run as its owner"},
    {.name = "FLGPROT.CFG write-only for bbs, bbs's protocol list", .file = ProtocolName, .prepare = WriteOnlyForBbs,
     .wrapper = [](const ProgramDirectory& home) { return AsUser(home, BbsUser, BbsGroup); },
     .action = Action::Protocols, .stopsAtStart = true, .code = 5, .cause = "not readable by uid 12345"},
    {.name = "lastuser.CFG's open failing with EACCES, --show", .file = ConfigName,
     .wrapper = Failing("openat", "EACCES", 1, ConfigName), .action = Action::Show, .stopsAtStart = true, .code = 5,
     .cause = "not readable by root"},
    {.name = "a FIFO in FLGPROT.CFG's place, --show", .file = ProtocolName,
     .prepare = [](const ProgramDirectory& home) {
         std::filesystem::remove(home.File(ProtocolName));
         ASSERT_EQ(::mkfifo(home.File(ProtocolName).c_str(), 0644), 0);
     },
     .action = Action::Show, .stopsAtStart = true, .code = 5, .cause = "not a regular file"},
    // A missing file that the save could not make: the screens stop before their first frame.
    {.name = "lastuser.CFG missing where bbs cannot make it, the screen", .file = ConfigName,
     .prepare = MissingInAClosedBbsDirectory(ConfigName), .action = Action::Screen, .stopsAtStart = true, .code = 5,
     .cause = CannotMakeIt},
    {.name = "FLGPROT.CFG missing where bbs cannot make it, the protocol list", .file = ProtocolName,
     .prepare = MissingInAClosedBbsDirectory(ProtocolName), .action = Action::Protocols, .stopsAtStart = true,
     .code = 5, .cause = CannotMakeIt},
    {.name = "lastuser.CFG missing where bbs cannot make it, --set", .file = ConfigName,
     .prepare = MissingInAClosedBbsDirectory(ConfigName), .action = Action::Set, .stopsAtStart = false, .code = 5,
     .cause = CannotMakeIt},
    {.name = "lastuser.CFG missing on a read-only mount, the screen", .file = ConfigName,
     .prepare = MissingFromTheDirectory, .wrapper = OnAReadOnlyMount, .action = Action::Screen, .stopsAtStart = true,
     .code = 5,
     .cause = "not there, and the door directory is on a read-only filesystem: mount it read-write to make the file"},
    {.name = "lastuser.CFG a symbolic link to a missing file, the screen", .file = ConfigName,
     .prepare = LinkToAMissingFile(ConfigName), .action = Action::Screen, .stopsAtStart = true, .code = 5,
     .cause = DanglingLink},
    {.name = "FLGPROT.CFG a symbolic link to a missing file, the protocol list", .file = ProtocolName,
     .prepare = LinkToAMissingFile(ProtocolName), .action = Action::Protocols, .stopsAtStart = true, .code = 5,
     .cause = DanglingLink},
    // --edit opens the editor only where both files' saves could be made.
    {.name = "lastuser.CFG read-only, --edit", .file = ConfigName,
     .prepare = [](const ProgramDirectory& home) { ::chmod(home.File(ConfigName).c_str(), 0444); },
     .action = Action::Edit, .stopsAtStart = true, .code = 5,
     .cause = "read-only: chmod u+w {file} to edit it, or --show to read it"},
    {.name = "FLGPROT.CFG read-only, --edit", .file = ProtocolName,
     .prepare = [](const ProgramDirectory& home) { ::chmod(home.File(ProtocolName).c_str(), 0444); },
     .action = Action::Edit, .stopsAtStart = true, .code = 5,
     .cause = "read-only: chmod u+w {file} to edit it, or --show to read it"},
    {.name = "lastuser.CFG missing where bbs cannot make it, bbs's --edit", .file = ConfigName,
     .prepare = MissingInAClosedBbsDirectory(ConfigName),
     .wrapper = [](const ProgramDirectory& home) { return AsUser(home, BbsUser, BbsGroup); },
     .action = Action::Edit, .stopsAtStart = true, .code = 5, .cause = OwnRunCannotMakeIt},
    {.name = "lastuser.CFG missing on a read-only mount, --edit", .file = ConfigName,
     .prepare = MissingFromTheDirectory, .wrapper = OnAReadOnlyMount, .action = Action::Edit, .stopsAtStart = true,
     .code = 5,
     .cause = "not there, and the door directory is on a read-only filesystem: mount it read-write to make the file"},
    {.name = "lastuser.CFG a symbolic link to a missing file, --edit", .file = ConfigName,
     .prepare = LinkToAMissingFile(ConfigName), .action = Action::Edit, .stopsAtStart = true, .code = 5,
     .cause = DanglingLink},
};

std::vector<std::string> ArgumentsOf(const Row& row) {
    switch (row.action) {
    case Action::Screen: return {};
    case Action::Protocols: return {"qzt"};
    case Action::Show: return {"--show"};
    case Action::Set:
        return row.file == ConfigName ? std::vector<std::string>{"--set", "colour.name=12"}
                                      : std::vector<std::string>{"--set", "protocol.1.name=Z"};
    case Action::Edit: return {"--edit"};
    }
    return {};
}

struct FileKept {
    std::optional<Bytes> bytes;
    ino_t inode = 0;
    bool operator==(const FileKept&) const = default;
};

FileKept KeptOf(const ProgramDirectory& home, const std::string& name) {
    struct stat info {};
    ::lstat(home.File(name).c_str(), &info);
    return {S_ISREG(info.st_mode) ? home.Read(name) : std::nullopt, info.st_ino};
}

// strace's own notes on the paths it watches are not the program's.
std::string ProgramsLines(const std::string& err) {
    std::string kept;
    std::size_t at = 0;
    while (at < err.size()) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        std::string line = err.substr(at, end - at);
        if (!line.starts_with("/usr/bin/strace: ")) kept += line;
        at = end;
    }
    return kept;
}

struct Attempt {
    const Row* row = nullptr;
    std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
    FileKept before;
    std::unique_ptr<PtySession> pty;
};

TEST(FileStates, OnlyAMissingFileReadsAsTheDefaultsAndNothingElseIsWrittenOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "the rows run as root and as another account";
    if (!StraceCanTrace()) GTEST_SKIP() << "strace cannot trace here";
    std::vector<Attempt> attempts(Rows.size());
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        const Row& row = Rows[i];
        Attempt& attempt = attempts[i];
        attempt.row = &row;
        attempt.home->Write(ConfigName, StoredConfig);
        attempt.home->Write(ProtocolName, StoredProtocols);
        if (row.prepare) row.prepare(*attempt.home);
        attempt.before = KeptOf(*attempt.home, row.file);
        std::vector<std::string> wrapper = row.wrapper ? row.wrapper(*attempt.home) : std::vector<std::string>{};
        PtyOptions options = Under(*attempt.home, wrapper, ArgumentsOf(row));
        options.captureStderr = true;
        // A sanitizer build's leak check at the end cannot work under strace's ptrace.
        options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
        if (row.action == Action::Edit) options.environment.push_back(Editor);
        attempt.pty = std::make_unique<PtySession>(options);
    }
    for (Attempt& attempt : attempts) {
        const Row& row = *attempt.row;
        SCOPED_TRACE(row.name);
        if (row.stopsAtStart) continue;
        if (row.action == Action::Screen) {
            ASSERT_TRUE(SetupScreenShown(*attempt.pty));
            attempt.pty->Send(Up);
            ASSERT_TRUE(attempt.pty->WaitUntil([&] { return e2e::TextAt(*attempt.pty, 32, 4, 3) == "3  "; }));
            attempt.pty->Send(Esc);
        } else if (row.action == Action::Protocols) {
            ASSERT_TRUE(ProtocolListStands(*attempt.pty));
            attempt.pty->Send(Esc);
        }
    }
    for (Attempt& attempt : attempts) {
        const Row& row = *attempt.row;
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(ExitedWith(attempt.pty->WaitForExit(), row.code));
        const std::string path = attempt.home->File(row.file);
        std::string cause = row.cause;
        if (std::size_t at = cause.find("{file}"); at != std::string::npos) cause.replace(at, 6, path);
        if (std::size_t at = cause.find("{directory}"); at != std::string::npos)
            cause.replace(at, 11, std::filesystem::path(path).parent_path().string());
        EXPECT_EQ(ProgramsLines(attempt.pty->Stderr()), "lastuser-setup: runtime error " + std::to_string(row.code) +
                                                             " (" + row.meaning + "): " + path +
                                                             (cause.empty() ? "" : " (" + cause + ")") + "\n" +
                                                             (row.changes.empty() ? "" : ChangesPrinted(
                                                                  std::filesystem::path(path).parent_path().string(),
                                                                  row.changes)));
        EXPECT_EQ(KeptOf(*attempt.home, row.file), attempt.before) << "the file's bytes or inode changed";
        if (row.stopsAtStart) {
            EXPECT_FALSE(attempt.pty->ShowsText("Press ESC to save")) << attempt.pty->ScreenText();
            EXPECT_FALSE(attempt.pty->ShowsText("Protocol-listing")) << attempt.pty->ScreenText();
            EXPECT_FALSE(attempt.pty->ShowsText(EditorRan)) << attempt.pty->ScreenText();
        }
    }
}

}  // namespace
