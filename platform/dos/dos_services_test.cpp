/*
 * Tests how the program's path follows from argv[0], PATH and the current directory, and how
 * arguments and variables are read back. The state under test belongs to the whole process, so
 * each test empties the arguments and the environment when it is done.
 */
#include "platform/dos/dos_services.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_directory.h"

namespace platform {
namespace {

// bin/tool is a link to this test program, so it names the running executable;
// doors/tool links to bin/tool; bin/other is another program.
class ProgramPathTest : public ::testing::Test {
protected:
    TempDirectory dir;
    // Saved before the rows change it: the working directory is shared by the process, and later
    // tests would inherit the last row's.
    std::filesystem::path before = std::filesystem::current_path();
    std::string running = std::filesystem::read_symlink("/proc/self/exe").string();

    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "bin");
        std::filesystem::create_symlink(running, dir.path() / "bin" / "tool");
        std::ofstream(dir.path() / "bin" / "other") << "#!/bin/sh\n";
        // SearchPath passes over files that cannot be executed; with this permission the row for
        // "other" is found in PATH and is then turned down because it is not the running file.
        std::filesystem::permissions(dir.path() / "bin" / "other", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(dir.path() / "doors");
        std::filesystem::create_symlink(dir.path() / "bin" / "tool", dir.path() / "doors" / "tool");
    }
    void TearDown() override {
        std::filesystem::current_path(before);
        SetProgramArguments({});
        SetProgramEnvironment({});
    }
};

TEST_F(ProgramPathTest, ArgumentZeroCountsOnlyWhenItNamesTheRunningExecutable) {
    std::string bin = (dir.path() / "bin").string();
    std::string doors = (dir.path() / "doors").string();
    struct Row { std::string argv0; std::string cwd; std::string pathVariable; std::string expected; };
    // "./tool" loses its "./", but "../doors/tool" keeps its "..", because the path is joined as
    // text and not resolved. In the last row the empty argv[0] is not searched for, although PATH
    // names bin.
    const Row rows[] = {
        {bin + "/tool", "/", "", bin + "/tool"},
        {"./tool", bin, "", bin + "/tool"},
        {"../doors/tool", bin, "", bin + "/../doors/tool"},
        {"tool", "/", "/nonexistent:" + doors, doors + "/tool"},  // the link's directory counts
        {bin + "/other", "/", "", running},                      // another program: exec -a
        {"other", "/", bin, running},
        {"/bin/true", "/", "", running},
        {"no-such-program-anywhere", "/", "/nonexistent", running},
        {"", "/", bin, running},
    };
    for (const Row& row : rows) {
        std::filesystem::current_path(row.cwd);
        SetProgramArguments({row.argv0});
        SetProgramEnvironment({"PATH=" + row.pathVariable});
        SetProgramPathFromSystem();
        EXPECT_EQ(ProgramPath(), row.expected) << row.argv0;
    }
}

TEST(DosServices, ArgumentsAndEnvironment) {
    SetProgramArguments({"prog", "/N5", "qzt"});
    SetProgramPath("/x/prog");
    SetProgramEnvironment({"RASEM=/sem", "RASEMX=no", "EMPTY="});
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), "/x/prog");
    EXPECT_EQ(ParamStr(2), "qzt");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(GetEnv("RASEM"), "/sem");
    EXPECT_EQ(GetEnv("EMPTY"), "");
    // RASE is only the beginning of two names that are set, so it must count as not set.
    EXPECT_EQ(GetEnv("RASE"), "");
    SetProgramArguments({});
    SetProgramEnvironment({});
}

}  // namespace
}  // namespace platform
