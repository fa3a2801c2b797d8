#pragma once

namespace korvale {

// Running minimum, maximum, sum and sum of squares. The starting maximum is
// the smallest positive normal double: the values fed in are never negative.
struct Bounds {
    double minValue = 1.7976931348623157e308;
    double maxValue = 2.2250738585072014e-308;
    double sum = 0;
    double sumSquares = 0;

    void Update(double v) {
        if (v < minValue) minValue = v;
        if (v > maxValue) maxValue = v;
        sum += v;
        sumSquares += v * v;
    }
};

}  // namespace korvale
