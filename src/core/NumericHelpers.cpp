/*
 * Computes a real cube root and a factorial.
 */
#include "core/NumericHelpers.h"

#include <cmath>

namespace korvale {

double CubeRoot(double v) {
    constexpr double kThird = 0.3333333333333333;
    // pow of a negative base and fractional exponent is NaN, hence the mirrored call.
    if (v < 0) return -std::pow(-v, kThird);
    if (v == 0) return 0;
    return std::pow(v, kThird);
}

std::int32_t factorial(std::int32_t n) {
    std::int32_t f = 1;
    for (std::int32_t k = 2; k <= n; ++k) f *= k;
    return f;
}

}  // namespace korvale
