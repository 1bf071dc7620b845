// Hostile input from every side: lastuser.CFG of any length and content,
// protocol texts full of terminal control sequences, huge environment values
// and command lines, and random bytes typed on the terminal.
#include <signal.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos/cp437.h"
#include "tests/e2e/fault_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace e2e::faults;

// Runs the real program in scratch directories, detached or on a pseudo-terminal, and judges it
// from outside: exit status, standard error, screen cells and the files left. Tests with several
// runs work in passes, starting them all, then typing at each, then collecting the exits, so the
// programs run side by side and index i ties a run to its input. Started pairs a directory with
// the session in it; members are destroyed in reverse order, so the session goes before its
// directory.
struct Started {
    std::unique_ptr<ProgramDirectory> home = std::make_unique<ProgramDirectory>();
    std::unique_ptr<PtySession> pty;
};

// ---------------------------------------------------------------------------
// Text from outside echoed in messages

// Nothing on standard error that a terminal would act on: no C0 control but the
// line ends, no DEL, no byte of a C1 control or of invalid UTF-8.
::testing::AssertionResult ShowsNoControls(const std::string& err) {
    // Steps by whole characters, not bytes, so that a 0x9B inside a longer character counts as
    // part of it and not as a C1 control.
    for (std::size_t i = 0; i < err.size();) {
        const auto lead = static_cast<unsigned char>(err[i]);
        // Length 0 marks a byte that cannot begin a character: a continuation byte 0x80..0xBF,
        // 0xC0 and 0xC1, which begin only overlong forms, and 0xF5 up, beyond U+10FFFF.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
        // A character cut off by the end of the text fails here; with shown false, the two checks
        // below do not index past the end.
        bool shown = length != 0 && i + length <= err.size() && (lead >= 0x20 || lead == '\n') && lead != 0x7F;
        for (std::size_t k = 1; shown && k < length; ++k) shown = (static_cast<unsigned char>(err[i + k]) & 0xC0) == 0x80;
        if (shown && lead == 0xC2) shown = static_cast<unsigned char>(err[i + 1]) >= 0xA0;  // C1 as UTF-8
        if (!shown) return ::testing::AssertionFailure() << "byte " << int(lead) << " at " << i << " in: " << err;
        i += length;
    }
    return ::testing::AssertionSuccess();
}

TEST(HostileInput, TextEchoedInAMessageShowsItsControlCharactersAsEscapes) {
    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        const char* term;  // nullptr: no terminal at all
        int exitCode;
        std::string shown;
    };
    ProgramDirectory home;
    const std::string door = home.Root() + "/door\x1b[2J";
    std::filesystem::create_directories(door + "/" + ConfigName);  // a directory is no file to save
    // Expected texts hold octal escapes: ESC is 0x1B, octal 033, and 0x9B is 233, while BEL has
    // the short form \a. Input literals are split where a hex digit follows, because a hex escape
    // takes in all that follow: \x9b2J in one piece would read as \x9b2.
    const std::vector<Row> rows = {
        {"a name that retitles the window", {"--get", "\x1b]0;T\a"}, {}, nullptr, 2, "unknown name '\\033]0;T\\a'"},
        {"a --set value", {"--set", "colour.name=\x1b[2J"}, {}, nullptr, 2,
         "invalid value '\\033[2J' for 'colour.name'"},
        {"a --set without a value", {"--set", "\x9b" "2J"}, {}, nullptr, 2, "'--set \\233" "2J' needs NAME=VALUE"},
        {"a value with no code page 437 form", {"--set", "protocol.1.name=\xC2\x9B"}, {}, nullptr, 2,
         "U+009B '\\302\\233' has no code page 437 form"},
        {"valid UTF-8 stays", {"--set", "colour.name=caf\xC3\xA9"}, {}, nullptr, 2, "invalid value 'caf\xC3\xA9'"},
        {"a bad option", {"--\x1b[1m"}, {}, nullptr, 2, "unrecognized option '--\\033[1m'"},
        {"a bad --charset", {"--charset=\x1b" "c"}, {}, nullptr, 2, "invalid value '\\033c' for '--charset'"},
        {"a --dir that cannot be used", {"--dir", "/no/such\x1b]2;x\a", "--show"}, {}, nullptr, 66,
         "cannot use directory '/no/such\\033]2;x\\a'"},
        {"a file path in a runtime error", {"--dir", door, "--set", "switch.use-handles=on"}, {}, nullptr, 5,
         "/door\\033[2J/lastuser.CFG'"},
        {"a bad LASTUSER_CHARSET", {}, {"LASTUSER_CHARSET=\x1b]0;T\a"}, "xterm", 1,
         "LASTUSER_CHARSET: invalid value '\\033]0;T\\a'"},
        {"a bad LASTUSER_COLOURS", {}, {"LASTUSER_COLOURS=\xFF"}, "xterm", 1, "LASTUSER_COLOURS: invalid value '\\377'"},
        {"a bad TERM", {}, {}, "\x1b]0;T\a", 1, "terminal type '\\033]0;T\\a'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::optional<e2e::ExitStatus> status;
        std::string err;
        if (row.term == nullptr) {
            e2e::DetachedResult result = e2e::RunWithoutTerminal(home.Program(), row.arguments, row.environment);
            status = result.status;
            err = result.err;
        } else {
            PtyOptions options = home.Options(row.arguments);
            options.term = row.term;
            options.environment.insert(options.environment.end(), row.environment.begin(), row.environment.end());
            // Keeps out values from the environment the tests run in. A row that sets one of the
            // two depends on its own value still reaching the program.
            options.unset = {"LASTUSER_CHARSET", "LASTUSER_COLOURS"};
            options.captureStderr = true;
            PtySession pty(options);
            status = pty.WaitForExit();
            err = pty.Stderr();
        }
        EXPECT_TRUE(ExitedWith(status, row.exitCode));
        // The two checks need each other: dropping the control characters would pass the second
        // alone, and an escaped copy beside a raw one would pass the first.
        EXPECT_NE(err.find(row.shown), std::string::npos) << err;
        EXPECT_TRUE(ShowsNoControls(err));
    }
}

// ---------------------------------------------------------------------------
// lastuser.CFG of any length

// What leaving at once writes back: the file's first 25 bytes, or for a short
// file its bytes from 11 on over the defaults; the header length's field, where
// the setup starts, brings its byte into 1..15 at the Esc.
Bytes RecordLeftAtOnce(const Bytes& file) {
    // Starts from the defaults so that a short file keeps them for its missing bytes. With 12
    // bytes, 0..10 end up as 1, byte 11 is the file's and 12 onwards are defaults.
    Bytes record = DefaultConfig();
    std::copy_n(file.begin(), std::min(file.size(), ConfigSize), record.begin());
    // Must follow the copy, as it overwrites what the copy put there. An empty file gets the ones
    // too, unlike a missing file, which leaves plain DefaultConfig().
    if (file.size() < ConfigSize) std::fill_n(record.begin(), 11, std::uint8_t{1});
    // 0 becomes 15 and 16 or more becomes 1, so 200 gives 1 and 7 stays. A short file's byte is 1
    // by now and passes both lines unchanged.
    if (record[10] == 0) record[10] = 15;
    if (record[10] >= 16) record[10] = 1;
    return record;
}

TEST(HostileInput, AConfigFileOfAnyLengthComesBackAsOneWholeRecord) {
    // Lengths lie close together around the limits in RecordLeftAtOnce: 10, 11, 12 at the part set
    // to 1, and 24, 25, 26 at a whole record.
    const std::vector<std::size_t> lengths = {0,   1,   2,   5,   10,  11,  12,  15,   20,   23,   24,   25,  26, 27,
                                              30,  40,  50,  64,  99,  100, 128, 163,  200,  255,  256,  257, 300,
                                              400, 512, 640, 800, 999, 1000, 1024, 1200, 1500, 1793, 1999, 2000};
    std::vector<Started> runs(lengths.size());
    std::vector<Bytes> files;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        files.push_back(RandomBytes(lengths[i], static_cast<unsigned>(lengths[i]) + 1));
        runs[i].home->Write(ConfigName, files.back());
        runs[i].pty = std::make_unique<PtySession>(runs[i].home->Options());
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::to_string(files[i].size()) + " bytes");
        // Esc goes out only once the setup screen stands, so that it is read as a key of that
        // screen. Waiting for the exits is left to the next loop.
        ASSERT_TRUE(SetupScreenShown(*runs[i].pty));
        runs[i].pty->Send(Esc);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(std::to_string(files[i].size()) + " bytes");
        EXPECT_TRUE(ExitedWith(runs[i].pty->WaitForExit(), 0));
        EXPECT_EQ(runs[i].home->Read(ConfigName), RecordLeftAtOnce(files[i]));
        EXPECT_EQ(Entries(*runs[i].home).size(), 1u) << "a file beside lastuser.CFG was left";
    }
}

// ---------------------------------------------------------------------------
// Protocol texts holding control sequences

// A counted text in its full room, the bytes behind it zero.
std::string CountedText(std::string_view text, std::size_t room) {
    // One count byte, then the room: HostileName has 37 bytes, so in a room of 40 the count is 37
    // and three zero bytes follow. Longer text is cut and the count with it; a room above 255
    // would not fit the count byte.
    std::string field(room + 1, '\0');
    field[0] = static_cast<char>(std::min(text.size(), room));
    std::copy_n(text.begin(), std::min(text.size(), room), field.begin() + 1);
    return field;
}

// Texts that would clear the screen, leave the alternate screen, hide the
// cursor, set the window title, ask the terminal for answers or start 8-bit
// control sequences if any of their bytes reached the terminal as such.
const std::string HostileName = "\x1b[2J\x1b[?1049l\x1b]0;owned\x07\x9b" "31m\x90q\x9d\x1b[?25l\x7f\x01";
const std::string HostileDownload = "\x1b[H\x1b[31mred\x1b\\\x85\x8d\x8e\x8f\x9c\x9e\x9f\x08\x0a\x0d\x1b";
// The s suffix keeps the zero byte inside: built from a plain char pointer, the string would end
// there, after 13 of its 17 bytes.
const std::string HostileUpload = "\x1b[6n\x1b[c\x1bP$q\x1b\\\x00\x07\x0c\x84"s;

// An entry is 41 + 61 + 61 = 163 bytes, and eleven of them stand back to back for 1793, with no
// header or separator. All are alike, so the expected text is the same for any entry shown.
Bytes HostileProtocols() {
    std::string entry =
        CountedText(HostileName, 40) + CountedText(HostileDownload, 60) + CountedText(HostileUpload, 60);
    std::string file;
    for (int n = 0; n < 11; ++n) file += entry;
    return Bytes(file.begin(), file.end());
}

// The cast is needed because char may be signed, which would make 0x9b a negative index. A table
// value of 0 is expected on the screen as a space.
char32_t GlyphOf(char byte) {
    char32_t glyph = platform::Cp437Glyph[static_cast<std::uint8_t>(byte)];
    return glyph == 0 ? U' ' : glyph;
}

// Row y from column x shows each byte of `text` as its glyph.
::testing::AssertionResult ShowsAsGlyphs(const PtySession& pty, int x, int y, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        int column = x + static_cast<int>(i);
        if (pty.CellAt(column, y).glyph != GlyphOf(text[i]))
            return ::testing::AssertionFailure() << "(" << column << "," << y << ") does not show byte "
                                                 << static_cast<int>(static_cast<std::uint8_t>(text[i]))
                                                 << " as its glyph:\n"
                                                 << pty.ScreenText();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WaitForGlyphs(PtySession& pty, int x, int y, std::string_view text) {
    // The result of the wait is not used: after a timeout the second call names the first wrong
    // cell and prints the screen.
    pty.WaitUntil([&] { return static_cast<bool>(ShowsAsGlyphs(pty, x, y, text)); });
    return ShowsAsGlyphs(pty, x, y, text);
}

TEST(HostileInput, ControlSequencesInProtocolTextsShowAsGlyphs) {
    ProgramDirectory home;
    const Bytes protocols = HostileProtocols();
    home.Write(ProtocolName, protocols);
    PtySession pty(home.Options({"qzt"}));
    ASSERT_TRUE(ProtocolListStands(pty));
    // Entry n stands on row 3 + n, so the ten fill rows 4 to 13; the file's eleventh is not looked
    // for here.
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(WaitForGlyphs(pty, 13, 3 + n, HostileName)) << "entry " << n;
    EXPECT_TRUE(pty.RowText(3).find("Protocol-listing") != std::string::npos) << "the screen was cleared";

    // The form draws each field as it comes to it: Enter walks through all three.
    pty.Send(Enter);
    ASSERT_TRUE(pty.WaitForText(8, "Current protocol (nr 1)"));
    EXPECT_TRUE(WaitForGlyphs(pty, 25, 9, HostileName));
    pty.Send(Enter);
    EXPECT_TRUE(WaitForGlyphs(pty, 25, 10, HostileDownload));
    pty.Send(Enter);
    EXPECT_TRUE(WaitForGlyphs(pty, 25, 11, HostileUpload));
    EXPECT_TRUE(ShowsAsGlyphs(pty, 25, 9, HostileName));
    // HostileName holds the sequences for both states, ?1049l to leave the alternate screen and
    // ?25l to hide the cursor; the glyph checks alone would not tell.
    EXPECT_TRUE(pty.AlternateScreen()) << "a text left the alternate screen";
    EXPECT_TRUE(pty.CursorVisible()) << "a text hid the cursor";

    pty.Send(Esc);
    // The second Esc is meant for the list, so it waits until the form is gone.
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.RowText(8).find("Current protocol") == std::string::npos; }))
        << "the form did not close:\n" << pty.ScreenText();
    pty.Send(Esc);
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 0));
    EXPECT_EQ(home.Read(ProtocolName), protocols) << "the texts did not go back as they were";
}

// ---------------------------------------------------------------------------
// Huge environment values and command lines

const std::string Huge(100 * 1024, 'A');

// One start and what it must leave. filesLeft is compared in order with the names from Entries, so
// DEBUG123.QXD has to come before lastuser.CFG.
struct HugeStart {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::vector<std::string> filesLeft;  // beside the program after Esc
};

std::vector<std::string> ManyArguments() {
    std::vector<std::string> arguments;
    for (int i = 0; i < 10000; ++i) arguments.push_back("argument" + std::to_string(i));
    return arguments;
}

TEST(HostileInput, HugeEnvironmentValuesAndCommandLinesStillStartTheSetup) {
    // Huge is 102,400 characters, which keeps each string under Linux's limit for a single
    // argument or environment string, 128 KiB with 4 KiB pages; above it exec would fail and the
    // program would not start. In the node switch, the digits before the As give the 123 of
    // DEBUG123.QXD.
    const std::vector<HugeStart> starts = {
        {"QX_DEBUG of 100 KB", {"QX_DEBUG=" + Huge}, {}, {"lastuser.CFG"}},
        {"an argument of 100 KB", {}, {Huge}, {"lastuser.CFG"}},
        {"a node switch of 100 KB with the debug log on", {}, {"/n123" + Huge, "/debug"},
         {"DEBUG123.QXD", "lastuser.CFG"}},
        {"10,000 arguments", {}, ManyArguments(), {"lastuser.CFG"}},
    };
    std::vector<Started> runs(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        PtyOptions options = runs[i].home->Options(starts[i].arguments);
        options.environment.insert(options.environment.end(), starts[i].environment.begin(),
                                   starts[i].environment.end());
        runs[i].pty = std::make_unique<PtySession>(options);
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(starts[i].name);
        ASSERT_TRUE(SetupScreenShown(*runs[i].pty));
        runs[i].pty->Send(Esc);
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(starts[i].name);
        EXPECT_TRUE(ExitedWith(runs[i].pty->WaitForExit(), 0));
        // Nothing wrote a configuration before the start, so leaving at once gives the defaults; a
        // huge value that spilled into the record would show here.
        EXPECT_EQ(runs[i].home->Read(ConfigName), DefaultConfig());
        std::vector<std::string> names;
        for (const Entry& entry : Entries(*runs[i].home)) names.push_back(entry.name);
        EXPECT_EQ(names, starts[i].filesLeft);
    }
}

// RASEM is cut to 45 characters, which name a directory that does not exist.
TEST(HostileInput, AHugeSemaphoreDirectoryIsCutAndReportedMissing) {
    ProgramDirectory home;
    // The readable part is 23 characters, so the 45 that are kept end in 22 As: the cut falls
    // inside the long run.
    const std::string rasem = "/no/such/semaphore/dir/" + Huge;
    PtyOptions options = home.Options();
    options.environment.push_back("RASEM=" + rasem);
    PtySession pty(options);
    EXPECT_TRUE(pty.WaitForText(1, "A Directory Change error has occured trying to locate"));
    EXPECT_TRUE(pty.WaitForRow(2, rasem.substr(0, 45)));
    EXPECT_TRUE(ExitedWith(pty.WaitForExit(), 6));
    EXPECT_TRUE(TerminalRestored(pty));
    EXPECT_EQ(Entries(home), std::vector<Entry>{});
}

// ---------------------------------------------------------------------------
// Random bytes typed on the terminal

// Random bytes, and now and then a whole escape sequence of random parameters
// (a mouse report among them). Left out: what leaves the setup (Esc alone, an
// escape sequence cut short, ";" and F1, the quit keys F10 and Ctrl-\), which
// would end the stream early.
std::vector<std::string> RandomKeyStream(std::size_t tokens, unsigned seed) {
    std::mt19937 generator(seed);
    auto in = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); };
    std::vector<std::string> stream;
    // Counts the tokens kept, not those drawn: one thrown out is drawn again, so the caller can
    // index exactly the number it asked for.
    while (stream.size() < tokens) {
        std::string token;
        switch (in(0, 15)) {
        case 0: {
            token = in(0, 1) == 0 ? "\x1b[" : "\x1bO";
            // Up to five parameter or intermediate bytes, 0x20..0x3F, then one final byte,
            // 0x40..0x7E: the shape of a control sequence such as ESC [ 5 ~.
            for (int count = in(0, 5); count > 0; --count) token += static_cast<char>(in(0x20, 0x3F));
            token += static_cast<char>(in(0x40, 0x7E));
            // ESC [ [ opens a Linux console function key and ESC [ M a mouse report, with one and
            // three bytes to come. Without these the sequence would take its rest from the next
            // token.
            if (token == "\x1b[[") token += 'x';
            if (token == "\x1b[M")
                for (int count = 0; count < 3; ++count) token += static_cast<char>(in(0, 255));
            break;
        }
        default: token = std::string(1, static_cast<char>(in(0, 255)));
        }
        bool leaves = token == "\x1b" || token == ";" || token == "\x1bOP" || token == "\x1b[11~" ||
                      token == "\x1b[[A" || token == "\x1b[21~" || token == "\x1c";
        if (!leaves) stream.push_back(token);
    }
    return stream;
}

// Whatever the editors made of the keys: colours 1..15, switches 0 or 1, a
// prompt column 0..80, the reserved bytes still 0.
::testing::AssertionResult ARecordTheEditorsCanMake(const std::optional<Bytes>& record) {
    if (!record) return ::testing::AssertionFailure() << "no lastuser.CFG";
    if (record->size() != ConfigSize) return ::testing::AssertionFailure() << record->size() << " bytes";
    const Bytes& r = *record;
    // Bytes 0..10 share the range 1..15, the last of them being the header length; 11..19 and 24
    // are reserved, 20..22 are switches and 23 is the prompt column.
    bool fits = std::all_of(r.begin(), r.begin() + 11, [](std::uint8_t b) { return b >= 1 && b <= 15; }) &&
                std::all_of(r.begin() + 11, r.begin() + 20, [](std::uint8_t b) { return b == 0; }) &&
                std::all_of(r.begin() + 20, r.begin() + 23, [](std::uint8_t b) { return b <= 1; }) &&
                r[24] == 0 && r[23] <= 80;
    if (fits) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no editor makes " << ::testing::PrintToString(r);
}

TEST(HostileInput, RandomTerminalBytesNeitherCrashNorBreakTheScreen) {
    constexpr std::array<unsigned, 6> Seeds = {1, 2, 3, 4, 5, 6};
    std::vector<Started> runs(Seeds.size());
    std::vector<std::vector<std::string>> streams;
    for (std::size_t i = 0; i < Seeds.size(); ++i) {
        streams.push_back(RandomKeyStream(3000, Seeds[i]));
        runs[i].pty = std::make_unique<PtySession>(runs[i].home->Options());
    }
    std::vector<std::string> frameRows;
    for (Started& run : runs) ASSERT_TRUE(SetupScreenShown(*run.pty));
    // The rows no editor writes to.
    constexpr std::array<int, 12> FrameRows = {1, 2, 3, 15, 16, 17, 18, 19, 20, 23, 24, 25};
    // Run 0 is the pattern for all the runs, since they start alike; its rows have to be read
    // before the first key is sent.
    for (int y : FrameRows) frameRows.push_back(runs[0].pty->RowText(y));

    // A hundred rounds of 30 tokens for each run in turn. 3000 is also the count asked of
    // RandomKeyStream and a multiple of 30, so t stays inside the stream; change these numbers
    // together.
    for (std::size_t token = 0; token < 3000; token += 30) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            std::string chunk;
            for (std::size_t t = token; t < token + 30; ++t) chunk += streams[i][t];
            runs[i].pty->Send(chunk);
            // Output has to be taken in between chunks: a program whose terminal nobody reads
            // blocks on writing once the buffer is full.
            runs[i].pty->Pump();
        }
    }
    // Still running: the frame stands where it was, and a lone Esc leaves.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(Seeds[i]));
        PtySession& pty = *runs[i].pty;
        pty.Pump(100ms);
        // A run may have ended already. It has no frame to compare, and the last loop still checks
        // its status and record.
        if (pty.WaitForExit(0ms)) continue;
        for (std::size_t r = 0; r < FrameRows.size(); ++r)
            EXPECT_EQ(pty.RowText(FrameRows[r]), frameRows[r]) << "row " << FrameRows[r] << "\n" << pty.ScreenText();
        pty.Send(Esc);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(Seeds[i]));
        PtySession& pty = *runs[i].pty;
        std::optional<e2e::ExitStatus> status = pty.WaitForExit(3s);
        // One Esc need not have ended the setup. SIGTERM then must: 143 is 128 + 15, and nothing
        // may have been saved.
        if (!status) {
            pty.Signal(SIGTERM);
            EXPECT_TRUE(ExitedWith(pty.WaitForExit(1s), 143));
            EXPECT_EQ(Entries(*runs[i].home), std::vector<Entry>{});
            continue;
        }
        EXPECT_TRUE(ExitedWith(status, 0));
        EXPECT_TRUE(ARecordTheEditorsCanMake(runs[i].home->Read(ConfigName)));
    }
}

}  // namespace
