/*
 * Checks on numeric text and values: range tests for single-precision and signed fields, and a
 * whole-line test that splits on blanks.
 */
#include "io/NumberFields.h"

#include <cfloat>
#include <cmath>
#include <string_view>

#include "core/Format.h"

namespace korvale {

bool FitsSingle(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

bool FitsSigned(std::int64_t v, int bits) {
    const std::int64_t limit = std::int64_t{1} << (bits - 1);
    // The range is lopsided by one: 16 bits give a limit of 32768, so -32768 fits and 32768 does
    // not.
    return v >= -limit && v < limit;
}

bool LooksLikeCrystalLine(const std::string& line) {
    constexpr std::string_view kSpace = " \t\v\f";
    std::string_view rest(line);
    int fields = 0;
    for (;;) {
        std::size_t start = rest.find_first_not_of(kSpace);
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        std::size_t end = rest.find_first_of(kSpace);
        std::string_view token = rest.substr(0, end);
        std::size_t used = 0;
        // A number must use up its whole token, so "1.5x" rejects the line.
        if (!ParseDoubleC(token, &used) || used != token.size()) return false;
        ++fields;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
    return fields >= 5;
}

}  // namespace korvale
