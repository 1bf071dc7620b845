// The forms a terminal's output takes: its colours and what its bytes above
// 127 mean. The renderer writes in them; the terminal choice picks them.
#pragma once

#include <cstdint>

namespace platform {

// Monochrome: bold, blink and reverse only. Eight: bright foregrounds as bold.
// Sixteen: the 16 ANSI colours. TwoFiftySix: the xterm-256 entries nearest the
// VGA palette. Direct: the VGA palette's own RGB values.
enum class ColourLevel : std::uint8_t { Monochrome, Eight, Sixteen, TwoFiftySix, Direct };

// What the terminal's bytes above 127 mean: UTF-8; code page 437 itself (BBS
// terminals); nothing (ASCII, boxes through the terminal's line-drawing set).
enum class Charset : std::uint8_t { Utf8, Cp437, Ascii };

}  // namespace platform
