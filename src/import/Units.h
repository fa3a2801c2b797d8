#pragma once
// Length units of imported sources and their conversion to the centimetres of
// the Integrate format.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// Centimetres per unit for a unit's name: "um" (also "µm", "micron",
// "microns", "micrometer(s)"), "nm", "mm", "cm", "m" (and their long names),
// with any power suffix ("um^3", "µm³") ignored. Nothing for an unknown name.
std::optional<double> CentimetresPerUnit(std::string_view name);

// The unit's short name as Korvale writes it ("um", "mm", ...), for an
// accepted name; the name as given otherwise.
std::string ShortUnitName(std::string_view name);

// A voxel's edge lengths (x, y, z) in some unit.
using VoxelSize = std::array<double, 3>;

// Reads "S" or "SX,SY,SZ" (finite, positive numbers); throws
// std::invalid_argument naming what is wrong.
VoxelSize ParseVoxelSize(const std::string& text);

// "2.5" for an even size, "2.5 x 2.5 x 4" otherwise (shortest round-trip
// decimals).
std::string VoxelSizeText(const VoxelSize& size);

// The shortest decimal text that reads back as v ("%.17g" at most).
std::string ShortestDecimal(double v);

}  // namespace korvale
