#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::KeyDecoderState;

// Bytes as a reader would write them: ESC as \e, other controls in hex.
std::string Visible(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c == 27) {
            text += "\\e";
        } else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text;
}

std::vector<int> Feed(KeyDecoderState& state, std::string_view bytes) {
    std::vector<std::uint8_t> codes;
    for (unsigned char c : bytes) platform::DecodeKeyByte(state, c, codes);
    return {codes.begin(), codes.end()};
}

std::vector<int> Timeout(KeyDecoderState& state) {
    std::vector<std::uint8_t> codes;
    platform::DecodeKeyTimeout(state, codes);
    return {codes.begin(), codes.end()};
}

struct BytesRow {
    std::string_view bytes;
    std::vector<int> codes;
};

struct KeyRow {
    std::string_view terminal;
    std::string_view bytes;
    std::vector<int> codes;
};

const KeyRow KeyRows[] = {
    {"any", "a", {'a'}},
    {"any", "~", {'~'}},
    {"any", " ", {' '}},
    {"any", "\r", {13}},
    {"any", "\n", {13}},
    {"any", "\x7f", {8}},
    {"any", "\x08", {8}},
    {"any", "\t", {9}},
    {"any", "\x01", {1}},
    {"any", "\x03", {3}},
    {"any", "\x1a", {26}},
    {"any", std::string_view("\0", 1), {}},
    {"any", "\x1c", {}},
    {"any", "\x1bx", {0, 45}},  // Alt+x: Meta sends Escape
    {"any", "\x1b\x01", {27, 1}},
    {"xterm", "\x1b[A", {0, 72}},
    {"xterm", "\x1b[B", {0, 80}},
    {"xterm", "\x1b[D", {0, 75}},
    {"xterm", "\x1b[C", {0, 77}},
    {"xterm", "\x1b[H", {0, 71}},
    {"xterm", "\x1b[F", {0, 79}},
    {"xterm", "\x1b[Z", {0, 15}},  // Shift-Tab, the PC's back tab
    {"xterm", "\x1b[2~", {0, 82}},
    {"xterm", "\x1b[3~", {0, 83}},
    {"xterm", "\x1b[5~", {0, 73}},
    {"xterm", "\x1b[6~", {0, 81}},
    {"xterm", "\x1bOP", {0, 59}},
    {"xterm", "\x1bOQ", {0, 60}},
    {"xterm", "\x1bOR", {0, 61}},
    {"xterm", "\x1bOS", {0, 62}},
    {"xterm", "\x1b[15~", {0, 63}},
    {"xterm", "\x1b[17~", {0, 64}},
    {"xterm", "\x1b[18~", {0, 65}},
    {"xterm", "\x1b[19~", {0, 66}},
    {"xterm", "\x1b[20~", {0, 67}},
    {"xterm", "\x1b[21~", {0, 68}},
    {"xterm", "\x1b[23~", {0, 133}},
    {"xterm", "\x1b[24~", {0, 134}},
    {"xterm application cursor", "\x1bOA", {0, 72}},
    {"xterm application cursor", "\x1bOB", {0, 80}},
    {"xterm application cursor", "\x1bOD", {0, 75}},
    {"xterm application cursor", "\x1bOC", {0, 77}},
    {"xterm application cursor", "\x1bOH", {0, 71}},
    {"xterm application cursor", "\x1bOF", {0, 79}},
    {"xterm application keypad", "\x1bOp", {'0'}},
    {"xterm application keypad", "\x1bOy", {'9'}},
    {"xterm application keypad", "\x1bOk", {'+'}},
    {"xterm application keypad", "\x1bOM", {13}},
    {"rxvt", "\x1b[7~", {0, 71}},
    {"rxvt", "\x1b[8~", {0, 79}},
    {"rxvt", "\x1b[11~", {0, 59}},
    {"rxvt", "\x1b[12~", {0, 60}},
    {"rxvt", "\x1b[13~", {0, 61}},
    {"rxvt", "\x1b[14~", {0, 62}},
    {"rxvt", "\x1b[2~", {0, 82}},
    {"rxvt", "\x1b[A", {0, 72}},
    {"linux", "\x1b[[A", {0, 59}},
    {"linux", "\x1b[[B", {0, 60}},
    {"linux", "\x1b[[C", {0, 61}},
    {"linux", "\x1b[[D", {0, 62}},
    {"linux", "\x1b[[E", {0, 63}},
    {"linux", "\x1b[1~", {0, 71}},
    {"linux", "\x1b[4~", {0, 79}},
    {"linux", "\x1b[17~", {0, 64}},
    {"screen/tmux", "\x1b[1~", {0, 71}},
    {"screen/tmux", "\x1b[4~", {0, 79}},
    {"screen/tmux", "\x1bOA", {0, 72}},
    {"screen/tmux", "\x1bOP", {0, 59}},
    {"screen/tmux", "\x1bOS", {0, 62}},
    {"PuTTY as xterm", "\x1b[11~", {0, 59}},
    {"PuTTY as xterm", "\x1b[14~", {0, 62}},
    {"PuTTY as xterm", "\x1b[1~", {0, 71}},
    {"PuTTY as xterm", "\x1b[4~", {0, 79}},
    {"PuTTY as xterm", "\x1b[24~", {0, 134}},
};

TEST(KeyDecoder, DecodesEveryKeyOfEveryTerminal) {
    for (const KeyRow& row : KeyRows) {
        SCOPED_TRACE(std::string(row.terminal) + ": " + Visible(row.bytes));
        KeyDecoderState state;
        EXPECT_EQ(Feed(state, row.bytes), row.codes);
        EXPECT_FALSE(platform::DecoderWaiting(state));
        EXPECT_TRUE(state.pending.empty());
    }
}

TEST(KeyDecoder, DropsSequencesThatNameNoKeyWhole) {
    const std::string_view sequences[] = {
        "\x1b[1;5A",         // xterm Ctrl-Up
        "\x1b[3;2~",         // xterm Shift-Delete
        "\x1b[25~",          // F13
        "\x1bO2P",           // old xterm Shift-F1
        "\x1b[2$",           // rxvt Shift-Insert
        "\x1b[11^",          // rxvt Ctrl-F1
        "\x1b[<0;12;5M",     // SGR mouse press
        "\x1b[M !!",         // X10 mouse press, three raw bytes behind
        "\x1b[I",            // focus in
        "\x1b[O",            // focus out
        "\x1b[?1;2c",        // device attributes reply
        "\x1b[200~",         // start of a bracketed paste
    };
    for (std::string_view sequence : sequences) {
        SCOPED_TRACE(Visible(sequence));
        KeyDecoderState state;
        std::string input(sequence);
        input += 'x';
        EXPECT_EQ(Feed(state, input), std::vector<int>{'x'});
        EXPECT_FALSE(platform::DecoderWaiting(state));
    }
}

TEST(KeyDecoder, ConvertsUtf8ToCodePage437) {
    const BytesRow rows[] = {
        {"\xc3\xa9", {130}},                // é
        {"\xe2\x96\x91", {176}},            // ░
        {"a\xc3\xa9z", {'a', 130, 'z'}},
        {"\xe2\x82\xac", {}},               // € has no CP437 form
        {"\xf0\x9f\x98\x80", {}},           // an emoji neither
        {"\x80", {}},                       // continuation without lead
        {"\xc3z", {'z'}},                   // cut short by an ASCII byte
        {"\xe2\x96\x1b[A", {0, 72}},        // cut short by a key
        {"\xc0\xa9", {}},                   // overlong form
        {"\xed\xa0\x80", {}},               // surrogate
        {"\xf5\x80\x80\x80", {}},           // beyond U+10FFFF
    };
    for (const BytesRow& row : rows) {
        SCOPED_TRACE(Visible(row.bytes));
        KeyDecoderState state;
        EXPECT_EQ(Feed(state, row.bytes), row.codes);
        EXPECT_FALSE(platform::DecoderWaiting(state));
    }
}

TEST(KeyDecoder, WaitsForTheLastByteOfACharacter) {
    KeyDecoderState state;
    EXPECT_TRUE(Feed(state, "\xe2").empty());
    EXPECT_TRUE(Feed(state, "\x96").empty());
    EXPECT_EQ(Feed(state, "\x91"), std::vector<int>{176});
}

TEST(KeyDecoder, ReadsLatin1WithoutUtf8) {
    KeyDecoderState state;
    state.utf8 = false;
    EXPECT_EQ(Feed(state, "\xe9\xb0" "a"), (std::vector<int>{130, 248, 'a'}));  // é ° a
    EXPECT_EQ(Feed(state, "\xc4\xa9"), std::vector<int>{142});  // Ä, then © with no CP437 form
}

TEST(KeyDecoder, TimeoutTurnsAnUnfinishedSequenceIntoTypedKeys) {
    const BytesRow rows[] = {
        {"\x1b", {27}},
        {"\x1b[", {}},       // Alt+[: no key
        {"\x1bO", {0, 24}},  // Alt+O
        {"\x1b[[", {'['}},
        {"\x1b[1;5", {'1', ';', '5'}},
        {"\x1b[M!", {}},  // a cut-short mouse report is noise
    };
    for (const BytesRow& row : rows) {
        SCOPED_TRACE(Visible(row.bytes));
        KeyDecoderState state;
        EXPECT_TRUE(Feed(state, row.bytes).empty());
        EXPECT_TRUE(platform::DecoderWaiting(state));
        EXPECT_EQ(Timeout(state), row.codes);
        EXPECT_FALSE(platform::DecoderWaiting(state));
        EXPECT_EQ(Feed(state, "x"), std::vector<int>{'x'});
    }
    KeyDecoderState idle;
    EXPECT_TRUE(Timeout(idle).empty());
}

TEST(KeyDecoder, EscapeBeforeEscapeIsALoneEsc) {
    KeyDecoderState state;
    EXPECT_EQ(Feed(state, "\x1b\x1b"), std::vector<int>{27});
    EXPECT_TRUE(platform::DecoderWaiting(state));
    EXPECT_EQ(Timeout(state), std::vector<int>{27});

    EXPECT_EQ(Feed(state, "\x1b\x1b[A"), (std::vector<int>{27, 0, 72}));
    // Alt+[ (no key), then Up: the first sequence is cut short by the second.
    EXPECT_EQ(Feed(state, "\x1b[\x1b[A"), (std::vector<int>{0, 72}));
}

TEST(KeyDecoder, EscapeBeforeAPrintableCharacterIsThatKeyWithAlt) {
    // The BIOS's Alt scan codes: the rows of letters, the digits, - and =;
    // Shift does not count. Alt with any other character gives no key.
    const struct {
        char key;
        std::vector<int> codes;
    } keys[] = {
        {'q', {0, 16}}, {'p', {0, 25}},  {'a', {0, 30}},  {'l', {0, 38}},  {'z', {0, 44}}, {'m', {0, 50}},
        {'h', {0, 35}}, {'H', {0, 35}},  {'1', {0, 120}}, {'0', {0, 129}}, {'-', {0, 130}}, {'=', {0, 131}},
        {']', {}},      {';', {}},       {'!', {}},       {' ', {}},       {'~', {}},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(std::string("Alt+") + key.key);
        KeyDecoderState state;
        EXPECT_EQ(Feed(state, std::string{'\x1b', key.key}), key.codes);
        EXPECT_FALSE(platform::DecoderWaiting(state));
    }
    const BytesRow rows[] = {
        {"\x1bhx", {0, 35, 'x'}},              // only the first character takes the Alt
        {"\x1b\xc3\xa9x", {'x'}},             // Alt+é: no PC key, dropped whole
        {"\x1b\xe2\x96\x91\x1bh", {0, 35}},
    };
    for (const BytesRow& row : rows) {
        SCOPED_TRACE(Visible(row.bytes));
        KeyDecoderState state;
        EXPECT_EQ(Feed(state, row.bytes), row.codes);
        EXPECT_FALSE(platform::DecoderWaiting(state));
    }

    // Each letter and key of the digit row is a key of its own (ESC O once the
    // Esc delay has passed); no other character gives a code.
    const std::string_view altKeys = "abcdefghijklmnopqrstuvwxyz1234567890-=";
    std::set<int> scanCodes;
    for (int c = 33; c < 127; ++c) {
        KeyDecoderState state;
        std::vector<int> codes = Feed(state, std::string{'\x1b', static_cast<char>(c)});
        std::vector<int> late = Timeout(state);
        codes.insert(codes.end(), late.begin(), late.end());
        const bool altKey = altKeys.find(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) !=
                            std::string_view::npos;
        SCOPED_TRACE(static_cast<char>(c));
        if (!altKey) {
            EXPECT_EQ(codes, std::vector<int>{});
            continue;
        }
        ASSERT_EQ(codes.size(), 2u);
        EXPECT_EQ(codes[0], 0);
        scanCodes.insert(codes[1]);
    }
    EXPECT_EQ(scanCodes.size(), altKeys.size());

    // Read one byte at a time within the Esc delay, it is the same key; Latin-1 too.
    KeyDecoderState latin1;
    latin1.utf8 = false;
    EXPECT_TRUE(Feed(latin1, "\x1b").empty());
    EXPECT_EQ(Feed(latin1, "x"), (std::vector<int>{0, 45}));
    EXPECT_EQ(Feed(latin1, "\x1b\xe9" "a"), std::vector<int>{'a'});
}

TEST(KeyDecoder, CapsAnEndlessSequenceAndDropsItToItsFinalByte) {
    KeyDecoderState state;
    std::vector<std::uint8_t> codes;
    for (unsigned char c : std::string_view("\x1b[")) platform::DecodeKeyByte(state, c, codes);
    for (int i = 0; i < 5000; ++i) {
        platform::DecodeKeyByte(state, i % 2 ? ';' : '1', codes);
        ASSERT_LE(state.pending.size(), platform::MaxPendingSequence);
    }
    EXPECT_TRUE(codes.empty());
    EXPECT_TRUE(platform::DecoderWaiting(state));
    EXPECT_TRUE(Feed(state, "A").empty());
    EXPECT_EQ(Feed(state, "x\x1b[B"), (std::vector<int>{'x', 0, 80}));

    // Cut off by a timeout, the overlong sequence is dropped too.
    Feed(state, "\x1b[" + std::string(100, '1'));
    EXPECT_TRUE(Timeout(state).empty());
    EXPECT_EQ(Feed(state, "x"), std::vector<int>{'x'});
}

TEST(KeyDecoder, ConsultsTheKeysTerminfoAdds) {
    KeyDecoderState state;
    // FreeBSD's console (cons25): F1 is ESC [ M, which otherwise opens a mouse report.
    platform::AddKeySequence(state, "\x1b[M", {0, 59});
    platform::AddKeySequence(state, "\x1b[L", {0, 82});
    platform::AddKeySequence(state, "\x7f", {0, 83});  // a single byte keeps its own meaning
    EXPECT_EQ(Feed(state, "\x1b[Mx"), (std::vector<int>{0, 59, 'x'}));
    EXPECT_EQ(Feed(state, "\x1b[L"), (std::vector<int>{0, 82}));
    EXPECT_EQ(Feed(state, "\x7f"), std::vector<int>{8});
    platform::AddKeySequence(state, "\x1b[L", {0, 71});
    EXPECT_EQ(Feed(state, "\x1b[L"), (std::vector<int>{0, 71}));
    EXPECT_EQ(state.extraKeys.size(), 2u);
}

}  // namespace

namespace {

// PC ANSI terminals: DEL is their Delete key, Ctrl-H their Backspace, and a
// byte above 127 is the code page 437 character itself.
TEST(KeyDecoder, ReadsPcAnsiTerminalsKeysAndCodePage437) {
    KeyDecoderState state;
    state.utf8 = false;
    state.cp437 = true;
    state.delIsDelete = true;
    EXPECT_EQ(Feed(state, "\x7f"), (std::vector<int>{0, 83}));
    EXPECT_EQ(Feed(state, "\x08"), (std::vector<int>{8}));
    EXPECT_EQ(Feed(state, "\x84\x81\xe1"), (std::vector<int>{0x84, 0x81, 0xe1}));
    EXPECT_EQ(Feed(state, "\x1b[A"), (std::vector<int>{0, 72}));
    EXPECT_EQ(Feed(state, "\x1b"), std::vector<int>{});
    EXPECT_EQ(Timeout(state), (std::vector<int>{27}));
}

struct PressRow {
    const char* what;
    std::string_view bytes;
    bool timeout;  // the Esc wait passes after the bytes
    std::vector<std::pair<std::string, std::vector<int>>> presses;
};

// Each key keeps the bytes that made it, also a sequence that names no key.
TEST(KeyDecoder, SplitsTheBytesIntoOneKeyPressEach) {
    const PressRow rows[] = {
        {"keys in one read", "a\x1b[A\r", false, {{"a", {'a'}}, {"\x1b[A", {0, 72}}, {"\r", {13}}}},
        {"a sequence no key has", "\x1b[99~x", false, {{"\x1b[99~", {}}, {"x", {'x'}}}},
        {"Esc twice", "\x1b\x1b", true, {{"\x1b", {27}}, {"\x1b", {27}}}},
        {"a UTF-8 character", "\xc3\xa9\x1b", true, {{"\xc3\xa9", {130}}, {"\x1b", {27}}}},
        {"Alt+O, unfinished", "\x1bO", true, {{"\x1bO", {0, 24}}}},
        {"a mouse report", "\x1b[M !!z", false, {{"\x1b[M !!", {}}, {"z", {'z'}}}},
    };
    for (const PressRow& row : rows) {
        SCOPED_TRACE(row.what);
        KeyDecoderState state;
        std::vector<platform::KeyPress> presses;
        for (unsigned char c : row.bytes) platform::DecodeKeyPress(state, c, presses);
        if (row.timeout) platform::DecodeKeyPressTimeout(state, presses);
        ASSERT_EQ(presses.size(), row.presses.size());
        for (std::size_t i = 0; i < presses.size(); ++i) {
            EXPECT_EQ(Visible(presses[i].bytes), Visible(row.presses[i].first)) << "key " << i;
            EXPECT_EQ(std::vector<int>(presses[i].codes.begin(), presses[i].codes.end()), row.presses[i].second)
                << "key " << i;
        }
    }
}

}  // namespace
