// Every test here starts from the screen toolkit as at the start of a run:
// each in-memory host puts it back.
#include "platform/testing/memory_host.h"
#include "screen/layer_reset_test_fixture.h"

namespace {

[[maybe_unused]] const bool registered = (platform::ResetWithEveryHost(screen::ResetScreenLayer), true);

}  // namespace
