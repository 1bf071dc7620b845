// Every test here starts from the door layer as at the start of a run: each
// in-memory host puts its start-up and output back.
#include "door/output/layer_reset_test_fixture.h"
#include "door/startup/layer_reset_test_fixture.h"
#include "platform/testing/memory_host.h"

namespace {

[[maybe_unused]] const bool registered = (platform::ResetWithEveryHost(door::ResetDoorOutputLayer),
                                          platform::ResetWithEveryHost(door::ResetDoorStartupLayer), true);

}  // namespace
