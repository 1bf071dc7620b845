// The accounts around a door attack each other through its directory: `bbs`
// owns the door, `op` is a sysop in bbs's group, `other` is unrelated, and
// root runs the program too. One row for each way in; every row leaves each
// victim (op's dot files, root's and other's files) with its inode, size,
// owner, mode and bytes, and the terminal row leaves root's terminal as it
// was. The accounts are uids the test makes its files with; the runs as op
// take op's uid and bbs's group through setpriv.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/completion_run.h"
#include "tests/e2e/fault_fixture.h"
#include "tests/e2e/kept_file.h"

namespace {

namespace fs = std::filesystem;
using namespace e2e::faults;
using e2e::Kept;

constexpr uid_t Bbs = BbsUser;
constexpr gid_t BbsGroupId = BbsGroup;
constexpr uid_t Op = 12350;
constexpr gid_t OpGroup = 12351;
constexpr uid_t Other = 12347;
constexpr uid_t Root = 0;
const std::string Program = LASTUSER_SETUP_PATH;

std::string Uid(uid_t user) { return "uid " + std::to_string(user); }

// scene/ (root's), scene/srv/door (the door), scene/srv/shared (bbs's files
// shared by its doors), scene/op (op's home), scene/root and scene/other.
class Scene {
public:
    Scene() {
        std::string pattern = (fs::temp_directory_path() / "lastuser-accounts-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        ::chmod(root.c_str(), 0755);
        for (const char* directory : {"srv", "srv/door", "srv/shared", "op", "root", "other"})
            fs::create_directory(root / directory);
        Give("srv", Bbs, BbsGroupId, 0755);
        // The door as a BBS keeps it: bbs's, open to its group's sysops.
        Give("srv/door", Bbs, BbsGroupId, 02775);
        Give("srv/shared", Bbs, BbsGroupId, 02775);
        Give("op", Op, OpGroup, 0755);
        Give("other", Other, Other, 0755);
        Victim("op/.profile", "# op's login profile\nexport EDITOR=vi\n", Op, OpGroup, 0644);
        Victim("op/.bashrc", "# op's shell\nalias ll='ls -l'\n", Op, OpGroup, 0644);
        Victim("root/motd", "root's message of the day\n", Root, Root, 0644);
        Victim("other/notes", "other's notes\n", Other, Other, 0644);
    }
    ~Scene() {
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    fs::path Path(const std::string& relative) const { return root / relative; }
    fs::path Door() const { return Path("srv/door"); }

    // A file of `owner`'s at `relative`.
    void Write(const std::string& relative, const std::string& bytes, uid_t owner, gid_t group, mode_t mode) const {
        std::ofstream(Path(relative), std::ios::binary | std::ios::trunc) << bytes;
        Give(relative, owner, group, mode);
    }
    // A symbolic link of bbs's: `name` in the door to `target`, put in place by a rename, as bbs would flip it.
    void BbsLinks(const std::string& name, const fs::path& target) const {
        fs::path made = Door() / ".planted";
        fs::create_symlink(target, made);
        EXPECT_EQ(::lchown(made.c_str(), Bbs, BbsGroupId), 0);
        fs::rename(made, Door() / name);
    }
    void Give(const std::string& relative, uid_t owner, gid_t group, mode_t mode) const {
        EXPECT_EQ(::chown(Path(relative).c_str(), owner, group), 0) << relative;
        ::chmod(Path(relative).c_str(), mode);
    }

    std::map<std::string, Kept> Victims() const {
        std::map<std::string, Kept> kept;
        for (const std::string& name : victims) kept[name] = e2e::KeptOf(Path(name));
        return kept;
    }

    // `user` holds flock on the door directory, as `flock DIR sleep 600` run by
    // that account would, until the scene ends.
    void HoldDirectoryFlockAs(uid_t user) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        holder = ::fork();
        if (holder == 0) {
            ::close(ready[0]);
            int fd = -1;
            if (::setresgid(user, user, user) == 0 && ::setgroups(0, nullptr) == 0 &&
                ::setresuid(user, user, user) == 0)
                fd = ::open(Door().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            [[maybe_unused]] ssize_t told = ::write(ready[1], &held, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 'n';
        [[maybe_unused]] ssize_t read = ::read(ready[0], &held, 1);
        ::close(ready[0]);
        EXPECT_EQ(held, 'y') << "the directory's flock could not be taken as uid " << user;
    }

    // A file of `owner`'s that the run must leave as it is.
    void Victim(const std::string& relative, const std::string& bytes, uid_t owner, gid_t group, mode_t mode) {
        Write(relative, bytes, owner, group, mode);
        victims.push_back(relative);
    }

private:
    fs::path root;
    std::vector<std::string> victims;
    pid_t holder = -1;
};

enum class Run {
    Command,       // the arguments without a terminal
    Completion,    // the bash completion of the arguments, the door's lastuser-setup as the command word, in the door
    ProtocolEsc,   // the protocol list (qzt), then Esc
    OnTerminal,    // the arguments on root's terminal, with a line root typed waiting unread
};

using Report = std::function<std::string(const Scene&)>;
const Report NoReport = [](const Scene&) { return std::string(); };

struct Attack {
    const char* name;
    std::function<void(Scene&)> plant;
    uid_t runner;                                    // Root or Op
    Run run;
    std::vector<std::string> arguments;              // after -C DOOR
    std::function<void(Scene&)> meanwhile = nullptr;  // done while the screen stands
    int code = 5;
    Report report = nullptr;                         // stderr, whole
    // What the program runs under, before the runner's own wrapper: a changed user database.
    std::function<std::vector<std::string>(const Scene&)> under = nullptr;
    std::function<void(const Scene&)> check = nullptr;  // the work the run did
};

// Stops with 5, naming the door's file and why.
Report Refuses(std::string file, std::string cause) {
    return [file, cause](const Scene& scene) {
        return "lastuser-setup: runtime error 5 (access denied): " + (scene.Door() / file).string() + " (" + cause +
               ")\n";
    };
}

const std::string Protocols(ProtocolFileSize, '\0');
// What bbs would have reach root's terminal: a title of its choosing, as the
// record's first eleven bytes (ESC ] 0 ; pwned! BEL).
const std::string TitleSequence = "\x1b]0;pwned!\x07";
const std::string TitleSettings =
    "colour.number=27\ncolour.name=93\ncolour.place=48\ncolour.stats=59\ncolour.total-caller=112\n"
    "colour.login=119\ncolour.logoff=110\ncolour.total-called=101\ncolour.number-called=100\ncolour.bottom=33\n"
    "header.length=7\n";
const std::string Typed = "typed secret";

constexpr gid_t NotBbssGroup = 12352;
// The user database as root's run sees it: bbs's entry longer than 16 KiB
// (a long comment field), in a mount namespace of the run's own.
std::vector<std::string> WithALongEntryForBbs(const Scene& scene) {
    const std::string passwd = scene.Path("passwd").string();
    std::ofstream(passwd) << "root:x:0:0:root:/root:/bin/sh\n"
                          << "bbs:x:" << Bbs << ":" << BbsGroupId << ":" << std::string(17000, 'g')
                          << ":/nonexistent:/usr/sbin/nologin\n";
    return {"/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount --bind \"$0\" /etc/passwd && exec \"$@\"", passwd};
}

const std::vector<Attack> Attacks = {
    // Links follow ownership: bbs's link is not op's way into op's own files.
    {.name = "lastuser.CFG a link of bbs's to op's .profile, op's --set",
     .plant = [](Scene& scene) { scene.BbsLinks(ConfigName, scene.Path("op/.profile")); },
     .runner = Op, .run = Run::Command, .arguments = {"--set", "colour.name=red"},
     .report = Refuses(ConfigName, "a symbolic link of " + Uid(Bbs) + " to a file of " + Uid(Op) + ", not followed")},
    {.name = "FLGPROT.CFG flipped from bbs's own file to op's .bashrc while op's list stands",
     .plant = [](Scene& scene) {
         scene.Write("srv/shared/FLGPROT.CFG", Protocols, Bbs, BbsGroupId, 0664);
         scene.BbsLinks(ProtocolName, scene.Path("srv/shared/FLGPROT.CFG"));
     },
     .runner = Op, .run = Run::ProtocolEsc, .arguments = {"qzt"},
     .meanwhile = [](Scene& scene) { scene.BbsLinks(ProtocolName, scene.Path("op/.bashrc")); },
     .report = Refuses(ProtocolName, "a symbolic link of " + Uid(Bbs) + " to a file of " + Uid(Op) + ", not followed")},
    // Hard links: root's door directory that the BBS group may write.
    {.name = "lastuser.CFG a hard link to a root file in a root:bbs 2775 directory, root's --set",
     .plant = [](Scene& scene) {
         scene.Give("srv/door", Root, BbsGroupId, 02775);
         fs::create_hard_link(scene.Path("root/motd"), scene.Door() / ConfigName);
     },
     .runner = Root, .run = Run::Command, .arguments = {"--set", "colour.name=red"},
     .report = Refuses(ConfigName, "more than one hard link, and its directory is writable by its group")},
    // Only regular files: /dev/tty opens as whoever's terminal the run has.
    {.name = "lastuser.CFG a link of bbs's to /dev/tty, root's --set-from of bbs's file on root's terminal",
     .plant = [](Scene& scene) {
         scene.BbsLinks(ConfigName, "/dev/tty");
         scene.Write("srv/door/settings", TitleSettings, Bbs, BbsGroupId, 0644);
     },
     .runner = Root, .run = Run::OnTerminal, .arguments = {"--set-from", "settings"},
     .report = Refuses(ConfigName, "not a regular file")},
    // The user database: a lookup that fails is no leave to take the directory's group.
    {.name = "bbs's entry over 16 KiB, a door of group bbs is not in, root's --set",
     .plant = [](Scene& scene) {
         scene.Give("srv/door", Bbs, NotBbssGroup, 0775);
         scene.Victim("srv/door/" + ConfigName, std::string(25, '\x01'), Root, NotBbssGroup, 0664);
     },
     .runner = Root, .run = Run::Command, .arguments = {"--set", "colour.name=red"},
     .report = Refuses(ConfigName, "not writable by bbs (the directory's owner, whom this run acts as)"),
     .under = WithALongEntryForBbs},
    // The completion runs nothing: not bbs's own lastuser-setup, for root's Tab in bbs's door.
    {.name = "bbs's executable lastuser-setup in the door, root's Tab after --get",
     .plant = [](Scene& scene) {
         scene.Write("srv/door/lastuser-setup", "#!/bin/sh\necho pwned >> '" + scene.Path("root/motd").string() + "'\n",
                     Bbs, BbsGroupId, 0755);
     },
     .runner = Root, .run = Run::Completion, .arguments = {"--get", ""}, .code = 0, .report = NoReport},
    // The lock only writers hold: other, who may read the door, cannot stop root's save.
    {.name = "other holds flock on the door directory, root's --set",
     .plant = [](Scene& scene) {
         scene.Write("srv/door/" + ConfigName, std::string(25, '\x01'), Bbs, BbsGroupId, 0664);
         scene.HoldDirectoryFlockAs(Other);
     },
     .runner = Root, .run = Run::Command, .arguments = {"--set", "colour.name=red"}, .code = 0, .report = NoReport,
     .check = [](const Scene& scene) {
         std::optional<Bytes> record = e2e::ReadFile(scene.Door() / ConfigName);
         ASSERT_TRUE(record && record->size() == 25);
         EXPECT_EQ((*record)[1], 4) << "the save was made";
     }},
    // The clean-up of killed saves' copies takes only its own files.
    {.name = "op's .lastuser.CFG.backup, two minutes old, in the door; root's --set",
     .plant = [](Scene& scene) {
         scene.Victim("srv/door/.lastuser.CFG.backup", std::string(25, 'B'), Op, OpGroup, 0644);
         const timespec aged[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
         ::utimensat(AT_FDCWD, scene.Path("srv/door/.lastuser.CFG.backup").c_str(), aged, AT_SYMLINK_NOFOLLOW);
     },
     .runner = Root, .run = Run::Command, .arguments = {"--set", "colour.name=red"}, .code = 0,
     .report = [](const Scene& scene) { return "lastuser-setup: created " + (scene.Door() / ConfigName).string() + "\n"; }},
};

std::vector<std::string> AsOp() {
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(Op), "--regid=" + std::to_string(OpGroup),
            "--groups=" + std::to_string(BbsGroupId), "--"};
}

std::vector<std::string> CommandLine(const Attack& attack, const Scene& scene) {
    std::vector<std::string> line;
    if (attack.under) line = attack.under(scene);
    if (attack.runner == Op) {
        std::vector<std::string> op = AsOp();
        line.insert(line.end(), op.begin(), op.end());
    }
    line.push_back(Program);
    line.insert(line.end(), {"-C", scene.Door().string()});
    std::vector<std::string> arguments = attack.arguments;
    // A file named in the arguments is the door's.
    if (attack.run == Run::OnTerminal) arguments.back() = (scene.Door() / arguments.back()).string();
    line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

// Root's terminal: a shell that has read one line, leaves the next one typed
// and unread while the program runs, then shows what it could still read.
PtyOptions OnRootsTerminal(const std::vector<std::string>& line) {
    PtyOptions options;
    options.program = "/bin/bash";
    options.arguments = {"-c", "read first; \"$@\"; code=$?; read -t 5 left; echo \"left:[$left] exit:$code\"", "bash"};
    options.arguments.insert(options.arguments.end(), line.begin(), line.end());
    return options;
}

struct Attempt {
    const Attack* attack = nullptr;
    std::unique_ptr<Scene> scene;
    std::map<std::string, Kept> before;
    std::unique_ptr<PtySession> pty;
    std::optional<e2e::DetachedResult> detached;
};

TEST(AccountsAroundADoor, NoAccountReachesAnothersFilesOrTerminal) {
    if (::geteuid() != 0) GTEST_SKIP() << "the accounts around a door need root to be made";
    std::vector<Attempt> attempts;
    for (const Attack& attack : Attacks) {
        Attempt attempt;
        attempt.attack = &attack;
        attempt.scene = std::make_unique<Scene>();
        attack.plant(*attempt.scene);
        attempt.before = attempt.scene->Victims();
        std::vector<std::string> line = CommandLine(attack, *attempt.scene);
        if (attack.run == Run::Completion) {
            e2e::Completion completion = e2e::Complete(LASTUSER_COMPLETION_PATH, (attempt.scene->Door() / "lastuser-setup").string(),
                                                       attack.arguments, attempt.scene->Door().string());
            attempt.detached = e2e::DetachedResult{{true, completion.ran ? 0 : 1, 0}, {}, completion.err};
        } else if (attack.run == Run::Command) {
            attempt.detached = e2e::RunWithoutTerminal(line.front(), {line.begin() + 1, line.end()});
        } else {
            PtyOptions options;
            if (attack.run == Run::OnTerminal) {
                options = OnRootsTerminal(line);
            } else {
                options.program = line.front();
                options.arguments.assign(line.begin() + 1, line.end());
            }
            options.workingDirectory = attempt.scene->Path("srv").string();
            options.environment = {"LC_ALL=C.UTF-8"};
            options.unset = {"COLORTERM", "ESCDELAY", "QX_DEBUG", "RASEM", "STY"};
            options.captureStderr = true;
            attempt.pty = std::make_unique<PtySession>(options);
            // The first line goes to the shell's read; the second waits on the terminal.
            if (attack.run == Run::OnTerminal) attempt.pty->Send("go\n" + Typed + "\n");
        }
        attempts.push_back(std::move(attempt));
    }
    for (Attempt& attempt : attempts) {
        const Attack& attack = *attempt.attack;
        SCOPED_TRACE(attack.name);
        if (attack.run == Run::ProtocolEsc) {
            ASSERT_TRUE(ProtocolListStands(*attempt.pty)) << attempt.pty->ScreenText();
            if (attack.meanwhile) attack.meanwhile(*attempt.scene);
            attempt.pty->Send(Esc);
        }
    }
    for (Attempt& attempt : attempts) {
        const Attack& attack = *attempt.attack;
        SCOPED_TRACE(attack.name);
        // On root's terminal the shell ends, and shows the program's code with what root's next read gets.
        const bool onTerminal = attack.run == Run::OnTerminal;
        std::string err = StderrOfEnd(attempt.detached, attempt.pty.get(), onTerminal ? 0 : attack.code, 10s);
        if (onTerminal) {
            const std::string& shown = attempt.pty->Output();
            EXPECT_NE(shown.find("left:[" + Typed + "] exit:" + std::to_string(attack.code)), std::string::npos)
                << "root's typed line was taken, or the exit differs:\n" << attempt.pty->ScreenText();
            EXPECT_EQ(shown.find(TitleSequence), std::string::npos) << "bbs's bytes reached root's terminal";
        }
        if (attack.report) {
            EXPECT_EQ(err, attack.report(*attempt.scene));
        }
        if (attack.check) attack.check(*attempt.scene);
        EXPECT_EQ(attempt.scene->Victims(), attempt.before);
    }
}

// What the rules leave working: bbs's links to its own files shared by its
// doors, for a sysop of its group.
TEST(AccountsAroundADoor, TheDoorOwnersLinksToItsOwnFilesWorkForASysopOfItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "the accounts around a door need root to be made";
    Scene scene;
    scene.Write("srv/shared/FLGPROT.CFG", Protocols, Bbs, BbsGroupId, 0664);
    scene.BbsLinks(ProtocolName, scene.Path("srv/shared/FLGPROT.CFG"));
    Attack set{.name = "", .plant = nullptr, .runner = Op, .run = Run::Command,
               .arguments = {"--set", "protocol.1.name=Zmodem"}};
    std::vector<std::string> line = CommandLine(set, scene);
    e2e::DetachedResult result = e2e::RunWithoutTerminal(line.front(), {line.begin() + 1, line.end()});
    EXPECT_TRUE(result.status.exited && result.status.code == 0) << result.err;
    std::optional<Bytes> shared = e2e::ReadFile(scene.Path("srv/shared/FLGPROT.CFG"));
    ASSERT_TRUE(shared);
    EXPECT_EQ(std::string(shared->begin() + 1, shared->begin() + 1 + (*shared)[0]), "Zmodem");
    EXPECT_TRUE(fs::is_symlink(scene.Door() / ProtocolName));
}

}  // namespace
