// The setup screen: title, field panel, key help and the preview of two sample
// lines of the callers list in the record's colours.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

void DrawSetupScreen();
// Draws the ten sample items, each in the colour of its record byte on black,
// on the preview's rows.
void DrawSample();
inline constexpr int SampleFirstRow = 21;
inline constexpr int SampleLastRow = 22;
// "YEAH" for 1, "NOPE" for 0, the empty text for any other value.
std::string ToggleText(std::uint8_t value);

}  // namespace setup
