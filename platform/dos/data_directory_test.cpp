/*
 * Builds a small tree of directories and links in a temporary directory and checks which directory
 * the door's files are taken from. ChooseDataDirectory is called directly with its three inputs.
 * CheckDataDirectory and DataDirectory instead read run-wide state, so those tests first set it
 * through SetChosenDataDirectory and SetProgramPath, and TearDown clears both.
 */
#include "platform/dos/data_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos_services.h"
#include "platform/files/file_status.h"
#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

// bin/ stands for the install prefix's bin directory, usr-bin for an alias of
// it (/bin on a merged /usr), door/ for a door's directory holding a link.
class DataDirectoryTest : public ::testing::Test {
protected:
    // Declared before bin and door, whose initialisers call it; members are initialised in order
    // of declaration.
    TempDirectory dir;
    std::string bin = dir.File("bin");
    std::string door = dir.File("door");

    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(door);
        std::ofstream(bin + "/lastuser-setup") << "program";
        // The link leads into bin/, yet the rule looks at the directory of the path as given and
        // does not resolve the program's own link, so a start through door/ counts as beside the
        // program.
        std::filesystem::create_symlink(bin + "/lastuser-setup", door + "/lastuser-setup");
        std::filesystem::create_directory_symlink(bin, dir.File("usr-bin"));
        std::ofstream(dir.File("a-file")) << "";
    }
    void TearDown() override {
        // The choice and the program path outlive the fixture, so a test that left them set would
        // change the next one's result.
        SetChosenDataDirectory(std::nullopt);
        SetProgramPath("");
    }
};

TEST_F(DataDirectoryTest, ChosenThenInstalledThenBesideTheProgram) {
    using Rule = DataDirectoryRule;
    struct Row {
        std::optional<std::string> chosen;
        std::string programPath;
        std::string directory;
        Rule rule;
    };
    // A choice wins even for the installed program and gains a "/" only where it lacks one. The
    // bare name and the empty path both leave no directory part, which skips the comparison with
    // bin/: the directory is empty as for the installed program, but the rule is BesideProgram.
    const Row rows[] = {
        {"/srv/bbs/doors/lastuser", bin + "/lastuser-setup", "/srv/bbs/doors/lastuser/", Rule::Chosen},
        {"door/", door + "/lastuser-setup", "door/", Rule::Chosen},
        {"/", bin + "/lastuser-setup", "/", Rule::Chosen},
        {std::nullopt, bin + "/lastuser-setup", "", Rule::InstalledProgram},
        {std::nullopt, dir.File("usr-bin") + "/lastuser-setup", "", Rule::InstalledProgram},
        {std::nullopt, door + "/lastuser-setup", door + "/", Rule::BesideProgram},
        {std::nullopt, dir.File("elsewhere/lastuser-setup"), dir.File("elsewhere/"), Rule::BesideProgram},
        {std::nullopt, "lastuser-setup", "", Rule::BesideProgram},
        {std::nullopt, "", "", Rule::BesideProgram},
    };
    for (const Row& row : rows) {
        DataDirectoryChoice choice = ChooseDataDirectory(row.chosen, row.programPath, bin);
        EXPECT_EQ(choice.directory, row.directory) << row.programPath;
        EXPECT_EQ(choice.rule, row.rule) << row.programPath;
    }
    // An install directory that does not exist makes no program the installed one.
    EXPECT_EQ(ChooseDataDirectory(std::nullopt, bin + "/lastuser-setup", dir.File("none")).directory, bin + "/");
}

TEST_F(DataDirectoryTest, AChosenDirectoryMustExistAndBeEnterable) {
    struct Row {
        std::string chosen;
        std::string reason;  // empty: usable
    };
    // The target is relative to the link's own directory, so the link leads to itself and stat
    // gives up on it.
    std::filesystem::create_symlink("loop", dir.File("loop"));
    // The reasons are the system's texts for errno. a-file passes stat and is refused as no
    // directory, while a-file/sub already fails in stat; both read the same.
    const Row rows[] = {
        {door, ""},
        {dir.File("usr-bin"), ""},
        {dir.File("missing"), "No such file or directory"},
        {dir.File("a-file"), "Not a directory"},
        {dir.File("a-file/sub"), "Not a directory"},
        {dir.File("loop"), "Too many levels of symbolic links"},
        {dir.File(std::string(300, 'x')), "File name too long"},
    };
    SetProgramPath(door + "/lastuser-setup");
    for (const Row& row : rows) {
        SetChosenDataDirectory(row.chosen);
        const DirectoryResult checked = CheckDataDirectory();
        if (row.reason.empty()) {
            EXPECT_TRUE(checked.Usable()) << row.chosen << ": " << checked.cause;
            continue;
        }
        ASSERT_FALSE(checked.Usable()) << row.chosen;
        EXPECT_EQ(checked.exitCode, NoInputExitCode);
        EXPECT_EQ(checked.cause, "cannot use directory '" + row.chosen + "': " + row.reason);
    }
}

TEST_F(DataDirectoryTest, WithoutAChoiceTheProgramPathMustBeKnown) {
    SetProgramPath(door + "/lastuser-setup");
    EXPECT_TRUE(CheckDataDirectory().Usable());
    EXPECT_EQ(DataDirectory(), door + "/");
    SetProgramPath("");
    const DirectoryResult unknown = CheckDataDirectory();
    ASSERT_FALSE(unknown.Usable());
    EXPECT_EQ(unknown.exitCode, UnknownDirectoryExitCode);
    // A choice is checked before the program path is looked at, so the path that is still empty no
    // longer matters.
    SetChosenDataDirectory(door);
    EXPECT_TRUE(CheckDataDirectory().Usable());
    EXPECT_EQ(DataDirectory(), door + "/");
}

}  // namespace
}  // namespace platform
