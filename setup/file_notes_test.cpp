#include "setup/file_notes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/run_time.h"
#include "platform/files/door_directory.h"
#include "platform/testing/memory_host.h"
#include "setup/setup_state.h"
#include "platform/testing/temp_directory.h"

namespace setup {
namespace {

platform::TempDirectory* made = nullptr;

void MakeTheFile() { made->Write("made.CFG", {1, 2, 3}); }

// A new run notes a file it made though an earlier run made the same file:
// a host starts each test's run with no file noted as made.
TEST(FileNotes, EachRunNotesTheFilesItMadeItselfOnce) {
    platform::TempDirectory dir;
    made = &dir;
    const std::string path = dir.File("made.CFG");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        std::optional<platform::MemoryHost> host;
        host.emplace(ResetSetupState);
        ASSERT_TRUE(dir.OpenAsDoorDirectory());
        std::filesystem::remove(path);
        const platform::FileName file = platform::FindDoorFile("made.CFG");
        NotingCreation(MakeTheFile, file);
        NotingCreation(MakeTheFile, file);
        EXPECT_EQ(platform::TakeEndNotes(), std::vector<std::string>{"created " + path});
    }
    made = nullptr;
}

}  // namespace
}  // namespace setup
