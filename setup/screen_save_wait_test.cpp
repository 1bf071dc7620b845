#include "setup/screen_save_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/door_directory_open.h"
#include "setup/protocol_test_fixture.h"

namespace setup {
namespace {

// The lines are a command to paste into a shell: a text with blanks and a
// quote comes back as one word, and only what this run changed is in it.
TEST_F(ProtocolFile, TheChangesOfARunLeftWhileWaitingAreACommandThatMakesThem) {
    const std::string directory = dir.path().string();
    ASSERT_EQ(platform::OpenDoorDirectoryAt(directory + "/", directory + "/").status, platform::DosStatus::Ok);
    ReadProtocols();
    EXPECT_TRUE(ChangesAsSetLines({ConfigFileId::Protocols}).empty()) << "nothing changed, nothing to say";
    ProtocolEntryAt(2).Name = "Don't stop";
    ProtocolEntryAt(3).UploadCmd = "rz";
    EXPECT_EQ(ChangesAsSetLines({ConfigFileId::Protocols}),
              (std::vector<std::string>{
                  "lastuser-setup: this run's changes, to be made once the other run's save is done:",
                  "lastuser-setup -C " + directory + " \\",
                  "  --set 'protocol.2.name=Don'\\''t stop' \\",
                  "  --set protocol.3.upload=rz",
              }));
    EXPECT_TRUE(ChangesAsSetLines({ConfigFileId::Record}).empty()) << "the other file's fields are not this one's";
}

}  // namespace
}  // namespace setup
