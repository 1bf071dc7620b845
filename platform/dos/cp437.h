// Code page 437: the glyph of every byte, and the way back from Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/utf8.h"

namespace platform {

// Unicode code point shown for each byte 0-255 (1 is U+263A, 127 is U+2302; 0 and
// 255 show as blanks).
extern const std::array<char32_t, 256> Cp437Glyph;

// The UTF-8 of each byte's glyph; the bytes past its size are zero, so it can
// be copied as four.
extern const std::array<Utf8Bytes, 256> Cp437Utf8;

// The glyph of a byte as UTF-8; inline, as a repaint asks for two thousand.
inline std::string_view Cp437GlyphUtf8(std::uint8_t byte) { return Cp437Utf8[byte].view(); }

// The byte whose glyph is the code point, or nothing when code page 437 has none.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// Bytes as the UTF-8 of their glyphs.
std::string Cp437ToUtf8(std::string_view bytes);

// A UTF-8 text as code page 437 bytes. False when the UTF-8 is broken or a
// character has no byte; `failure` then says which ("U+20AC '€' has no code
// page 437 form").
bool Utf8ToCp437(std::string_view text, std::string& bytes, std::string& failure);

// Without UTF-8: the printable ASCII stand-in of a byte that is not a box piece
// (a box piece goes through the terminal's line-drawing set). Box pieces also
// have one (+ - | =) for terminals without a line-drawing set.
char AsciiStandIn(std::uint8_t byte);

// For a terminal that shows code page 437 itself: the byte to send for a cell.
// 32-126 and 128-254 are themselves; the bytes such terminals take as controls
// (0-31, 127) become the nearest picture they do show; 0 and 255 (telnet's IAC
// byte, which a BBS line may take as a command) are blanks, as they look. With
// c1AsLookAlikes, 128-159 (C1 controls to an 8-bit terminal that is no PC ANSI
// one) become their ASCII look-alikes too (Ç is C).
std::uint8_t Cp437SafeByte(std::uint8_t byte, bool c1AsLookAlikes);

// The VT100 line-drawing character (the acsc name: q, x, l, k, m, j, t, u, v, w, n)
// that draws a box piece, bytes 179-218; double lines become single ones.
// Nothing for any other byte.
std::optional<char> LineDrawingName(std::uint8_t byte);

}  // namespace platform
