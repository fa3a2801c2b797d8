#pragma once
#include <optional>
#include <string>
#include <vector>

namespace korvale {

// The one progress figure both front ends show, worked out from the engine's
// progress messages as they arrive. Outside the envelope simulations it is
// the current phase's bar and the time left in that phase. While simulations
// run ("Env. simulation #i/n" in the envelope message) the bar and the time
// left cover the whole envelope phase: i - 1 finished simulations plus the
// share of the current one, estimated from the mean duration of the
// simulations so far (for the first one, from the time the dataset took to
// get to its simulations). Time spent paused is left out of every estimate.
// Times are seconds on any monotonic clock. Not thread-safe.
class RunProgress {
  public:
    // The engine's messages; a null text leaves that text as it was and a
    // min of -1 leaves the range.
    void setupProgress(const char* progMessage, const char* envMessage, double min, double max,
                       double cur, bool indeterminate, double now);
    void progress(double x, double now);
    void setEnvMessage(const char* text, double now);

    void pause(double now);
    void resume(double now);
    bool paused() const { return pausedSince_.has_value(); }

    struct Figure {
        bool determinate = false;           // false: a busy bar, no time left
        double fraction = 0;                // in [0, 1] when determinate
        std::optional<double> secondsLeft;  // none: not known yet
        bool wholeEnvelopePhase = false;    // the figure covers all simulations
    };
    Figure figure(double now) const;

    // The phase's range and bar value as last announced.
    double minValue() const { return min_; }
    double maxValue() const { return max_; }
    double value() const { return value_; }

  private:
    // Seconds of the run so far, pauses left out.
    double active(double now) const;
    void leaveEnvelopePhase() { envRun_ = 0; }

    double min_ = 0, max_ = 0, value_ = 0;
    bool determinate_ = false;
    double phaseStart_ = 0;  // active seconds

    double pausedTotal_ = 0;
    std::optional<double> pausedSince_;

    std::optional<double> datasetStart_;  // when the current dataset began to be read
    int envRun_ = 0, envTotal_ = 0;       // 0: not in the simulations
    double envStart_ = 0, runStart_ = 0;  // active seconds
    double firstRunEstimate_ = 0;         // seconds; 0: none
};

// The run i of n named by an envelope message ("Env. simulation #3/20. ..."),
// or none for any other text.
struct EnvelopeRun {
    int run = 0, total = 0;
};
std::optional<EnvelopeRun> ParseEnvelopeRun(const std::string& text);

// The envelope message as the front ends show it: without its "(ETC:...)"
// part, whose estimate the time left beside the bar already gives.
std::string EnvelopeTextShown(const std::string& text);

// "about hh:mm:ss left", the seconds rounded up, so a time left never reads
// 00:00:00 while work remains. Hours grow past two digits as needed.
std::string AboutTimeLeft(double seconds);

}  // namespace korvale
