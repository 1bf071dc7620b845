/*
 * Turns text into checked field values and stored values back into text, by the kind each field
 * has in the ConfigFields table. A name goes through FindConfigField, with CloseFieldNames for one
 * that misses; its text then goes through ParseFieldValue, and the result to StoreFieldValue,
 * which writes it without testing again. FieldJson goes the other way, and ParseFieldValue in the
 * File range takes back the numbers and switch values it prints. ValuesTaken words the refusals of
 * typed input as well as the description of a field, so the two agree. The values themselves live
 * in the setup records, not here.
 */
#include "command/field_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "command/close_words.h"
#include "platform/dos/cp437.h"
#include "platform/files/ascii_case.h"
#include "platform/files/hex_digits.h"
#include "setup/config_record.h"
#include "setup/protocol_table.h"

namespace command {

using setup::ColourNames;
using setup::ConfigField;
using setup::ConfigFields;
using setup::FieldKind;

namespace {

// What the screen's editors produce (setup/config_record.h).
using setup::LowestNumber, setup::HighestNumber, setup::HighestPromptColumn;
// What the file's bytes hold: one byte, and the prompt column's signed 16 bits.
constexpr int HighestByte = 255;
// These bounds are what makes the cast to std::int16_t in StoreFieldValue lossless.
constexpr int LowestStoredColumn = -32768, HighestStoredColumn = 32767;
const std::string NumberRange = std::to_string(LowestNumber) + "-" + std::to_string(HighestNumber);
const std::string ByteRange = "0-" + std::to_string(HighestByte);
constexpr std::string_view ColourWays = ", by number or name (14, yellow, light blue)";
constexpr std::string_view SwitchWays = "on or off (also yes/no, true/false, 1/0)";
constexpr std::uint8_t Blank = 32, FirstTypedByte = 32;  // the field editor inserts codes 32 and up

// The first word of each list is the one OfferedValues hands to completion, so the order matters
// there; OneOf does not care about it.
constexpr std::array<std::string_view, 4> SwitchOn = {"on", "yes", "1", "true"};
constexpr std::array<std::string_view, 4> SwitchOff = {"off", "no", "0", "false"};
// The words a hint may propose: the same as the two lists above, less the digits 1 and 0.
constexpr std::array<std::string_view, 6> SwitchWords = {"on", "off", "yes", "no", "true", "false"};

// Compares exactly, so the caller lowers the word first.
template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// "; did you mean 'yellow'?" for a mistyped word (any case, "-" or "_" for a
// blank), else nothing. Only the program's own word is shown.
std::string CloseValueHint(std::string_view input, std::span<const std::string_view> words) {
    std::string word = LowerCase(input);
    // The colour names are spelled with blanks, so "Light-Blu" is compared as "light blu" and its
    // hyphen does not count as a mistake.
    std::replace_if(word.begin(), word.end(), [](char ch) { return ch == '-' || ch == '_'; }, ' ');
    const std::optional<std::string_view> close = ClosestWord(word, words);
    return close ? "; did you mean '" + std::string(*close) + "'?" : std::string();
}

// The colour names as the words a hint picks from.
std::array<std::string_view, ColourNames.size()> ColourWords() {
    // The views point at the characters of ColourNames, so the array can be returned by value; its
    // size comes from the same table, so the copy fills it exactly.
    std::array<std::string_view, ColourNames.size()> words;
    std::ranges::copy(ColourNames, words.begin());
    return words;
}

// Decimal digits only, at most five of them.
std::optional<int> ParseDecimal(std::string_view text) {
    // Leading zeros count towards the five: "00014" is 14, "000014" is refused. Signs, blanks and
    // an empty text are refused too.
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char ch) {
            return ch >= '0' && ch <= '9';
        }))
        return std::nullopt;
    int value = 0;
    // The result needs no check: the text is all digits by now, and the largest, 99999, fits an
    // int.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A decimal with an optional minus, as --show prints a stored prompt column.
std::optional<int> ParseSigned(std::string_view text) {
    // "-5" is read as "5" and negated. A lone "-" leaves an empty text and "--5" leaves "-5", both
    // of which ParseDecimal refuses.
    const bool negative = text.starts_with('-');
    std::optional<int> magnitude = ParseDecimal(negative ? text.substr(1) : text);
    if (!magnitude) return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

// "light blue", "Light-Blue", "lightblue" and "light gray" are the same colour.
std::optional<int> ColourByName(std::string_view text) {
    auto squeeze = [](std::string_view name) {
        std::string squeezed;
        for (char ch : LowerCase(name))
            if (ch != ' ' && ch != '-' && ch != '_') squeezed += ch;
        // Runs on the table's names as well as on the input, so either spelling matches whichever
        // one the table uses.
        if (auto gray = squeezed.find("gray"); gray != std::string::npos) squeezed.replace(gray, 4, "grey");
        return squeezed;
    };
    std::string wanted = squeeze(text);
    // The position in ColourNames is the colour's number. It may lie outside the range a field
    // takes; ParseFieldValue checks that.
    for (std::size_t c = 0; c < ColourNames.size(); ++c)
        if (squeeze(ColourNames[c]) == wanted) return static_cast<int>(c);
    return std::nullopt;
}

// A number, a name, or both as --show prints them ("14 yellow").
std::optional<int> ParseColour(std::string_view input) {
    // No range check here: "99" comes back as 99, and ParseFieldValue refuses it.
    if (std::optional<int> number = ParseDecimal(input)) return number;
    if (std::optional<int> named = ColourByName(input)) return named;
    // Split at the first blank only, so that a name with a blank of its own stays whole after the
    // number.
    std::size_t space = input.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::optional<int> number = ParseDecimal(input.substr(0, space));
    std::optional<int> named = ColourByName(input.substr(space + 1));
    // Both halves must be there and agree: "14 yellow" gives 14, while "14 red" is refused rather
    // than one half being picked.
    if (number && named && number == named) return number;
    return std::nullopt;
}

// A text from a file keeps its blanks and its glyphs of 1-31, up to the file's room.
std::optional<FieldValue> ParseText(const ConfigField& field, std::string_view input, std::string& reason,
                                    ValueRange range) {
    FieldValue value;
    std::string failure;
    // The lengths below are measured after this conversion, where each character is one byte; in
    // UTF-8 an accented letter would count as two or more.
    if (!platform::Utf8ToCp437(input, value.text, failure)) {
        // A file's values are never shown, not even one character of them.
        reason = range == ValueRange::File ? "a character that code page 437 cannot hold, or broken UTF-8" : failure;
        return std::nullopt;
    }
    if (range == ValueRange::File) {
        // A file's text is held to capacity, the room in the file, while typed text is held to
        // width, the room in the editor's field.
        if (value.text.size() <= field.capacity) return value;
        reason = "at most " + std::to_string(field.capacity) + " characters, not " + std::to_string(value.text.size());
        return std::nullopt;
    }
    // The field editor gives its text back without trailing blanks.
    while (!value.text.empty() && static_cast<std::uint8_t>(value.text.back()) == Blank) value.text.pop_back();
    // The cast to an unsigned byte matters: where char is signed, codes from 128 up would be
    // negative and be refused as below 32.
    for (char ch : value.text)
        if (static_cast<std::uint8_t>(ch) < FirstTypedByte) {
            reason = "'" + platform::Cp437ToUtf8(std::string_view(&ch, 1)) + "' cannot be typed in the field";
            return std::nullopt;
        }
    // Tested after the trailing blanks are gone, so blanks past the field's end do not cause a
    // refusal.
    if (value.text.size() > field.width) {
        reason = "at most " + std::to_string(field.width) + " characters, not " + std::to_string(value.text.size());
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Names are taken in any letter case, as git config takes its names.
std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& ch : lower) ch = platform::AsciiLower(ch);
    return lower;
}

// Only the wanted name is lowered, so the table's own names must be in lower case to be found. The
// pointer leads into that table; the caller does not own it.
const ConfigField* FindConfigField(std::string_view name) {
    std::string wanted = LowerCase(name);
    for (const ConfigField& field : ConfigFields())
        if (field.name.view() == wanted) return &field;
    return nullptr;
}

// Ranks the candidates: a name that begins with the given text, or whose last dotted part equals
// it, counts as 0 edits, and the others by their distance up to MostEdits.
std::vector<std::string> CloseFieldNames(std::string_view name) {
    constexpr std::size_t MostEdits = 2;
    std::string wanted = LowerCase(name);
    std::vector<std::pair<std::size_t, std::string>> close;
    for (const ConfigField& field : ConfigFields()) {
        std::string_view candidate = field.name;
        // Every name starts with an empty text, so without the first test an empty name would
        // bring up the whole table.
        bool begun = !wanted.empty() && candidate.starts_with(wanted);
        bool lastPart = candidate.ends_with("." + wanted);
        std::size_t edits = EditDistance(wanted, candidate);
        if (begun || lastPart || edits <= MostEdits) close.emplace_back(begun || lastPart ? 0 : edits, field.name);
    }
    // Stable, so that names with equal counts stay in the table's order.
    std::stable_sort(close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (auto& [edits, candidate] : close) names.push_back(std::move(candidate));
    return names;
}

// Switches give one word for each state, and colours give all numbers first, then all names. An
// empty list means there is nothing to offer.
std::vector<std::string> OfferedValues(const ConfigField& field) {
    std::vector<std::string> values;
    if (field.kind == FieldKind::Switch) return {std::string(SwitchOn.front()), std::string(SwitchOff.front())};
    if (field.kind != FieldKind::Colour) return values;
    for (int colour = LowestNumber; colour <= HighestNumber; ++colour) values.push_back(std::to_string(colour));
    for (int colour = LowestNumber; colour <= HighestNumber; ++colour) {
        std::string name(ColourNames[static_cast<std::size_t>(colour)]);
        // A blank would split the name into two words in a shell; ColourByName ignores the hyphen
        // when the value comes back.
        std::replace(name.begin(), name.end(), ' ', '-');
        values.push_back(name);
    }
    return values;
}

std::string FieldJson(const ConfigField& field) {
    switch (field.kind) {
    case FieldKind::Colour:
    case FieldKind::HeaderLength: return std::to_string(RecordByte(field));
    case FieldKind::Switch: {
        std::uint8_t value = RecordByte(field);
        // A switch byte other than 0 and 1 is printed as its number, so 2 stays 2 and is not
        // flattened to true; the File range reads it back.
        return value == 1 ? "true" : value == 0 ? "false" : std::to_string(value);
    }
    case FieldKind::PromptColumn: return std::to_string(setup::PromptColumn());
    case FieldKind::ProtocolText:
    case FieldKind::Hex: return JsonString(FieldText(field));
    }
    // Reached only by a kind outside the cases above.
    return {};
}

// Sets reason only when it refuses; on success the caller's string is left as it was.
std::optional<FieldValue> ParseFieldValue(const ConfigField& field, std::string_view input, std::string& reason,
                                          ValueRange range) {
    const bool file = range == ValueRange::File;
    // For colours and the header length the File range widens the limits at both ends: 0 and 200
    // pass there, but are refused when typed.
    const int lowest = file ? 0 : LowestNumber, highest = file ? HighestByte : HighestNumber;
    switch (field.kind) {
    case FieldKind::Colour:
        if (std::optional<int> colour = ParseColour(input); colour && *colour >= lowest && *colour <= highest)
            return FieldValue{*colour, {}};
        reason = file ? "a colour " + ByteRange + std::string(ColourWays) : ValuesTaken(field);
        reason += CloseValueHint(input, ColourWords());
        return std::nullopt;
    case FieldKind::HeaderLength:
        if (std::optional<int> length = ParseDecimal(input); length && *length >= lowest && *length <= highest)
            return FieldValue{*length, {}};
        reason = file ? "a number " + ByteRange : ValuesTaken(field);
        return std::nullopt;
    case FieldKind::Switch: {
        std::string word = LowerCase(input);
        if (OneOf(SwitchOn, word)) return FieldValue{1, {}};
        if (OneOf(SwitchOff, word)) return FieldValue{0, {}};
        // The words come first, so "1" and "0" never get here; "2" does, and is taken from a file
        // but refused when typed.
        if (std::optional<int> stored = ParseDecimal(input); file && stored && *stored <= HighestByte)
            return FieldValue{*stored, {}};
        reason = file ? std::string(SwitchWays) + ", or a byte " + ByteRange : ValuesTaken(field);
        reason += CloseValueHint(input, SwitchWords);
        return std::nullopt;
    }
    case FieldKind::PromptColumn:
        if (file) {
            if (std::optional<int> column = ParseSigned(input);
                column && *column >= LowestStoredColumn && *column <= HighestStoredColumn)
                return FieldValue{*column, {}};
            reason = "a column from -32768 to 32767";
            return std::nullopt;
        }
        // ParseDecimal takes no minus, so 0 is the lower limit without a test for it.
        if (std::optional<int> column = ParseDecimal(input); column && *column <= HighestPromptColumn)
            return FieldValue{*column, {}};
        reason = ValuesTaken(field);
        return std::nullopt;
    case FieldKind::ProtocolText: return ParseText(field, input, reason, range);
    case FieldKind::Hex: reason = "read-only"; return std::nullopt;
    }
    return std::nullopt;
}

// Describes the Typed range only; ParseFieldValue words the wider File limits itself.
std::string ValuesTaken(const ConfigField& field) {
    switch (field.kind) {
    case FieldKind::Colour: return "a colour " + NumberRange + std::string(ColourWays);
    case FieldKind::HeaderLength: return "a number " + NumberRange;
    case FieldKind::Switch: return std::string(SwitchWays);
    case FieldKind::PromptColumn: return "a column 0-" + std::to_string(HighestPromptColumn);
    case FieldKind::ProtocolText: return "a text of at most " + std::to_string(field.width) + " characters";
    case FieldKind::Hex: return "read-only";
    }
    return {};
}

// The casts cut off what does not fit, so 256 would be stored as 0; the ranges ParseFieldValue
// checks are what prevents it. A Hex field is left untouched.
void StoreFieldValue(const ConfigField& field, const FieldValue& value) {
    switch (field.kind) {
    case FieldKind::Colour:
    case FieldKind::HeaderLength:
    case FieldKind::Switch: RecordByte(field) = static_cast<std::uint8_t>(value.number); return;
    case FieldKind::PromptColumn: setup::SetPromptColumn(static_cast<std::int16_t>(value.number)); return;
    case FieldKind::ProtocolText: setup::SetText(setup::ProtocolEntryAt(field.protocol), field.text, value.text); return;
    case FieldKind::Hex: return;
    }
}

std::string JsonString(std::string_view utf8) {
    std::string literal = "\"";
    for (char ch : utf8) {
        // Unsigned, because with a signed char the bytes of a multi-byte UTF-8 character would be
        // negative and be escaped as control codes.
        auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            literal += '\\';
            literal += ch;
        } else if (byte < 0x20) {
            literal += "\\u00" + platform::HexByte(byte, platform::HexCase::Lower);
        } else {
            literal += ch;
        }
    }
    return literal + "\"";
}

}  // namespace command
