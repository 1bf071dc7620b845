// The harness itself: what a real terminal would show is what it reads back.
#include <gtest/gtest.h>

#include "tests/e2e/pty_harness.h"

namespace {

using e2e::PtyOptions;
using e2e::PtySession;

// A program that writes a line-drawing character in two writes, cut inside its
// UTF-8 bytes, as a read of the pty can cut any output under load.
TEST(PtyHarness, ShowsACharacterWhoseBytesCameInTwoReads) {
    PtyOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "printf 'a\\342\\224'; sleep 0.2; printf '\\200b\\342\\225\\221'; sleep 0.2; printf 'c\\n'"};
    PtySession pty(options);
    ASSERT_TRUE(pty.WaitForExit());
    EXPECT_EQ(pty.RowText(1), "a\u2500b\u2551c");
}

}  // namespace
