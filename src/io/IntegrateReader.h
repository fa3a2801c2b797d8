#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace korvale {

// The number read "%lf"-style from the characters start .. end - 1 of text
// (leading white space skipped, trailing characters ignored); an end before
// the start means up to the end of the text. Nothing when no number starts
// there.
std::optional<double> ExtractDouble(const std::string& text, std::int16_t start, std::int16_t end);

// The largest number of crystals an Integrate file may hold: crystal numbers
// and indices are 16-bit.
inline constexpr std::int32_t kMaxIntegrateCrystals = 32767;

}  // namespace korvale
