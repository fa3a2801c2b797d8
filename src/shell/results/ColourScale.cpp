/*
 * Turns a value into a colour by its place between two limits, or returns the one fixed colour if
 * the scale has one.
 */
#include "shell/results/ColourScale.h"

#include <algorithm>
#include <cmath>

namespace korvale {

QColor ColourScale::colourAtFraction(double t) {
    // Five stops of the viridis scale, interpolated linearly.
    static const QColor kStops[] = {QColor(0x44, 0x01, 0x54), QColor(0x3b, 0x52, 0x8b),
                                    QColor(0x21, 0x91, 0x8c), QColor(0x5e, 0xc9, 0x62),
                                    QColor(0xfd, 0xe7, 0x25)};
    // Clamping would let a NaN through, and converting it to int below is undefined.
    if (!std::isfinite(t)) t = 0.5;
    t = std::clamp(t, 0.0, 1.0) * 4;
    // With t = 0.6 the scaled value is 2.4, so i = 2 and f = 0.4, and red goes from 33 towards 94
    // and gives 57. The cap at 3 keeps i + 1 within the stops when t is 1.
    const int i = std::min(3, static_cast<int>(t));
    const double f = t - i;
    const QColor &a = kStops[i], &b = kStops[i + 1];
    auto mix = [f](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QColor ColourScale::colourAt(double value) const {
    if (uniform_.isValid()) return uniform_;
    // Written as a negation so that reversed or NaN limits also get the middle colour and the
    // division is never by zero.
    if (!(high_ > low_)) return colourAtFraction(0.5);
    return colourAtFraction((value - low_) / (high_ - low_));
}

}  // namespace korvale
