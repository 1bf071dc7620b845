/*
 * Writes text for a message so that control characters show up as backslash escapes. Quoted walks
 * the text one decoded character at a time, copying ordinary ones whole and escaping the rest.
 * QuotedIfNeeded scans first with NeedsEscapes, whose conditions must stay the same as those
 * Quoted escapes on, and returns text that passes without quotes.
 */
#include "platform/files/message_quote.h"

#include <cstddef>
#include <cstdint>

#include "platform/files/utf8.h"

namespace platform {
namespace {

// Characters a terminal acts on instead of showing: C0, DEL, C1, and the
// marks and overrides that reorder the text around them.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendOctal(std::string& out, std::uint8_t byte) {
    // Always three digits, so a digit that follows in the text cannot be taken for part of the
    // escape: 0x1B gives \033.
    out += '\\';
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

void AppendEscaped(std::string& out, std::uint8_t byte) {
    switch (byte) {
        case '\a': out += "\\a"; return;
        case '\b': out += "\\b"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\v': out += "\\v"; return;
        case '\f': out += "\\f"; return;
        case '\r': out += "\\r"; return;
        case '\\': out += "\\\\"; return;
        case '\'': out += "\\'"; return;
        default: AppendOctal(out, byte); return;
    }
}

// True when some character of the text is shown as an escape.
bool NeedsEscapes(std::string_view text) {
    while (!text.empty()) {
        const auto [c, length] = DecodeUtf8(text);
        if (length == 0 || IsControl(c) || c == '\\' || c == '\'') return true;
        text.remove_prefix(length);
    }
    return false;
}

}  // namespace

std::string Quoted(std::string_view text) {
    std::string out = "'";
    out.reserve(text.size() + 2);
    while (!text.empty()) {
        auto [c, length] = DecodeUtf8(text);
        // A byte that does not decode is escaped alone and counted as one; with the length left at
        // 0 the text would never shrink and the loop would not end.
        if (length == 0) {
            AppendOctal(out, static_cast<std::uint8_t>(text[0]));
            length = 1;
        } else if (IsControl(c) || c == '\\' || c == '\'') {
            if (length == 1) AppendEscaped(out, static_cast<std::uint8_t>(text[0]));
            // A control of several bytes is escaped byte by byte: U+200E, encoded E2 80 8E,
            // becomes \342\200\216.
            for (std::size_t i = 0; length > 1 && i < length; ++i) AppendOctal(out, static_cast<std::uint8_t>(text[i]));
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    out += '\'';
    return out;
}

std::string QuotedIfNeeded(std::string_view text) {
    if (NeedsEscapes(text)) return Quoted(text);
    return std::string(text);
}

}  // namespace platform
