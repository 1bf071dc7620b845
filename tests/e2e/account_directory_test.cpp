// Root in a door directory that another account controls: every way that
// account could aim root's run at a file outside the directory, one row each.
// The run acts as the directory's owner and reaches files only through the one
// directory it opened, so each attack ends in a refusal that says why, or in
// work done as the owner, and every victim file of root's (or of a third
// account's) keeps its inode, size, owner, mode and bytes. Swaps happen at a
// known point: while the screen stands, or where strace fails a chosen call.
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"
#include "tests/e2e/kept_file.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e::faults;
using e2e::Kept;
using e2e::ReadFile;

constexpr uid_t Attacker = BbsUser;    // owns the door's directory; no passwd entry
constexpr uid_t ThirdUser = 12347;     // another account with a door of its own
constexpr uid_t Nobody = 65534;        // an account with a passwd entry (nobody on Debian)
const std::string Program = LASTUSER_SETUP_PATH;

// scene/ (root's), scene/bbs/door (the account's door, in a directory of the
// account's too), scene/victims (root's files and directories), scene/other
// (a third account's door).
class Scene {
public:
    explicit Scene(uid_t owner) : owner(owner) {
        std::string pattern = (fs::temp_directory_path() / "lastuser-account-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        ::chmod(root.c_str(), 0755);
        for (const char* directory : {"bbs", "bbs/door", "victims", "victims/rootdir", "victims/ssh", "other"})
            fs::create_directory(root / directory);
        Give(root / "bbs", owner, 0755);
        Give(root / "bbs/door", owner, 0755);
        Give(root / "other", ThirdUser, 0755);
        Victim("victims/shadow", "root:secret-hash:", 0640);
        Victim("victims/passwd", "root:x:0:0:root:/root:/bin/sh\n", 0644);
        Victim("victims/su", std::string("\x7f" "ELF setuid root program", 24), 04755);
        Victim("victims/log", "root's log\n", 0644);
        Victim("victims/open-log", "a log anyone may write\n", 0666);
        Victim("victims/open-secret", std::string(25, 'S'), 0666);
        Victim("other/lastuser.CFG", std::string(25, 'O'), 0666, ThirdUser);
    }
    ~Scene() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    fs::path Door() const { return root / "bbs/door"; }
    fs::path Path(const std::string& relative) const { return root / relative; }

    // A file of the account's in its door.
    void Own(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
        WriteBytes(Door() / name, bytes);
        Give(Door() / name, owner, mode);
    }
    // A link the account made: `name` in `directory` (the door by default) to `target`.
    void Link(const std::string& name, const std::string& target, const fs::path& directory = {}) const {
        fs::path link = (directory.empty() ? Door() : directory) / name;
        fs::create_symlink(target, link);
        EXPECT_EQ(::lchown(link.c_str(), owner, BbsGroup), 0);
    }
    // Renames `from` over `to` in the door, as the account's rename would.
    void Swap(const std::string& from, const std::string& to) const { fs::rename(Door() / from, Door() / to); }

    // Every victim's inode, size, owner, mode and bytes, and what each victim directory holds.
    std::map<std::string, Kept> Victims() const {
        std::map<std::string, Kept> kept;
        for (const std::string& name : victims) kept[name] = e2e::KeptOf(Path(name));
        for (const char* directory : {"victims", "victims/rootdir", "victims/ssh", "other"}) {
            std::string names;
            for (const auto& entry : fs::directory_iterator(Path(directory))) names += entry.path().filename().string() + " ";
            kept[std::string(directory) + "/"] = {0, 0, 0, 0, 0, names};
        }
        return kept;
    }

    uid_t owner;

private:
    static void Give(const fs::path& path, uid_t user, mode_t mode) {
        EXPECT_EQ(::chown(path.c_str(), user, BbsGroup), 0);
        ::chmod(path.c_str(), mode);
    }
    static void WriteBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    void Victim(const std::string& name, const std::string& bytes, mode_t mode, uid_t user = 0) {
        WriteBytes(Path(name), bytes);
        EXPECT_EQ(::chown(Path(name).c_str(), user, user == 0 ? 0 : BbsGroup), 0);
        ::chmod(Path(name).c_str(), mode);
        victims.push_back(name);
    }

    fs::path root;
    std::vector<std::string> victims;
};

// Another user's terminal: a pseudo-terminal of root's with typed input waiting.
class WaitingTerminal {
public:
    WaitingTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        path = ::ptsname(master);
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios modes {};
        ::tcgetattr(slave, &modes);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(slave, TCSANOW, &modes);
        [[maybe_unused]] ssize_t typed = ::write(master, "typed secret\n", 13);
    }
    ~WaitingTerminal() {
        ::close(slave);
        ::close(master);
    }
    WaitingTerminal(const WaitingTerminal&) = delete;
    WaitingTerminal& operator=(const WaitingTerminal&) = delete;

    // What the terminal's user would read now, and what was written onto the terminal.
    std::string Pending() const { return Drain(slave); }
    std::string Written() const { return Drain(master); }

    std::string path;

private:
    static std::string Drain(int fd) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        std::string text;
        char buffer[256];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
        return text;
    }

    int master = -1;
    int slave = -1;
};

enum class Run {
    Command,       // the arguments without a terminal
    SetupEsc,      // the setup screen, then Esc
    ProtocolEsc,   // the protocol list (qzt), then Esc
    StartUp,       // a screen that stops during the door's start-up
};

using Report = std::function<std::string(const Scene&)>;

struct Attack {
    const char* name;
    std::function<void(Scene&, const WaitingTerminal&)> plant;
    Run run;
    std::vector<std::string> arguments;                  // after -C DOOR
    std::function<void(Scene&)> meanwhile = nullptr;     // done while the screen stands
    int code = 5;
    Report report = nullptr;                             // stderr, whole; nullptr: not asked
    std::function<void(Scene&)> check = nullptr;         // the work done as the owner
    uid_t owner = Attacker;
    std::vector<std::string> wrapper = {};               // strace's fault injection
    const char* door = "bbs/door";
    const char* from = nullptr;  // --set-from's file in the scene
};

// The login name, else "uid N".
std::string AccountName(uid_t user) {
    const passwd* entry = ::getpwuid(user);
    return entry != nullptr ? std::string(entry->pw_name) : "uid " + std::to_string(user);
}

// Stops with 5, naming the door's file and why; "{acting}" is the account the run acts as.
Report Refuses(std::string file, std::string cause) {
    return [file, cause](const Scene& scene) {
        std::string text = cause;
        if (std::size_t at = text.find("{acting}"); at != std::string::npos)
            text.replace(at, 8, AccountName(scene.owner) + " (the directory's owner, whom this run acts as)");
        return "lastuser-setup: runtime error 5 (access denied): " + (scene.Door() / file).string() + " (" + text +
               ")\n";
    };
}

struct stat StatOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

const std::string ZeroProtocolText(ProtocolFileSize, '\0');
const std::string DefaultRecord = [] {
    Bytes record = DefaultConfig();
    return std::string(record.begin(), record.end());
}();
const std::string Log = "DEBUG001.QXD";
const std::string Dangling = "a symbolic link to a missing file";

void SwapInLink(Scene& scene, const std::string& name, const std::string& target) {
    scene.Link("planted", scene.Path(target));
    scene.Swap("planted", name);
}

const std::vector<Attack> Attacks = {
    // 1. Links out of the directory.
    {.name = "1a lastuser.CFG a link to root's shadow file, --set",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Link(ConfigName, scene.Path("victims/shadow")); },
     .run = Run::Command, .arguments = {"--set", "switch.use-handles=on"},
     .report = Refuses(ConfigName, "not readable by {acting}")},
    {.name = "1b lastuser.CFG a link to root's passwd file, the screen",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Link(ConfigName, scene.Path("victims/passwd")); },
     .run = Run::StartUp, .arguments = {},
     .report = [](const Scene& scene) {
         const std::string file = (scene.Door() / ConfigName).string();
         return "lastuser-setup: runtime error 5 (access denied): " + file + " (not writable by uid " +
                std::to_string(Attacker) + ", the account this run acts as: chown " + std::to_string(Attacker) + " " +
                file + " or run as its owner)\n";
     }},
    {.name = "1c lastuser.CFG a dangling link to root's nologin, --set",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Link(ConfigName, scene.Path("victims/nologin")); },
     .run = Run::Command, .arguments = {"--set", "switch.use-handles=on"}, .report = Refuses(ConfigName, Dangling)},
    // 2. A link to root's authorized_keys renamed over FLGPROT.CFG while the screen stands.
    {.name = "2 FLGPROT.CFG swapped for a link to root's authorized_keys",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Own(ProtocolName, ZeroProtocolText); },
     .run = Run::ProtocolEsc, .arguments = {"qzt"},
     .meanwhile = [](Scene& scene) { SwapInLink(scene, ProtocolName, "victims/ssh/authorized_keys"); },
     .report = Refuses(ProtocolName, Dangling)},
    // 3. The same race aimed at a setuid-root program; the account's own setuid file.
    {.name = "3a FLGPROT.CFG swapped for a link to a setuid-root program",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Own(ProtocolName, ZeroProtocolText); },
     .run = Run::ProtocolEsc, .arguments = {"qzt"},
     .meanwhile = [](Scene& scene) { SwapInLink(scene, ProtocolName, "victims/su"); },
     .report = Refuses(ProtocolName, "not writable by {acting}")},
    {.name = "3b the account's own setuid FLGPROT.CFG is saved without the bit",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Own(ProtocolName, ZeroProtocolText, 04755); },
     .run = Run::Command, .arguments = {"--set", "protocol.1.name=Z"}, .code = 0,
     .check = [](Scene& scene) {
         struct stat info = StatOf(scene.Door() / ProtocolName);
         EXPECT_EQ(info.st_mode & 07777, 0755u);
         EXPECT_EQ(info.st_uid, Attacker);
     }},
    // 4. The path resolved again: a directory on a followed link swapped for a link to root's directory.
    {.name = "4 sub/ of FLGPROT.CFG -> sub/evil.sh swapped for a link to root's directory",
     .plant = [](Scene& scene, const WaitingTerminal&) {
         fs::create_directory(scene.Door() / "sub");
         EXPECT_EQ(::chown((scene.Door() / "sub").c_str(), Attacker, BbsGroup), 0);
         scene.Own("sub/evil.sh", ZeroProtocolText);
         scene.Link(ProtocolName, "sub/evil.sh");
     },
     .run = Run::ProtocolEsc, .arguments = {"qzt"},
     .meanwhile = [](Scene& scene) {
         scene.Swap("sub", "sub.away");
         scene.Link("sub", scene.Path("victims/rootdir"));
     },
     .report = Refuses(ProtocolName, Dangling)},
    // 5. The door directory itself swapped, during the run and before it.
    {.name = "5a the door directory replaced by a link to another account's door while the screen stands",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Own(ConfigName, DefaultRecord); },
     .run = Run::SetupEsc, .arguments = {},
     .meanwhile = [](Scene& scene) {
         fs::rename(scene.Door(), scene.Path("bbs/door.away"));
         scene.Link("door", scene.Path("other"), scene.Path("bbs"));
     },
     .code = 0,
     .check = [](Scene& scene) {
         // The save went to the directory the run opened, under its new name.
         EXPECT_EQ(StatOf(scene.Path("bbs/door.away") / ConfigName).st_uid, Attacker);
         EXPECT_EQ(ReadFile(scene.Path("bbs/door.away") / ConfigName), DefaultConfig());
     }},
    {.name = "5b -C through the account's link to another account's door",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Link("door2", scene.Path("other"), scene.Path("bbs")); },
     .run = Run::Command, .arguments = {"--set", "colour.number=2"}, .code = 66,
     .report = [](const Scene& scene) {
         return "lastuser-setup: cannot use directory '" + scene.Path("bbs/door2").string() +
                "': on the way, a symbolic link of uid " + std::to_string(Attacker) + " to a directory of uid " +
                std::to_string(ThirdUser) + ", not followed\n";
     },
     .door = "bbs/door2"},
    // 6. Character devices: another user's terminal with typed input waiting.
    {.name = "6a lastuser.CFG a link to another user's terminal, --show",
     .plant = [](Scene& scene, const WaitingTerminal& terminal) { scene.Link(ConfigName, terminal.path); },
     .run = Run::Command, .arguments = {"--show"}, .report = Refuses(ConfigName, "not a regular file")},
    {.name = "6b lastuser.CFG a link to another user's terminal, --set",
     .plant = [](Scene& scene, const WaitingTerminal& terminal) { scene.Link(ConfigName, terminal.path); },
     .run = Run::Command, .arguments = {"--set", "switch.use-handles=on"},
     .report = Refuses(ConfigName, "not a regular file")},
    // 7. A hard link root made (protected_hardlinks stays on) to a root file anyone may write.
    {.name = "7 lastuser.CFG a hard link to a root file",
     .plant = [](Scene& scene, const WaitingTerminal&) {
         fs::create_hard_link(scene.Path("victims/open-secret"), scene.Door() / ConfigName);
     },
     .run = Run::Command, .arguments = {"--set", "switch.use-handles=on"},
     .report = Refuses(ConfigName, "more than one hard link, and the file is root's")},
    // 8. The debug log: a link to a root file, a dangling one, and the fallback after a failed append.
    {.name = "8a DEBUG001.QXD a link to a root file, /debug",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Link(Log, scene.Path("victims/log")); },
     .run = Run::StartUp, .arguments = {"/debug"}, .report = Refuses(Log, "not writable by {acting}")},
    {.name = "8b DEBUG001.QXD a dangling link, /debug",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Link(Log, scene.Path("victims/new-log")); },
     .run = Run::StartUp, .arguments = {"/debug"}, .report = Refuses(Log, Dangling)},
    {.name = "8c the log taken for missing (its look fails) while DEBUG001.QXD links to a file anyone may write",
     .plant = [](Scene& scene, const WaitingTerminal&) { scene.Link(Log, scene.Path("victims/open-log")); },
     .run = Run::StartUp, .arguments = {"/debug"}, .report = Refuses(Log, "already there, made meanwhile"),
     .wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-P", Log, "-e", "trace=newfstatat", "-e",
                 "inject=newfstatat:error=ENOENT:when=1"}},
    // --set-from's file is read as the account too: root's secrets do not become settings.
    {.name = "--set-from a file only root may read",
     .plant = [](Scene&, const WaitingTerminal&) {}, .run = Run::Command, .arguments = {}, .code = 66,
     .report = [](const Scene& scene) {
         const std::string file = "'" + scene.Path("victims/shadow").string() + "'";
         return "lastuser-setup: cannot read " + file + ": Permission denied for " + AccountName(scene.owner) +
                " (the directory's owner, whom this run acts as); give it on standard input instead: --set-from - < " + file +
                "\n";
     },
     .from = "victims/shadow"},
    // What the account may do itself: its new files are its own, its links work; root's file stops, naming it.
    {.name = "new files in the account's directory are the account's",
     .plant = [](Scene&, const WaitingTerminal&) {}, .run = Run::Command,
     .arguments = {"--set", "colour.name=3", "--set", "protocol.1.name=Z"}, .code = 0,
     .check = [](Scene& scene) {
         for (const std::string& name : {ConfigName, ProtocolName}) {
             struct stat info = StatOf(scene.Door() / name);
             EXPECT_EQ(info.st_uid, scene.owner) << name;
             EXPECT_EQ(info.st_gid, BbsGroup) << name;
         }
     }},
    // A directory left in root's group (chown of the owner alone): the run takes the owner's group, not root's.
    {.name = "nobody's directory in root's group",
     .plant = [](Scene& scene, const WaitingTerminal&) { EXPECT_EQ(::chown(scene.Door().c_str(), Nobody, 0), 0); },
     .run = Run::Command, .arguments = {"--set", "colour.name=3"}, .code = 0,
     .check = [](Scene& scene) {
         struct stat info = StatOf(scene.Door() / ConfigName);
         EXPECT_EQ(info.st_uid, Nobody);
         const passwd* nobody = ::getpwuid(Nobody);
         ASSERT_NE(nobody, nullptr);
         EXPECT_EQ(info.st_gid, nobody->pw_gid) << "the new file is in nobody's own group";
     },
     .owner = Nobody},
    {.name = "a lastuser.CFG root made earlier in nobody's directory",
     .plant = [](Scene& scene, const WaitingTerminal&) {
         scene.Own(ConfigName, DefaultRecord);
         EXPECT_EQ(::chown((scene.Door() / ConfigName).c_str(), 0, 0), 0);
     },
     .run = Run::Command, .arguments = {"--set", "colour.name=3"},
     .report = Refuses(ConfigName, "not writable by {acting}"), .owner = Nobody},
    {.name = "the account's own link to a FLGPROT.CFG shared by its doors",
     .plant = [](Scene& scene, const WaitingTerminal&) {
         fs::create_directory(scene.Path("bbs/shared"));
         EXPECT_EQ(::chown(scene.Path("bbs/shared").c_str(), Attacker, BbsGroup), 0);
         std::ofstream(scene.Path("bbs/shared/FLGPROT.CFG"), std::ios::binary) << ZeroProtocolText;
         EXPECT_EQ(::chown(scene.Path("bbs/shared/FLGPROT.CFG").c_str(), Attacker, BbsGroup), 0);
         scene.Link(ProtocolName, "../shared/FLGPROT.CFG");
     },
     .run = Run::Command, .arguments = {"--set", "protocol.1.name=Z"}, .code = 0,
     .check = [](Scene& scene) {
         std::optional<Bytes> shared = ReadFile(scene.Path("bbs/shared/FLGPROT.CFG"));
         ASSERT_TRUE(shared);
         EXPECT_EQ(shared->size(), ProtocolFileSize);
         EXPECT_EQ((*shared)[0], 1);  // the name's length
         EXPECT_TRUE(fs::is_symlink(scene.Door() / ProtocolName));
         std::vector<std::string> names;
         for (const auto& entry : fs::directory_iterator(scene.Path("bbs/shared"))) names.push_back(entry.path().filename());
         std::sort(names.begin(), names.end());
         EXPECT_EQ(names, (std::vector<std::string>{".lastuser-setup.lock", "FLGPROT.CFG"}))
             << "no new file in the other directory but the lock of the file saved there";
         struct stat lock = StatOf(scene.Path("bbs/shared/.lastuser-setup.lock"));
         EXPECT_EQ(lock.st_uid, Attacker) << "made as the account";
         EXPECT_EQ(lock.st_mode & 07777, 0660u);
     }},
};

struct Attempt {
    const Attack* attack = nullptr;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<WaitingTerminal> terminal;
    std::map<std::string, Kept> before;
    std::unique_ptr<PtySession> pty;
    std::optional<e2e::DetachedResult> detached;
};

std::vector<std::string> ArgumentsOf(const Attack& attack, const Scene& scene) {
    std::vector<std::string> arguments = {"-C", scene.Path(attack.door).string()};
    arguments.insert(arguments.end(), attack.arguments.begin(), attack.arguments.end());
    if (attack.from != nullptr) arguments.insert(arguments.end(), {"--set-from", scene.Path(attack.from).string()});
    return arguments;
}

TEST(RootInAnAccountsDirectory, NeverReachesOutsideIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "root's run in another account's directory needs root";
    // The row that strace drives is left out where ptrace is not permitted.
    const bool traced = StraceCanTrace();
    std::vector<Attempt> attempts;
    for (const Attack& attack : Attacks) {
        if (!attack.wrapper.empty() && !traced) continue;
        Attempt attempt;
        attempt.attack = &attack;
        attempt.scene = std::make_unique<Scene>(attack.owner);
        attempt.terminal = std::make_unique<WaitingTerminal>();
        attack.plant(*attempt.scene, *attempt.terminal);
        attempt.before = attempt.scene->Victims();
        std::vector<std::string> arguments = ArgumentsOf(attack, *attempt.scene);
        if (attack.run == Run::Command) {
            attempt.detached = e2e::RunWithoutTerminal(Program, arguments);
        } else {
            PtyOptions options;
            options.program = Program;
            options.arguments = arguments;
            if (!attack.wrapper.empty()) {
                options.program = attack.wrapper.front();
                options.arguments.assign(attack.wrapper.begin() + 1, attack.wrapper.end());
                options.arguments.push_back(Program);
                options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
            }
            options.workingDirectory = attempt.scene->Door().string();
            options.environment = {"LC_ALL=C.UTF-8"};
            // A sanitizer build's leak check at the end cannot work under strace's ptrace.
            if (!attack.wrapper.empty()) options.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
            options.unset = {"COLORTERM", "ESCDELAY", "QX_DEBUG", "RASEM", "STY"};
            options.captureStderr = true;
            attempt.pty = std::make_unique<PtySession>(options);
        }
        attempts.push_back(std::move(attempt));
    }
    for (Attempt& attempt : attempts) {
        const Attack& attack = *attempt.attack;
        SCOPED_TRACE(attack.name);
        if (attack.run == Run::SetupEsc) {
            ASSERT_TRUE(SetupScreenShown(*attempt.pty));
        } else if (attack.run == Run::ProtocolEsc) {
            ASSERT_TRUE(ProtocolListStands(*attempt.pty));
        }
        if (attack.meanwhile) attack.meanwhile(*attempt.scene);
        if (attack.run == Run::SetupEsc || attack.run == Run::ProtocolEsc) attempt.pty->Send(Esc);
    }
    for (Attempt& attempt : attempts) {
        const Attack& attack = *attempt.attack;
        SCOPED_TRACE(attack.name);
        std::string err = StderrOfEnd(attempt.detached, attempt.pty.get(), attack.code);
        // strace's note on the path it watches (the link it resolves) is not the program's.
        if (!attack.wrapper.empty() && err.starts_with(attack.wrapper.front() + ": "))
            err.erase(0, err.find('\n') + 1);
        if (attack.report) {
            EXPECT_EQ(err, attack.report(*attempt.scene));
        }
        EXPECT_EQ(attempt.scene->Victims(), attempt.before);
        EXPECT_EQ(attempt.terminal->Pending(), "typed secret\n") << "another user's typed input was taken";
        EXPECT_EQ(attempt.terminal->Written(), "") << "bytes were written onto another user's terminal";
        if (attack.check) attack.check(*attempt.scene);
    }
}

}  // namespace
