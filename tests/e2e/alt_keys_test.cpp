// Alt with a letter, as xterm, tmux and PuTTY send it (ESC and the letter in
// one write): a key no editor of lastuser-setup takes, so it changes nothing and
// ends nothing, while ESC alone still saves and ends.
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e::faults;
using e2e::TextAt;

constexpr std::string_view AltKeys = "\x1bh\x1bx";

// Longer than the Esc delay, for a key that would have done something to show.
constexpr auto Settle = 300ms;

TEST(AltKeys, DoNothingOnTheSetupScreenAndEscAloneStillEnds) {
    ProgramDirectory home;
    PtySession pty(home.Options());
    ASSERT_TRUE(SetupScreenShown(pty));
    const Snapshot before = TakeSnapshot(pty);

    // Alt+h in a colour field: not the h that counts as Up there.
    pty.Send(AltKeys);
    pty.Pump(Settle);
    ASSERT_FALSE(pty.WaitForExit(0ms)) << "Alt ended the setup";
    EXPECT_TRUE(ShowsSnapshot(pty, before));
    EXPECT_EQ(home.Files(), std::vector<std::string>{});

    pty.Send("h");
    ASSERT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 32, 4, 3) == "2  "; })) << pty.ScreenText();
    EXPECT_TRUE(ExitedWith(e2e::LeaveWithEsc(pty), 0));
    Bytes want = DefaultConfig();
    want[10] = 2;
    EXPECT_EQ(home.Read(ConfigName), want);
}

TEST(AltKeys, LeaveTheProtocolFormOpenAndItsFieldAsTyped) {
    ProgramDirectory home;
    PtySession pty(home.Options({"qzt"}));
    ASSERT_TRUE(ProtocolListStands(pty));
    pty.Send("\r");
    ASSERT_TRUE(pty.WaitForText(8, "Current protocol (nr 1)"));

    pty.Send("Z");
    pty.Send(AltKeys);
    pty.Send("m");
    ASSERT_TRUE(pty.WaitUntil([&] { return TextAt(pty, 25, 9, 3) == "Zm "; })) << pty.ScreenText();
    pty.Pump(Settle);
    EXPECT_NE(pty.RowText(8).find("Current protocol (nr 1)"), std::string::npos) << "Alt closed the form";

    pty.Send(Esc);
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.RowText(8).find("Current protocol") == std::string::npos; }));
    EXPECT_TRUE(ExitedWith(e2e::LeaveWithEsc(pty), 0));
    std::optional<Bytes> file = home.Read(ProtocolName);
    ASSERT_TRUE(file && file->size() == ProtocolFileSize);
    EXPECT_EQ(Bytes(file->begin(), file->begin() + 3), (Bytes{2, 'Z', 'm'}));
}

}  // namespace
