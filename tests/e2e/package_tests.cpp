// The Debian package (tools/package), given on the command line: it unpacks
// into a scratch root with its files where they belong, and the program
// runs from there with --version and, on a pseudo-terminal, with --dir.
//   package_tests build-package/lastuser-setup_<version>_<arch>.deb
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/completion_run.h"
#include "tests/e2e/fault_fixture.h"
#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"

namespace {

using e2e::ProgramDirectory;
using e2e::RegularFilesUnder;
using e2e::faults::ExitedWith;

std::string package;

TEST(Package, InstallsIntoAScratchRootAndRunsThere) {
    ProgramDirectory home;
    std::string root = home.Root() + "/root";
    e2e::DetachedResult unpack = e2e::RunWithoutTerminal("/usr/bin/dpkg", {"-x", package, root});
    ASSERT_TRUE(unpack.status.exited && unpack.status.code == 0) << unpack.err;
    const std::vector<std::string> layout{
        "usr/bin/lastuser-setup",
        "usr/share/bash-completion/completions/lastuser-setup",
        "usr/share/doc/lastuser-setup/README.md",
        "usr/share/doc/lastuser-setup/changelog.gz",
        "usr/share/doc/lastuser-setup/copyright",
        "usr/share/man/man1/lastuser-setup.1.gz",
    };
    EXPECT_EQ(RegularFilesUnder(root), layout);

    // Linked with the shared C library and terminfo: dpkg-shlibdeps names
    // their packages, and no static library is built in.
    e2e::DetachedResult control =
        e2e::RunWithoutTerminal("/usr/bin/dpkg-deb", {"--field", package, "Version", "Depends", "Suggests", "Built-Using"});
    EXPECT_EQ(control.out.rfind("Version: " LASTUSER_VERSION "\nDepends: libc6 (>= ", 0), 0u) << control.out;
    EXPECT_NE(control.out.find(", libtinfo6 (>= "), std::string::npos) << control.out;
    EXPECT_NE(control.out.find(", sensible-utils\n"), std::string::npos) << "--edit's sensible-editor: " << control.out;
    EXPECT_EQ(control.out.find("Built-Using:"), std::string::npos) << control.out;
    EXPECT_NE(control.out.find("\nSuggests: bash-completion\n"), std::string::npos) << control.out;

    std::string program = root + "/usr/bin/lastuser-setup";
    e2e::DetachedResult version = e2e::RunWithoutTerminal(program, {"--version"});
    EXPECT_TRUE(version.status.exited && version.status.code == 0);
    EXPECT_EQ(version.out, "lastuser-setup " LASTUSER_VERSION "\n");

    // The completion as bash loads it, with the names written in when it was built.
    e2e::Completion names =
        e2e::Complete(root + "/usr/share/bash-completion/completions/lastuser-setup", program, {"--get", "switch."});
    ASSERT_TRUE(names.ran) << names.err;
    EXPECT_EQ(names.registered, "complete -F _lastuser_setup lastuser-setup");
    EXPECT_EQ(names.replies,
              (std::vector<std::string>{"switch.local-logons", "switch.more-prompting", "switch.use-handles"}));
    e2e::Completion directories =
        e2e::Complete(root + "/usr/share/bash-completion/completions/lastuser-setup", program, {"-C", root + "/usr/s"});
    EXPECT_EQ(directories.replies, std::vector<std::string>{root + "/usr/share"});

    e2e::PtyOptions options = home.Options({"--dir", home.Door(), "qzt"});
    options.program = program;
    e2e::PtySession protocols(options);
    ASSERT_TRUE(protocols.WaitForText(3, " Protocol-listing "));
    EXPECT_TRUE(ExitedWith(e2e::LeaveWithEsc(protocols), 0));
    options.arguments = {"--dir", home.Door()};
    e2e::PtySession setup(options);
    EXPECT_TRUE(ExitedWith(e2e::RaiseHeaderLengthAndLeave(setup), 0));
    EXPECT_EQ(home.DoorFiles(), (std::vector<std::string>{"FLGPROT.CFG", "lastuser.CFG"}));
    EXPECT_EQ(e2e::ReadFile(home.Door() + "/lastuser.CFG"), e2e::RaisedHeaderRecord());
    EXPECT_EQ(RegularFilesUnder(root), layout) << "a file beside the unpacked program";
    EXPECT_EQ(home.WorkingFiles(), std::vector<std::string>{});
}

// Where the package puts it, /usr/bin, the program works on the current
// directory. A private mount namespace puts the unpacked /usr/bin in place.
TEST(Package, InstalledInUsrBinItWorksOnTheCurrentDirectory) {
    if (e2e::RunWithoutTerminal("/usr/bin/unshare", {"--mount", "/bin/true"}).status.code != 0)
        GTEST_SKIP() << "no private mount namespace here (unshare --mount needs root)";
    ProgramDirectory home;
    std::string root = home.Root() + "/root";
    ASSERT_EQ(e2e::RunWithoutTerminal("/usr/bin/dpkg", {"-x", package, root}).status.code, 0);
    // Only builtins after the mount: /usr/bin then holds the program alone.
    const std::string script =
        "mount --bind \"$1/usr/bin\" /usr/bin && cd \"$2\" && /usr/bin/lastuser-setup --set colour.name=3 &&"
        " /usr/bin/lastuser-setup --help && cd / && exec /usr/bin/lastuser-setup --help";
    e2e::DetachedResult run = e2e::RunWithoutTerminal(
        "/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh", root, home.Door()});
    EXPECT_TRUE(run.status.exited && run.status.code == 0) << run.err;
    EXPECT_EQ(run.err, "lastuser-setup: created " + home.Door() + "/lastuser.CFG\n") << "named by its whole path";
    EXPECT_NE(run.out.find("\nThis run's files: " + home.Door() + "/ (the current directory)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\nThis run's files: / (the current directory)\n"), std::string::npos) << run.out;
    EXPECT_EQ(home.DoorFiles(), std::vector<std::string>{"lastuser.CFG"});
    std::optional<e2e::Bytes> saved = e2e::ReadFile(home.Door() + "/lastuser.CFG");
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)[1], 3);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: package_tests PACKAGE.deb\n");
        return 2;
    }
    package = argv[1];
    return RUN_ALL_TESTS();
}
