#include "platform/files/message_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Quoted, EscapesWhatATerminalWouldActOnAndKeepsPrintableUtf8) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"", "''"},
        {"colour.name", "'colour.name'"},
        {"caf\xC3\xA9 \xE2\x95\x90 \xF0\x9F\x98\x80", "'caf\xC3\xA9 \xE2\x95\x90 \xF0\x9F\x98\x80'"},  // é ═ 😀
        {"\x1b]0;T\a", "'\\033]0;T\\a'"},
        {"\b\t\n\v\f\r", "'\\b\\t\\n\\v\\f\\r'"},
        {std::string("a\0b", 3), "'a\\000b'"},
        {"\x7f", "'\\177'"},
        {"it's a\\b", "'it\\'s a\\\\b'"},
        // C1 controls: raw bytes are invalid UTF-8; encoded ones are controls all the same.
        {"\x9b" "31m", "'\\233" "31m'"},
        {"\xC2\x9B" "31m", "'\\302\\233" "31m'"},
        {"\xC2\x85", "'\\302\\205'"},
        // A right-to-left override would reorder the rest of the line.
        {"a\xE2\x80\xAE" "b", "'a\\342\\200\\256" "b'"},
        // Invalid UTF-8: cut short, stray continuation, overlong, surrogate, beyond U+10FFFF.
        {"\xC3", "'\\303'"},
        {"\xE2\x95", "'\\342\\225'"},
        {"\x80x", "'\\200x'"},
        {"\xC0\xAF", "'\\300\\257'"},
        {"\xE0\x80\xAF", "'\\340\\200\\257'"},
        {"\xED\xA0\x80", "'\\355\\240\\200'"},
        {"\xF4\x90\x80\x80", "'\\364\\220\\200\\200'"},
        {"\xFF\xC3\xA9", "'\\377\xC3\xA9'"},
        // Escapes never run into a following digit: always three octal digits.
        {"\x01" "7", "'\\001" "7'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(Quoted(c.text), c.quoted);
    }
}

TEST(QuotedIfNeeded, LeavesPlainPathsAsTheyAreAndQuotesTheRest) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"/srv/bbs/doors/lastuser/FLGPROT.CFG", "/srv/bbs/doors/lastuser/FLGPROT.CFG"},
        {"/srv/bbs/d\xC3\xA9j\xC3\xA0 vu/lastuser.CFG", "/srv/bbs/d\xC3\xA9j\xC3\xA0 vu/lastuser.CFG"},
        {"/tmp/\x1b[2J/lastuser.CFG", "'/tmp/\\033[2J/lastuser.CFG'"},
        {"/tmp/\xA9/lastuser.CFG", "'/tmp/\\251/lastuser.CFG'"},
        {"/tmp/it's", "'/tmp/it\\'s'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(QuotedIfNeeded(c.text), c.shown);
    }
}

}  // namespace
}  // namespace platform
