// UTF-8, once for every layer: the bytes of a code point, and the code point
// of the bytes, with the forms that are no UTF-8 refused (an overlong form, a
// surrogate, beyond U+10FFFF, a stray continuation byte, a sequence cut short).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Utf8Bytes {
    std::array<char, 4> bytes{};
    std::uint8_t size = 0;
    constexpr std::string_view view() const { return std::string_view(bytes.data(), size); }
};

// The bytes of code point `c` (at most U+10FFFF).
constexpr Utf8Bytes EncodeUtf8(char32_t c) {
    Utf8Bytes g;
    auto put = [&g](char32_t value) { g.bytes[g.size++] = static_cast<char>(value); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    return g;
}

inline void AppendUtf8(std::string& out, char32_t c) { out += EncodeUtf8(c).view(); }

// The length of the sequence a lead byte begins, 1 to 4; 0 for a byte that
// begins none (a continuation byte, C0, C1, F5-FF).
constexpr std::size_t Utf8SequenceLength(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The bits a lead byte of a `length`-byte sequence gives the code point.
constexpr char32_t Utf8LeadBits(std::uint8_t lead, std::size_t length) {
    return length == 1 ? lead : lead & (0x7F >> length);
}

constexpr bool IsUtf8Continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Whether a code point decoded from `length` bytes is one UTF-8 allows there:
// not overlong, no surrogate, at most U+10FFFF.
constexpr bool IsUtf8CodePoint(char32_t c, std::size_t length) {
    constexpr std::array<char32_t, 5> Minimum = {0, 0, 0x80, 0x800, 0x10000};
    return length >= 1 && length <= 4 && c >= Minimum[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

struct Utf8Char {
    char32_t codePoint = 0;
    std::size_t length = 0;  // 0: no valid sequence starts the text
};

// The character at the start of `text`.
constexpr Utf8Char DecodeUtf8(std::string_view text) {
    if (text.empty()) return {};
    const auto lead = static_cast<std::uint8_t>(text[0]);
    const std::size_t length = Utf8SequenceLength(lead);
    if (length == 0 || text.size() < length) return {};
    char32_t c = Utf8LeadBits(lead, length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[i]);
        if (!IsUtf8Continuation(next)) return {};
        c = c << 6 | (next & 0x3F);
    }
    if (!IsUtf8CodePoint(c, length)) return {};
    return {c, length};
}

}  // namespace platform
