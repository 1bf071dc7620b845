// Every test here starts from the setup program and the layers it stands on
// (screen toolkit, door layer) as at the start of a run: each in-memory host
// puts them back.
#include "door/output/layer_reset_test_fixture.h"
#include "door/startup/layer_reset_test_fixture.h"
#include "platform/testing/memory_host.h"
#include "screen/layer_reset_test_fixture.h"
#include "setup/layer_reset_test_fixture.h"

namespace {

[[maybe_unused]] const bool registered = (platform::ResetWithEveryHost(screen::ResetScreenLayer),
                                          platform::ResetWithEveryHost(door::ResetDoorOutputLayer),
                                          platform::ResetWithEveryHost(door::ResetDoorStartupLayer),
                                          platform::ResetWithEveryHost(setup::ResetSetupLayer), true);

}  // namespace
