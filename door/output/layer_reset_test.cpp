// Every test here starts from the door output as at the start of a run:
// each in-memory host puts it back.
#include "door/output/layer_reset_test_fixture.h"
#include "platform/testing/memory_host.h"

namespace {

[[maybe_unused]] const bool registered = (platform::ResetWithEveryHost(door::ResetDoorOutputLayer), true);

}  // namespace
