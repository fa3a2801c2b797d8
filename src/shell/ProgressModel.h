#pragma once
#include <QString>
#include <optional>

namespace korvale {

// The arithmetic of the progress window, kept apart from its widgets: the
// bar's range and value, the stepping that thins updates to mNumIncrements
// equal steps, and the time-left estimate. Times are seconds on any clock.
class ProgressModel {
  public:
    short mNumIncrements = 50;
    double mLastTickValue = 0;
    std::optional<double> mStartTime;

    double minValue = 0;
    double maxValue = 100;
    double value = 0;
    bool indeterminate = false;

    void setProgMinValue(double v);
    void setProgMaxValue(double v) { maxValue = v; }

    // Starts a progress phase. Returns false when min and max are both 0: the
    // bar is then indeterminate and the time-left fields are hidden.
    bool setProgMinMaxCur(double min, double max, double cur);

    struct Step {
        bool moved = false;
        QString timeLeft;  // set when the bar moved
    };
    // One progress value x at time now (seconds).
    Step thisMuchCompleted(double x, double now);
};

// The time left as "%02hi:%02hi:%02hi" (hours, minutes, seconds, each
// truncated toward zero to 16 bits). An estimate that is not a finite number
// shows "unknown"; a negative one (a value past the bar's end) shows zero.
QString FormatTimeLeft(double seconds);

}  // namespace korvale
