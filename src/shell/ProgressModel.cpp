#include "shell/ProgressModel.h"

#include <cmath>
#include <cstdint>

namespace korvale {

namespace {

// A double truncated toward zero and then to 16 bits, as a C cast to short
// would do for values in range; wider values wrap instead of being undefined.
std::int16_t Truncate16(double v) {
    const double t = std::trunc(v);
    if (!(t > -9.2e18 && t < 9.2e18)) return 0;
    return static_cast<std::int16_t>(static_cast<std::int64_t>(t));
}

QString TwoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

}  // namespace

void ProgressModel::setProgMinValue(double v) {
    minValue = v;
    mLastTickValue = v;
}

bool ProgressModel::setProgMinMaxCur(double min, double max, double cur) {
    mStartTime.reset();
    if (min == 0 && max == 0) {
        indeterminate = true;
        return false;
    }
    indeterminate = false;
    setProgMinValue(min);
    setProgMaxValue(max);
    mLastTickValue = min;
    value = cur;
    return true;
}

ProgressModel::Step ProgressModel::thisMuchCompleted(double x, double now) {
    Step step;
    const double lo = minValue, hi = maxValue;
    const double increment = (hi - lo) / mNumIncrements;
    if (!mStartTime) mStartTime = now;
    if (x <= mLastTickValue + increment) return step;
    value = x;
    // One step per call, not to x: a big jump is caught up over later calls.
    mLastTickValue += increment;
    const double elapsed = now - *mStartTime;
    const double done = (x - lo) / (hi - lo);
    const double left = elapsed / done - elapsed;
    step.moved = true;
    step.timeLeft = FormatTimeLeft(left);
    return step;
}

QString FormatTimeLeft(double left) {
    if (!std::isfinite(left)) return QStringLiteral("unknown");
    if (left < 0) left = 0;
    const std::int16_t hours = Truncate16(std::floor(left / 3600));
    const std::int16_t minutes = Truncate16(std::floor(std::fmod(left, 3600) / 60));
    const std::int16_t seconds = Truncate16(std::floor(left - 60.0 * minutes - 3600.0 * hours));
    return TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes) + QLatin1Char(':') +
           TwoDigits(seconds);
}

}  // namespace korvale
