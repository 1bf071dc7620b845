// --preview: the setup screen's two sample lines printed, to a pipe in the
// door's colour sequences, on a terminal as the screens would colour them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/fault_fixture.h"

namespace {

using namespace e2e::faults;
using e2e::DetachedResult;

// The caller's number light yellow, the name red, the place blinking green
// (18: only a file holds it), the rest the default blue.
Bytes SampleRecord() {
    // 18 is 16 + 2: colour 2 is green and 16 asks for blinking, so it comes out as 5;32 in the
    // sequences and as 82h in a terminal's cells.
    Bytes record = DefaultConfig();
    record[0] = 14, record[1] = 4, record[2] = 18;
    return record;
}

TEST(Preview, ToAPipeTheLinesAreInTheDoorsColourSequences) {
    const std::string blue = "\x1b[0;0;34;40m";
    struct Case {
        std::vector<std::string> options;
        std::string bottom, lineEnd;
    };
    // In CP437 the byte F9h is the dot U+2219. Its literal is split before the D because D is a
    // hex digit and would otherwise be read as part of the escape.
    const std::vector<Case> cases = {
        {{}, "K\u2219W\u2219D Roll version 1.0", "\n"},
        {{"--charset=cp437"}, "K\xf9W\xf9" "D Roll version 1.0", "\r\n"},
        {{"--charset=ascii"}, "K.W.D Roll version 1.0", "\n"},
    };
    ProgramDirectory home;
    home.Write(ConfigName, SampleRecord());
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--preview"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        DetachedResult printed = e2e::RunWithoutTerminal(home.Program(), arguments);
        ASSERT_TRUE(printed.status.exited) << printed.err;
        EXPECT_EQ(printed.status.code, 0) << printed.err;
        EXPECT_EQ(printed.err, "");
        const std::string grey = "\x1b[0;0;37;40m";
        // A sequence stands only where the colour changes: five grey blanks open each line, blue
        // covers the rest of the second line in one piece, and the reset comes once, before the
        // last line end.
        EXPECT_EQ(printed.out,
                  grey + "     \x1b[0;1;33;40m1 \x1b[0;0;31;40mSample Q. Caller Jr \x1b[0;5;32;40mSampleton " + blue +
                      "28800 75 15:00 16:00" + c.lineEnd + grey + "     " + blue +
                      "Total calls to Quartz Harbour :456  " + c.bottom + "\x1b[0m" + c.lineEnd)
            << c.options.size();
    }
    EXPECT_EQ(home.Read(ConfigName), SampleRecord()) << "a look changes nothing";
    EXPECT_EQ(home.Files(), std::vector<std::string>{ConfigName}) << "FLGPROT.CFG is not made";
}

TEST(Preview, WithoutTheFileTheDefaultsAreShownAndSaid) {
    ProgramDirectory home;
    DetachedResult printed = e2e::RunWithoutTerminal(home.Program(), {"--preview"});
    EXPECT_EQ(printed.status.code, 0);
    EXPECT_EQ(printed.err, "lastuser-setup: " + home.File(ConfigName) + ": no such file; its defaults are shown\n");
    // The default number, name and place are all blue, so one sequence covers the text from the 1
    // on, with no other in between.
    EXPECT_NE(printed.out.find("\x1b[0;0;34;40m1 Sample Q. Caller Jr Sampleton 28800"), std::string::npos)
        << printed.out;
    EXPECT_TRUE(home.Files().empty());
}

TEST(Preview, OnATerminalTheCellsTakeTheScreensColours) {
    ProgramDirectory home;
    home.Write(ConfigName, SampleRecord());
    PtySession pty(home.Options({"--preview"}));
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    pty.Pump();
    EXPECT_EQ(pty.RowText(1), "     1 Sample Q. Caller Jr Sampleton 28800 75 15:00 16:00");
    EXPECT_EQ(pty.RowText(2), "     Total calls to Quartz Harbour :456  K\u2219W\u2219D Roll version 1.0");
    struct Item {
        int x, y, attribute;
    };
    // The columns follow from the text: five blanks put the number at 6, "1 " puts the name at 8,
    // its 20 characters with the blank put the place at 28, and "Sampleton " puts the times at 38.
    // Column 63 of row 2 is the final 0 of "1.0".
    for (const Item& item : {Item{6, 1, 0x0E}, Item{8, 1, 0x04}, Item{28, 1, 0x82}, Item{38, 1, 0x01},
                             Item{1, 1, 0x07}, Item{6, 2, 0x01}, Item{63, 2, 0x01}})
        EXPECT_EQ(e2e::AttributeText(e2e::AttributeAt(pty, item.x, item.y)), e2e::AttributeText(item.attribute))
            << item.x << "," << item.y;
    EXPECT_EQ(pty.CursorX(), 1);
    EXPECT_EQ(pty.CursorY(), 3) << "the shell's prompt comes on the next line";
    // The pen is what the next character would be drawn with, which the cells already on the
    // screen cannot tell.
    EXPECT_EQ(pty.Pen().background.kind, e2e::CellColour::Kind::Default) << "the colours are reset at the end";
}

}  // namespace
