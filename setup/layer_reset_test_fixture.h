// The setup program's state as at the start of a run, for the in-memory host
// to put back before each test (layer_reset_test.cpp).
#pragma once

#include "setup/config_record.h"
#include "setup/live_view.h"
#include "setup/protocol_table.h"

namespace setup {

inline void ResetSetupLayer() {
    LastUserConfig = {};
    LastUserConfigRead = {};
    SetupDir.clear();
    ConfigPath.clear();
    ConfigReadFailure = {};
    ProtocolTable = {};
    ProtocolTableRead = {};
    ProtocolReadFailure = {};
    ProtocolFileMade.reset();
    EndLiveView();
}

}  // namespace setup
