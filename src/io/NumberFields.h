#pragma once
#include <cstdint>
#include <string>

namespace korvale {

// Numbers read from an Integrate file are kept only when they are finite and
// within the single-precision range (about 3.4E+38 in size): the statistics
// square and cube them, and nothing measured comes near that.
bool FitsSingle(double v);
// What a real field must be, for error messages.
inline constexpr const char* kFiniteFieldText = "a finite number no larger than 3.4E+38 in size";

// Whether an integer fits a field of `bits` (16 or 32) signed bits.
bool FitsSigned(std::int64_t v, int bits);

// Whether the line is a crystal line (at least five fields, every one a
// number), for telling a missing header line from a malformed one.
bool LooksLikeCrystalLine(const std::string& line);

}  // namespace korvale
