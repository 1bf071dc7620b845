// For the setup program's tests: the program lying in a temporary directory
// of its own, which is opened as the door's directory as a run's start opens it.
#pragma once

#include <gtest/gtest.h>

#include "platform/dos/data_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/dos_state.h"
#include "platform/testing/temp_directory.h"
#include "setup/config_record.h"

namespace setup {

// The program at `dir`/lastuser-setup, its files opened deny-none as after
// the door layer's start-up, SetupDir found.
inline void StartProgramIn(const platform::TempDirectory& dir) {
    platform::SetProgramPath(dir.File("lastuser-setup"));
    platform::Dos.FileMode = platform::OpenModeDenyNone;
    ASSERT_TRUE(platform::OpenDoorDirectory().Usable());
    GetSetupDir();
}

}  // namespace setup
