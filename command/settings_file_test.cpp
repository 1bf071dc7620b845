/*
 * Runs whole file texts through ReadSettingsFile, so the choice between JSON and lines is tested
 * along with both readers. One table holds good and faulty texts with the settings or the error
 * line expected; a second test looks at the wording of the errors.
 */
#include "command/settings_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command {

// Shown by GoogleTest when a case fails.
void PrintTo(const Setting& setting, std::ostream* out) {
    *out << "{" << setting.line << ", " << setting.name << ", " << setting.value << "}";
}

namespace {

// A case fills in either `settings` or `errorLine`: with a fault the settings stay empty, since
// the reader must then return none.
struct ReadCase {
    const char* what;
    std::string text;
    std::vector<Setting> settings;  // when read whole
    int errorLine = 0;              // else where it stops
};

const std::vector<ReadCase> Cases = {
    {"the object --show --json writes",
     "{\n  \"colour.number\": 0,\n  \"switch.local-logons\": true,\n  \"switch.use-handles\": 2,\n"
     "  \"prompt.column\": -300,\n  \"protocol.1.name\": \"Zm\\\"o\\\\dem \\u263a\\ud83d\\ude00\"\n}\n",
     {{2, "colour.number", "0"},
      {3, "switch.local-logons", "true"},
      {4, "switch.use-handles", "2"},
      {5, "prompt.column", "-300"},
      {6, "protocol.1.name", "Zm\"o\\dem \u263a\U0001F600"}}},
    {"an empty object, all on one line", " {} ", {}},
    {"JSON's escapes and number grammar passed on for the field to judge",
     "{\"a\":\"\\/\\b\\f\\n\\r\\t\",\"b\":1.5e+3,\"c\":false,\"d\":\"\"}",
     {{1, "a", "/\b\f\n\r\t"}, {1, "b", "1.5e+3"}, {1, "c", "false"}, {1, "d", ""}}},
    {"lines as --set takes them, comments and empty lines skipped, CR LF taken",
     "# mine\n\ncolour.name=light red\r\n  \nprotocol.2.upload=rz =x \n",
     {{3, "colour.name", "light red"}, {5, "protocol.2.upload", "rz =x "}}},
    {"a line without '='", "colour.name=3\nsecret text\n", {}, 2},
    {"null is no value", "{\n\"colour.name\": null}", {}, 2},
    {"a nested object", "{\"a\": {\"b\": 1}}", {}, 1},
    {"a trailing comma", "{\"a\": 1,\n}", {}, 2},
    {"a missing comma", "{\"a\": 1\n\"b\": 2}", {}, 2},
    {"a name without quotes", "{a: 1}", {}, 1},
    {"a string cut short", "{\"a\": \"abc", {}, 1},
    {"a raw line break in a string", "{\"a\": \"ab\ncd\"}", {}, 2},
    {"a bad escape", "{\"a\": \"\\x41\"}", {}, 1},
    {"a short \\u escape", "{\"a\": \"\\u26\"}", {}, 1},
    {"a lone high surrogate", "{\"a\": \"\\ud83d!\"}", {}, 1},
    {"a lone low surrogate", "{\"a\": \"\\ude00\"}", {}, 1},
    {"a number without digits", "{\"a\": -}", {}, 1},
    {"a fraction without digits", "{\"a\": 1.}", {}, 1},
    {"text after the object", "{\"a\": 1}\n{}", {}, 2},
    {"an object never closed", "{\"a\": 1", {}, 1},
    {"a value missing", "{\"a\":}", {}, 1},
};

TEST(SettingsFile, ReadsTheJsonObjectAndLinesAndStopsAtTheFaultyLine) {
    for (const ReadCase& c : Cases) {
        SCOPED_TRACE(c.what);
        SettingsFile file = ReadSettingsFile(c.text);
        EXPECT_EQ(file.errorLine, c.errorLine) << file.error;
        EXPECT_EQ(file.error.empty(), c.errorLine == 0) << file.error;
        // Compared after a fault too, which proves that earlier good settings were dropped.
        // Equality includes each name's line number.
        EXPECT_EQ(file.settings, c.settings);
    }
}

// A message may show the reason, never the file's own text.
TEST(SettingsFile, TheReasonHoldsNothingOfTheFile) {
    // Each text fails at a different point: an unknown escape, a line without '=', a bare word as
    // value, and text after the object.
    for (const char* text : {"{\"a\": \"secret\\q\"}", "password123\n", "{\"a\": secret}", "{\"a\": 1} secret"}) {
        SettingsFile file = ReadSettingsFile(text);
        // Stops the test if the text was read without a fault, as an empty error would pass the
        // checks below and prove nothing.
        ASSERT_NE(file.errorLine, 0) << text;
        EXPECT_EQ(file.error.find("secret"), std::string::npos) << file.error;
        EXPECT_EQ(file.error.find("password"), std::string::npos) << file.error;
    }
}

}  // namespace

}  // namespace command
