// Whether a terminal cell shows a PC text attribute as the program must show it
// at a colour level: the VGA RGB values (direct), the nearest xterm-256 entries,
// the 16 ANSI colours, or 8 with bold for bright.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/terminal/renderer.h"
#include "tests/e2e/pty_harness.h"

namespace e2e {

struct Rgb {
    int red, green, blue;
};

inline constexpr std::array<Rgb, 16> VgaPalette = {{
    {0, 0, 0},      {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},    {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},   {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},  {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};

// xterm's own colours for palette entries 0-15.
inline constexpr std::array<Rgb, 16> XtermBasic = {{
    {0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},
    {0, 0, 238},     {205, 0, 205},   {0, 205, 205},   {229, 229, 229},
    {127, 127, 127}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
    {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
}};

inline Rgb Xterm256(int index) {
    if (index < 16) return XtermBasic[static_cast<std::size_t>(index)];
    if (index >= 232) {
        int grey = 8 + (index - 232) * 10;
        return {grey, grey, grey};
    }
    constexpr std::array<int, 6> steps = {0, 95, 135, 175, 215, 255};
    int cube = index - 16;
    return {steps[static_cast<std::size_t>(cube / 36)], steps[static_cast<std::size_t>(cube / 6 % 6)],
            steps[static_cast<std::size_t>(cube % 6)]};
}

// PC colours carry blue in bit 0 and red in bit 2; ANSI colours the other way.
inline int AnsiOf(int pc) { return (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2; }

// Why the terminal's colour differs from PC colour `pc`, or empty when it shows it.
inline std::string ColourFault(const CellColour& shown, int pc, bool foreground, platform::ColourLevel level,
                               bool bold) {
    using platform::ColourLevel;
    if (level == ColourLevel::Direct) {
        Rgb want = VgaPalette[static_cast<std::size_t>(pc)];
        if (shown.kind != CellColour::Kind::Rgb) return "not an RGB colour";
        if (shown.red != want.red || shown.green != want.green || shown.blue != want.blue)
            return "RGB " + std::to_string(shown.red) + "," + std::to_string(shown.green) + "," +
                   std::to_string(shown.blue) + " is not VGA colour " + std::to_string(pc);
        return bold ? "bold with direct colours" : "";
    }
    if (shown.kind != CellColour::Kind::Indexed) return "not an explicit palette colour";
    switch (level) {
    case ColourLevel::TwoFiftySix: {
        // The nearest xterm-256 entry lies within 12 of each VGA channel.
        Rgb want = VgaPalette[static_cast<std::size_t>(pc)];
        Rgb got = Xterm256(shown.index);
        if (std::abs(want.red - got.red) > 12 || std::abs(want.green - got.green) > 12 ||
            std::abs(want.blue - got.blue) > 12)
            return "index " + std::to_string(shown.index) + " is not near VGA colour " + std::to_string(pc);
        if (shown.index < 16) return "index " + std::to_string(shown.index) + " follows the terminal's theme";
        return bold ? "bold on a 256-colour terminal" : "";
    }
    case ColourLevel::Sixteen: {
        int want = AnsiOf(pc & 7) + (foreground && (pc & 8) ? 8 : 0);
        if (shown.index != want) return "index " + std::to_string(shown.index) + ", want " + std::to_string(want);
        return bold ? "bold on a 16-colour terminal" : "";
    }
    default: {
        int want = AnsiOf(pc & 7);
        if (shown.index != want) return "index " + std::to_string(shown.index) + ", want " + std::to_string(want);
        if (foreground && bold != ((pc & 8) != 0)) return "bright foreground must be bold, and only that";
        return {};
    }
    }
}

// Why the cell's colours, blink or reverse differ from the attribute's.
inline std::string AttributeFault(const Cell& shown, std::uint8_t attr, platform::ColourLevel level) {
    std::string fault = ColourFault(shown.foreground, attr & 0x0F, true, level, shown.bold);
    if (!fault.empty()) return "foreground: " + fault;
    fault = ColourFault(shown.background, attr >> 4 & 0x07, false, level, shown.bold && !(attr & 0x08));
    if (!fault.empty()) return "background: " + fault;
    if (shown.blink != ((attr & 0x80) != 0)) return "blink";
    if (shown.reverse) return "reverse";
    return {};
}

}  // namespace e2e
