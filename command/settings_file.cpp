/*
 * Reads the text of a settings file into name and value pairs with their line numbers, or reports
 * the line and reason of the first fault. ReadSettingsFile looks at the first character that is
 * not blank and gives the text to JsonReader or to ReadLines. JsonReader moves `at` forward
 * through the text, and its methods report trouble through Reject, which ends the reading. In
 * either form a fault leaves no settings in the result, so half a file is never handed on.
 */
#include "command/settings_file.h"

#include <cstdint>
#include <optional>

#include "platform/files/hex_digits.h"
#include "platform/files/utf8.h"

namespace command {

namespace {

constexpr std::string_view Blanks = " \t\r\n";  // JSON's white space

// One pass over a JSON object of names and plain values; no nesting.
class JsonReader {
public:
    // Keeps a view, so the text must outlive the reader; the settings are copies and do not depend
    // on it.
    explicit JsonReader(std::string_view text) : text(text) {}

    // For one call per reader: it starts from the members' first values and moves `result` out at
    // the end.
    SettingsFile Read() {
        SkipBlanks();
        Expect('{', "the file must begin with '{'");
        SkipBlanks();
        // The empty object is settled here, so inside the loop a name is required after each
        // comma: in {"a": 1,} the '}' is refused as not being a name.
        if (!Accept('}')) {
            do {
                SkipBlanks();
                Setting setting;
                // Taken before the name is read, so the setting keeps its name's line even if its
                // value stands on a later one.
                setting.line = line;
                if (Peek() != '"') Reject("a name in double quotes expected");
                setting.name = String();
                SkipBlanks();
                Expect(':', "':' expected after the name");
                SkipBlanks();
                setting.value = Value();
                if (failed) break;
                result.settings.push_back(std::move(setting));
                SkipBlanks();
            } while (!failed && Accept(','));
            if (!failed) Expect('}', "',' or '}' expected");
        }
        SkipBlanks();
        if (!failed && at < text.size()) Reject("nothing may follow the object's '}'");
        // A fault may come after many good settings, even after the closing '}'; they are all
        // dropped.
        if (failed) result.settings.clear();
        return std::move(result);
    }

private:
    // Gives '\0' at the end of the text, which begins no name or value, so callers need no test of
    // their own before comparing.
    char Peek() const { return at < text.size() ? text[at] : '\0'; }
    bool AtEnd() const { return at >= text.size(); }

    // Only the first reason is kept. Moving `at` to the end makes the later Accept calls fail and
    // the loops stop, so callers may carry on after a Reject without hiding its message. The line
    // is the one reached: with a comma missing before a line break, the blanks are already skipped
    // and the next line is reported.
    void Reject(std::string_view reason) {
        if (failed) return;
        failed = true;
        result.errorLine = line;
        result.error = reason;
        at = text.size();
    }

    bool Accept(char wanted) {
        if (AtEnd() || text[at] != wanted) return false;
        ++at;
        return true;
    }

    void Expect(char wanted, std::string_view reason) {
        if (!Accept(wanted)) Reject(reason);
    }

    void SkipBlanks() {
        for (; !AtEnd() && Blanks.find(text[at]) != std::string_view::npos; ++at)
            if (text[at] == '\n') ++line;
    }

    // Numbers and words are returned as written. null, arrays and nested objects are refused. A
    // word is matched by its beginning only: "truex" gives "true", and Read then refuses the "x"
    // because it is neither ',' nor '}'.
    std::string Value() {
        const char first = Peek();
        if (first == '"') return String();
        if (first == '-' || (first >= '0' && first <= '9')) return Number();
        for (std::string_view word : {std::string_view("true"), std::string_view("false")})
            if (text.substr(at, word.size()) == word) {
                at += word.size();
                return std::string(word);
            }
        Reject("a value must be a number, true, false or a string");
        return {};
    }

    // JSON's number grammar; the field decides what it takes of it.
    std::string Number() {
        const std::size_t begin = at;
        auto digits = [&] {
            const std::size_t start = at;
            while (!AtEnd() && text[at] >= '0' && text[at] <= '9') ++at;
            return at > start;
        };
        Accept('-');
        // Nothing may follow a leading 0 as a further digit: "012" is read as "0", and Read
        // refuses the "12" left over.
        if (Accept('0')) {
        } else if (!digits()) {
            Reject("a digit expected in the number");
        }
        if (!failed && Accept('.') && !digits()) Reject("a digit expected after the decimal point");
        if (!failed && (Accept('e') || Accept('E'))) {
            if (!Accept('+')) Accept('-');
            if (!digits()) Reject("a digit expected in the exponent");
        }
        // After a Reject `at` is the end of the text, so this holds the rest of it; Read drops it
        // because `failed` is set.
        return std::string(text.substr(begin, at - begin));
    }

    std::optional<std::uint32_t> Hex4() {
        // Tested first so that the four reads below stay inside the text.
        if (text.size() - at < 4) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::optional<unsigned> digit = platform::HexDigitValue(text[at++]);
            if (!digit) return std::nullopt;
            value = value << 4 | *digit;
        }
        return value;
    }

    // \uXXXX, with a surrogate pair as one character.
    void Escape(std::string& out) {
        std::optional<std::uint32_t> code = Hex4();
        if (!code) return Reject("four hex digits expected after \\u");
        if (*code >= 0xDC00 && *code <= 0xDFFF) return Reject("a \\u escape of a lone low surrogate");
        if (*code >= 0xD800 && *code <= 0xDBFF) {
            if (!Accept('\\') || !Accept('u')) return Reject("a \\u escape of a high surrogate without its low one");
            std::optional<std::uint32_t> low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return Reject("a \\u escape of a high surrogate without its low one");
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        }
        platform::AppendUtf8(out, *code);
    }

    std::string String() {
        std::string out;
        Accept('"');
        for (;;) {
            if (AtEnd()) {
                Reject("a string without its closing '\"'");
                return {};
            }
            const char ch = text[at++];
            if (ch == '"') return out;
            // The cast matters where char is signed: bytes of UTF-8 above 0x7F would be negative
            // and be taken for control characters.
            if (static_cast<unsigned char>(ch) < 0x20) {
                if (ch == '\n') ++line;
                Reject("a control character in a string (JSON writes it as \\u00XX)");
                return {};
            }
            if (ch != '\\') {
                out += ch;
                continue;
            }
            const char escaped = Peek();
            // After a backslash at the very end this steps past the text; the default case then
            // rejects, which sets `at` back to the end.
            ++at;
            switch (escaped) {
            case '"': case '\\': case '/': out += escaped; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': Escape(out); break;
            default: Reject("an unknown escape after '\\'"); break;
            }
            if (failed) return {};
        }
    }

    std::string_view text;
    std::size_t at = 0;
    int line = 1;
    bool failed = false;
    SettingsFile result;
};

SettingsFile ReadLines(std::string_view text) {
    SettingsFile result;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed leaves the text empty and ends the loop; a final line
        // feed adds no extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);  // written on DOS
        const std::size_t first = line.find_first_not_of(" \t");
        // Skipped lines are already counted, so the numbers agree with the file. '#' is a comment
        // only as the first character after blanks; later in a line it belongs to the name or
        // value.
        if (first == std::string_view::npos || line[first] == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            // Replaces the whole result, and with it the settings read so far.
            result = SettingsFile{{}, number, "NAME=VALUE expected"};
            return result;
        }
        // Blanks around the name are layout ("colour.name = yellow"); the value
        // keeps its own, which a text may hold (the fields trim the others).
        result.settings.push_back(
            {number, std::string(WithoutBlanksAround(line.substr(0, equals))), std::string(line.substr(equals + 1))});
    }
    return result;
}

}  // namespace

std::string_view WithoutBlanksAround(std::string_view text) {
    constexpr std::string_view LineBlanks = " \t";
    // For " a b " the first is 1 and the last 3, giving three characters, "a b". A text of blanks
    // alone has no first and must return early.
    const std::size_t first = text.find_first_not_of(LineBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(LineBlanks) - first + 1);
}

SettingsFile ReadSettingsFile(std::string_view text) {
    // An empty or blank file has no such character and goes to ReadLines, which returns no
    // settings and no error.
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first != std::string_view::npos && text[first] == '{') return JsonReader(text).Read();
    return ReadLines(text);
}

}  // namespace command
