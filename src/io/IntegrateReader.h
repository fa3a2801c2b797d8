#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvale {

class BoundingBox;
class CrystalArray;
class HoleSet;
class stringFile;
struct RunContext;

// The Integrate reader, from the array's `file`: the header only, or the
// header and every crystal line. Progress, stop checks and the alerts of a
// file that ends early go through ctx; without one nothing is reported and
// no nucleation model is read. A file that cannot be read throws a
// MessageError naming the file (and the line).
void ReadMergeHeader(CrystalArray& xls, stringFile& file, RunContext* ctx = nullptr);
void ReadMergeFile(CrystalArray& xls, stringFile& file, RunContext* ctx = nullptr);

// The crystals a dataset's region starts with room for.
inline constexpr std::size_t kRegionCapacity = 600;
// A dataset's region read whole (header and crystals) from an open line file.
BoundingBox ReadRegion(RunContext& ctx, stringFile& file);
// A holes file read whole.
std::unique_ptr<HoleSet> ReadHoleSet(RunContext& ctx, std::size_t capacity, stringFile& file);

// The number read "%lf"-style from the characters start .. end - 1 of text
// (leading white space skipped, trailing characters ignored); an end before
// the start means up to the end of the text. Nothing when no number starts
// there.
std::optional<double> ExtractDouble(const std::string& text, std::int16_t start, std::int16_t end);

// The largest number of crystals an Integrate file may hold: crystal numbers,
// counts and indices are 32-bit signed.
inline constexpr std::int32_t kMaxIntegrateCrystals = 2147483647;

}  // namespace korvale
