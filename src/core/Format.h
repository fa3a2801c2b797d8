#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvale {

// printf-style formatting in the "C" locale, whatever locale the process runs
// in (reports must be byte-identical under a comma-decimal locale).
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The report formats: "%.7E" (1.2345678E+00, NAN for every not-a-number,
// INF), "%f", "%d".
std::string FormatE7(double v);
std::string FormatF(double v);
std::string FormatD(long v);

// scanf-like conversions in the "C" locale. Leading white space is skipped,
// trailing characters are ignored; `consumed` (when given) receives how many
// characters the number used. Nothing when no number starts there.
//  - ParseDoubleC: "%lf" (decimal, exponent, inf/nan, hexadecimal floats);
//  - ParseIntC: "%i" (decimal, 0x hexadecimal, leading-0 octal), to 64 bits.
std::optional<double> ParseDoubleC(std::string_view text, std::size_t* consumed = nullptr);
std::optional<std::int64_t> ParseIntC(std::string_view text, std::size_t* consumed = nullptr);

}  // namespace korvale
