#pragma once
#include <cstdint>

#include "crystals/Crystal.h"

namespace korvale {

// The `near` value of a crystal that has no neighbour nearer than the border.
// Kept apart from 0 so that a crystal whose nearest neighbour is the crystal
// at index 0 still counts; reports print it as 0.
inline constexpr std::int16_t kNoNeighbour = -1;

// True when ComputeNeighbors found a neighbour nearer than the border.
inline bool HasNeighbour(const Crystal& xl) { return xl.near >= 0; }

// The `near` column of the reports: the neighbour's index, 0 when none.
inline std::int16_t ReportedNear(const Crystal& xl) { return HasNeighbour(xl) ? xl.near : std::int16_t{0}; }

}  // namespace korvale
