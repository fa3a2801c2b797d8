#pragma once
// What the correlation functions read of the settings, made once from them.
#include <cstdint>

namespace korvale {

struct PrefStruct;

struct CorrelationOptions {
    bool volumeMarks = false;  // marks are the crystals' external volumes, not their radii
    bool raeburn = false;      // kernel weights over 4 pi d^2 instead of 4 pi h^2
    double kernelC = 0;        // the kernel's half-width in units of intensity^(-1/3)
    // Monte Carlo points of a translation correction drawn for a pair, and
    // of a volume (the intensity's with holes, a hull's guard volumes).
    std::int32_t translationPoints = 0;
    std::int32_t volumePoints = 0;
};
CorrelationOptions CorrelationOptionsFrom(const PrefStruct& prefs);

}  // namespace korvale
