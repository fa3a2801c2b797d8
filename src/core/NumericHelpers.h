#pragma once
#include <cstdint>

#include "core/Rand48.h"

namespace korvale {

// The largest finite double (the envelope limits start from it).
inline constexpr double kLargestDouble = 1.7976931348623157e+308;
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kFourThirdsPi = 4.1887902047863905;
inline constexpr double kFourPi = 12.566370614359172;

// The real cube root (negative for negative v), through pow with the double
// nearest to one third.
double CubeRoot(double v);

// a + (b - a) * u with u uniform in [0, 1) from the dataset's generator.
inline double RandomDbl(Rand48& rng, double a, double b) { return a + (b - a) * rng.Next(); }

// std::fmin and std::fmax as the C library computes them, but inline (the
// library calls are not): with one argument not a number, the other; on
// equal arguments (+0 and -0 too) the second.
inline double InlineFmin(double x, double y) { return y <= x ? y : (x != x ? y : x); }
inline double InlineFmax(double x, double y) { return y >= x ? y : (x != x ? y : x); }

// n! in 32-bit arithmetic (exact up to 12).
std::int32_t factorial(std::int32_t n);

}  // namespace korvale
