/*
 * Turns text into its quoted form one UTF-8 sequence at a time. The decoder gives each sequence's
 * length and code point; these decide whether its bytes are copied or escaped, and the length says
 * how far to move on. QuotedIfNeeded scans first with the same tests that Quoted applies, so a
 * change to what is escaped must be made in both loops.
 */
#include "platform/files/message_quote.h"

#include <cstddef>
#include <cstdint>

namespace platform {
namespace {

// Length of the valid UTF-8 sequence at the start of text, 0 when it is invalid
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF or cut short).
std::size_t ValidSequenceLength(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    // Pre: text is not empty; both callers loop only while it is not.
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    // The range allowed for the second byte, narrowed below for four leads.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 A0 80 is U+0800, the first code point that needs three bytes; anything lower is
        // overlong.
        if (lead == 0xE0) low = 0xA0;
        // ED 9F BF is U+D7FF, the last code point before the surrogates.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Leads 80 to C1 and F5 to FF end here.
        return 0;
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    // The mask keeps the lead's payload bits. C3 A9 has length 2, so the mask is 0x1F: 0x03,
    // shifted left by 6, with 0x29 added gives U+00E9.
    codePoint = lead & (0x7F >> length);
    codePoint = (codePoint << 6) | (byte(1) & 0x3F);
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    return length;
}

// Characters a terminal acts on instead of showing: C0, DEL, C1, and the
// marks and overrides that reorder the text around them.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Two, three and three bits, high to low: 0x1B gives 0, 3, 3, so \033. The fixed width keeps a
// digit that follows in the text apart from the escape.
void AppendOctal(std::string& out, std::uint8_t byte) {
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
        char32_t c = 0;
        const std::size_t length = ValidSequenceLength(text, c);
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
        char32_t c = 0;
        std::size_t length = ValidSequenceLength(text, c);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the next one and a valid character
            // after a bad byte survives: FF C3 A9 shows as \377 and then é.
            AppendOctal(out, static_cast<std::uint8_t>(text[0]));
            length = 1;
        } else if (IsControl(c) || c == '\\' || c == '\'') {
            if (length == 1) AppendEscaped(out, static_cast<std::uint8_t>(text[0]));
            // A control of several bytes is escaped byte by byte: C2 85 becomes \302\205.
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
