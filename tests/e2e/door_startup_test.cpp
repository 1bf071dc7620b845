// What lastuser-setup does before its setup screen, on a pseudo-terminal: a
// plain start that shows the screen at once, the credits banner, --help and
// --version, the debug notice with its log, and a missing semaphore directory.
#include <time.h>

#include <array>
#include <cctype>
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/pty_harness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::AttributeAt;
using e2e::AttributeText;
using e2e::ProgramDirectory;
using e2e::PtyOptions;
using e2e::PtySession;

// Well below the credits' 1 s and the debug notice's 2 s.
constexpr auto NoPause = 900ms;

TEST(ProgramStart, APlainRunShowsTheSetupScreenAtOnceAndCreatesNothing) {
    ProgramDirectory dir;
    // The clock starts before the session is constructed, so launching the program counts toward
    // the limit as well as drawing the screen.
    Clock::time_point start = Clock::now();
    PtySession pty(dir.Options());
    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    EXPECT_LT(Clock::now() - start, NoPause) << "the start waited";
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
    EXPECT_EQ(dir.WorkingFiles(), std::vector<std::string>{});
    // The output stream is searched rather than the screen, because a notice that the setup screen
    // had already drawn over would still be found there.
    EXPECT_EQ(pty.Output().find("Debugging Log"), std::string::npos);
}

TEST(ProgramStart, CreditsStandForASecondBeforeTheSetupScreen) {
    ProgramDirectory dir;
    PtySession pty(dir.Options({"Kdq?"}));
    // Text on row 3 means the third credits line has arrived, so the timing below starts with the
    // credits fully shown.
    ASSERT_TRUE(pty.WaitUntil([&] { return !pty.RowText(3).empty(); })) << pty.ScreenText();
    Clock::time_point credits = Clock::now();
    EXPECT_FALSE(pty.RowText(1).empty());
    // The title bar may repeat the first line; the second is the credits' own.
    std::string second = pty.RowText(2);
    // The text is searched for again at the end of the test, and an empty string would be found at
    // position 0 of whatever was printed.
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(pty.RowText(4), "") << "more than three lines";
    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    // The clock started when the test noticed row 3, somewhat after the program drew it, so the
    // lower bound is 900 ms and not the full second. The upper bound catches a start that hangs on
    // the credits.
    EXPECT_GE(Clock::now() - credits, 900ms) << "the credits did not stand for a second";
    EXPECT_LT(Clock::now() - credits, 3s);

    // Only these four characters, in this case, show them.
    ProgramDirectory other;
    // A second program in its own directory gets the same letters with D and Q in capitals. It has
    // to meet the limit of a plain start, and the credits line saved above must be missing from
    // its output.
    Clock::time_point start = Clock::now();
    PtySession plain(other.Options({"KDQ?"}));
    ASSERT_TRUE(e2e::SetupScreenShown(plain));
    EXPECT_LT(Clock::now() - start, NoPause);
    EXPECT_EQ(plain.Output().find(second), std::string::npos) << "credits shown for KDQ?";
}

TEST(ProgramStart, HelpAndVersionPrintAndTouchNeitherTheTerminalNorAFile) {
    struct Case {
        std::vector<std::string> arguments;
        std::string_view text;
    };
    // The third case puts an ordinary argument first, to show that --help is still honoured after
    // it and no screen is opened.
    for (const Case& test : {Case{{"--help"}, "Usage: lastuser-setup"}, Case{{"--version"}, "lastuser-setup "},
                             Case{{"qzt", "--help"}, "Usage: lastuser-setup"}}) {
        SCOPED_TRACE(::testing::PrintToString(test.arguments));
        ProgramDirectory dir;
        PtyOptions options = dir.Options(test.arguments);
        // Standard error is captured so that the check below can prove it stayed empty.
        options.captureStderr = true;
        PtySession pty(options);
        auto status = pty.WaitForExit();
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a prefix test. The text after "lastuser-setup " is left open, so a new version number
        // does not break it.
        EXPECT_EQ(pty.Output().rfind(test.text, 0), 0u) << pty.Output();
        // Terminal control sequences begin with the ESC byte, so its absence shows that none was
        // sent.
        EXPECT_EQ(pty.Output().find('\x1b'), std::string::npos) << "the terminal's modes were changed";
        EXPECT_FALSE(pty.AlternateScreen());
        EXPECT_EQ(pty.Stderr(), "");
        EXPECT_EQ(dir.Files(), std::vector<std::string>{});
        EXPECT_EQ(dir.WorkingFiles(), std::vector<std::string>{});
    }
}

TEST(ProgramStart, OutputThatCannotBeWrittenAndBadOptionsFail) {
    struct Case {
        std::string shellCommand;  // "$0" is the program
        int code;
        std::string stderrText;
    };
    // Writing to /dev/full fails with "No space left on device", and >&- starts the program with
    // standard output closed, which gives "Bad file descriptor". A failed write ends with 1, a
    // wrong option with 2, even when an ordinary argument precedes it.
    const Case cases[] = {
        {"exec \"$0\" --help >/dev/full", 1, "lastuser-setup: write error: No space left on device\n"},
        {"exec \"$0\" --version >/dev/full", 1, "lastuser-setup: write error: No space left on device\n"},
        {"exec \"$0\" --version >&-", 1, "lastuser-setup: write error: Bad file descriptor\n"},
        {"exec \"$0\" qzt --frobnicate", 2,
         "lastuser-setup: unrecognized option '--frobnicate'\n"
         "lastuser-setup: try 'lastuser-setup --help' for more information\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.shellCommand);
        ProgramDirectory dir;
        // The word after the -c command string becomes the shell's $0, which is how the program's
        // path gets into the command. Because of exec the program replaces the shell, so the
        // status is its own.
        e2e::DetachedResult result = e2e::RunWithoutTerminal("/bin/sh", {"-c", test.shellCommand, dir.Program()});
        EXPECT_TRUE(result.status.exited);
        EXPECT_EQ(result.status.code, test.code);
        EXPECT_EQ(result.err, test.stderrText);
        EXPECT_EQ(dir.Files(), std::vector<std::string>{});
    }
}

// ---------------------------------------------------------------------------
// The debug log

struct LogLine {
    std::string date;  // MM-DD-YY
    // Starts again at 0 at midnight, so a difference between two lines may come out negative.
    double seconds;    // since midnight
    std::string message;
};

// The lines of a log, each " % MM-DD-YY  HH:MM:SS.hh   message" and CR LF;
// a line of another form fails the test.
std::vector<LogLine> LogLines(const std::string& text) {
    // '9' stands for a digit.
    constexpr std::string_view Layout = " % 99-99-99  99:99:99.99   ";
    // Checks the fixed 27-character prefix and leaves the message free. The length test comes
    // first so that line[i] stays in range; a line of exactly 27 characters passes with an empty
    // message.
    auto fits = [&](const std::string& line) {
        if (line.size() < Layout.size()) return false;
        for (std::size_t i = 0; i < Layout.size(); ++i)
            if (Layout[i] == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != Layout[i])
                return false;
        return true;
    };
    std::vector<LogLine> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) {
            // ADD_FAILURE is used because the fatal ASSERT macros need a function returning void.
            // The failure is recorded and the lines read so far are still returned.
            ADD_FAILURE() << "the log ends without CR LF: \"" << text.substr(from) << "\"";
            break;
        }
        std::string line = text.substr(from, end - from);
        if (!fits(line)) {
            ADD_FAILURE() << "a log line of another form: \"" << line << "\"";
        } else {
            // Reads the two digits at a fixed column; fits() has already made sure that they are
            // digits, so stoi does not throw.
            auto number = [&](std::size_t at) { return std::stoi(line.substr(at, 2)); };
            // For 12:34:56.78 this gives 43200 + 2040 + 56 + 0.78 = 45296.78.
            double seconds = number(13) * 3600.0 + number(16) * 60.0 + number(19) + number(22) / 100.0;
            lines.push_back(LogLine{line.substr(3, 8), seconds, line.substr(Layout.size())});
        }
        // Steps over CR LF. After a properly ended last line this equals the text's size and the
        // loop stops; an empty text yields no lines and no failure.
        from = end + 2;
    }
    return lines;
}

// Drops dates and times, so that a log can be compared with a fixed list whenever the test runs.
std::vector<std::string> MessagesOf(const std::vector<LogLine>& lines) {
    std::vector<std::string> messages;
    for (const LogLine& line : lines) messages.push_back(line.message);
    return messages;
}

// Today's local date in the form the log uses, to compare with LogLine::date.
std::string TodayText() {
    time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    std::array<char, 16> text{};
    std::strftime(text.data(), text.size(), "%m-%d-%y", &local);
    return text.data();
}

// This machine: video mode 3, no VGA, MCGA or EGA answer, DOS 5.0, no DesqView.
const std::vector<std::string> StartUpMessages = {
    "GetEnvironment Begin", "GetEnvironment End",   "InitVideo Begin",     "Get_Video_Mode Begin",
    "Get_Video_Mode End - 3", "EGAVGASystem Begin", "EGAVGASystem End",    "Color Video Detected",
    "InitVideo End",        "Detected DOS V5.0",    "Checking For DesqView", "InitQXDoor Begin",
    "InitQXDoor End",       "QXDoor Unit Initialization Complete",
};

TEST(DebugLog, QxDebugShowsTheNoticePausesAndLogsEveryStartUpStep) {
    ProgramDirectory dir;
    // Taken before the program starts. Together with a second reading after the run, it lets a log
    // that crosses midnight pass with either date.
    std::string today = TodayText();
    PtyOptions options = dir.Options();
    options.environment.push_back("QX_DEBUG=ON");
    PtySession pty(options);
    ASSERT_TRUE(pty.WaitForRow(1, "Debugging Log enabled - DEBUG001.QXD"));
    Clock::time_point notice = Clock::now();
    // The row can be read before the rest of its frame (the cursor's move) has arrived.
    pty.WaitUntil([&] { return pty.CursorX() == 1 && pty.CursorY() == 2; }, 1000ms);
    // The notice is 36 characters long, so columns 1 and 36 are its first and last.
    EXPECT_EQ(AttributeText(AttributeAt(pty, 1, 1)), "0Fh");
    EXPECT_EQ(AttributeText(AttributeAt(pty, 36, 1)), "0Fh");
    EXPECT_EQ(std::make_pair(pty.CursorX(), pty.CursorY()), std::make_pair(1, 2)) << "not at the next line's start";
    for (int y = 2; y <= 25; ++y) EXPECT_EQ(pty.RowText(y), "") << "row " << y;
    // Each line is on disk before the next step: during the pause the log ends with the notice's step.
    std::optional<e2e::Bytes> early = dir.Read("DEBUG001.QXD");
    ASSERT_TRUE(early) << "no log beside the program during the notice";
    // The first 12 messages end with "InitQXDoor Begin"; the two that follow must not be there
    // until the pause is over.
    EXPECT_EQ(MessagesOf(LogLines(std::string(early->begin(), early->end()))),
              std::vector<std::string>(StartUpMessages.begin(), StartUpMessages.begin() + 12));

    ASSERT_TRUE(e2e::SetupScreenShown(pty));
    EXPECT_GE(Clock::now() - notice, 1800ms) << "the notice did not stand for 2 s";
    EXPECT_LT(Clock::now() - notice, 4s);
    auto status = e2e::LeaveWithEsc(pty);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);

    std::optional<e2e::Bytes> log = dir.Read("DEBUG001.QXD");
    ASSERT_TRUE(log);
    std::vector<LogLine> lines = LogLines(std::string(log->begin(), log->end()));
    EXPECT_EQ(MessagesOf(lines), StartUpMessages);
    for (const LogLine& line : lines) EXPECT_TRUE(line.date == today || line.date == TodayText()) << line.date;
    // Indexes 11 and 12 are used below, so the count must be right first; a wrong one has already
    // failed the comparison above.
    if (lines.size() == StartUpMessages.size()) {
        double pause = lines[12].seconds - lines[11].seconds;
        // A pause across midnight, say from 86399.50 to 1.50, gives -86398, and adding 86400 makes
        // it 2.00.
        if (pause < 0) pause += 24 * 3600;
        EXPECT_GE(pause, 1.9) << "the notice's pause lies between InitQXDoor Begin and End";
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The setup file is there because the program was left with Esc.
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"DEBUG001.QXD", "lastuser.CFG"}));
    EXPECT_EQ(dir.WorkingFiles(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// The semaphore directory

TEST(SemaphoreDirectory, AMissingOneIsReportedAndEndsWith6BeforeTheSetupScreen) {
    ProgramDirectory dir;
    PtyOptions options = dir.Options();
    // One trailing separator goes before the directory is tried and shown.
    options.environment.push_back("RASEM=/no/such/semaphore/dir/");
    PtySession pty(options);
    ASSERT_TRUE(pty.WaitForRow(1, "A Directory Change error has occured trying to locate"));
    ASSERT_TRUE(pty.WaitForRow(2, "/no/such/semaphore/dir"));
    // Started once both lines of the report are visible, so the measured time can fall a little
    // short of the real pause; hence 1800 ms below.
    Clock::time_point report = Clock::now();
    EXPECT_EQ(AttributeText(AttributeAt(pty, 1, 1)), "0Fh") << "the first line in white";
    EXPECT_EQ(AttributeText(AttributeAt(pty, 1, 2)), "0Ah") << "the directory in light green";

    auto status = pty.WaitForExit(4s);
    ASSERT_TRUE(status) << "still running 4 s after the report";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 6);
    EXPECT_GE(Clock::now() - report, 1800ms) << "the report did not stand for 2 s";
    // This looks through the output of the run for a setup screen that came and went, while the
    // next check reads what is still on the screen at the end.
    EXPECT_EQ(pty.Output().find("Press ESC to save"), std::string::npos) << "the setup screen was shown";
    EXPECT_NE(pty.ScreenText().find("/no/such/semaphore/dir"), std::string::npos) << "the report did not stay";
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
    EXPECT_EQ(dir.WorkingFiles(), std::vector<std::string>{});
}

}  // namespace
