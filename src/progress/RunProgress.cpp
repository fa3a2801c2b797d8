/*
 * Estimates how far a run has come and how long it still needs, from progress messages and the
 * caller's clock values. Durations are measured with active(), which leaves out paused time. While
 * simulation messages with a run number and a total arrive, figure() covers the whole series of
 * simulations; otherwise it covers the current phase from its range and value. The free functions
 * at the end parse and format the texts.
 */
#include "progress/RunProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace korvale {

namespace {

bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The phases that follow the last simulation of a dataset (the envelope
// summaries, the reports) and the start of the next dataset end the
// whole-phase figure.
bool EndsEnvelopePhase(const char* progMessage) {
    for (const char* prefix :
         {"Measuring ", "Writing Output Files", "Reading data file: ", "Saving shaved dataset"})
        if (StartsWith(progMessage, prefix)) return true;
    return false;
}

// A current simulation that takes longer than the mean is taken to be this
// share from its end, so the figure never claims it is done.
constexpr double kOverrunShareLeft = 0.05;

}  // namespace

double RunProgress::active(double now) const {
    // While paused this stands still: with 5 s of earlier pauses and a pause begun at 20, both now
    // = 25 and now = 30 give 15.
    double t = now - pausedTotal_;
    if (pausedSince_) t -= now - *pausedSince_;
    return t;
}

void RunProgress::setupProgress(const char* progMessage, const char* envMessage, double min,
                                double max, double cur, bool indeterminate, double now) {
    if (StartsWith(progMessage, "Reading data file: ")) datasetStart_ = active(now);
    // Done before envMessage is handled, so that a simulation message in the same call can start a
    // new series. A null envMessage by itself leaves the series as it is, whereas an empty one
    // ends it.
    if (EndsEnvelopePhase(progMessage)) leaveEnvelopePhase();
    if (envMessage) setEnvMessage(envMessage, now);
    // A min of -1 keeps the previous range and value.
    if (min != -1) {
        min_ = min;
        max_ = max;
        value_ = cur;
    }
    determinate_ = !indeterminate && !(min_ == 0 && max_ == 0) && max_ > min_;
    phaseStart_ = active(now);
}

void RunProgress::progress(double x, double /*now*/) { value_ = x; }

void RunProgress::setEnvMessage(const char* text, double now) {
    const std::optional<EnvelopeRun> run = ParseEnvelopeRun(text ? text : "");
    if (!run) {
        leaveEnvelopePhase();
        return;
    }
    const double t = active(now);
    // Run 1, or a number lower than the last, marks a new series, so the times of the previous one
    // don't enter the mean.
    if (envRun_ == 0 || run->run == 1 || run->run < envRun_) {
        envStart_ = t;
        // The dataset's own reduction does the same work as a simulation
        // (and a little more): the first simulation's estimate.
        firstRunEstimate_ = datasetStart_ ? t - *datasetStart_ : 0;
    }
    envRun_ = run->run;
    envTotal_ = run->total;
    runStart_ = t;
}

void RunProgress::pause(double now) {
    // A second pause keeps the start of the first.
    if (!pausedSince_) pausedSince_ = now;
}

void RunProgress::resume(double now) {
    if (!pausedSince_) return;
    pausedTotal_ += now - *pausedSince_;
    pausedSince_.reset();
}

RunProgress::Figure RunProgress::figure(double now) const {
    Figure f;
    const double t = active(now);
    if (envRun_ > 0 && envTotal_ > 0) {
        f.determinate = true;
        f.wholeEnvelopePhase = true;
        // In run 4 of 10, with 30 s spent on the first three and 4 s on this one, mean is 10,
        // share 0.4, the fraction 0.34 and the time left 6 * 10 + 6 = 66 s.
        const int done = std::min(envRun_ - 1, envTotal_);
        const double mean = done > 0 ? (runStart_ - envStart_) / done : firstRunEstimate_;
        double share = 0;
        if (mean > 0) {
            const double inRun = std::max(0.0, t - runStart_);
            share = std::min(inRun / mean, 1 - kOverrunShareLeft);
            const double leftInRun = std::max(mean - inRun, kOverrunShareLeft * mean);
            f.secondsLeft = std::max(0, envTotal_ - envRun_) * mean + leftInRun;
        }
        f.fraction = std::clamp((done + share) / envTotal_, 0.0, 1.0);
        return f;
    }
    if (!determinate_) return f;
    f.determinate = true;
    double fraction = (value_ - min_) / (max_ - min_);
    if (!std::isfinite(fraction)) fraction = 0;
    f.fraction = std::clamp(fraction, 0.0, 1.0);
    const double elapsed = t - phaseStart_;
    // A quarter done after 30 s gives 120 - 30 = 90 s left; at 0 or 1 no estimate is made.
    if (f.fraction > 0 && f.fraction < 1 && elapsed > 0)
        f.secondsLeft = elapsed / f.fraction - elapsed;
    return f;
}

std::optional<EnvelopeRun> ParseEnvelopeRun(const std::string& text) {
    static const std::string kPrefix = "Env. simulation #";
    if (text.rfind(kPrefix, 0) != 0) return std::nullopt;
    const char* p = text.c_str() + kPrefix.size();
    char* end = nullptr;
    const long run = std::strtol(p, &end, 10);
    // strtol leaves end at p when it finds no digits. Text after the total is ignored.
    if (end == p || *end != '/') return std::nullopt;
    p = end + 1;
    const long total = std::strtol(p, &end, 10);
    if (end == p || run < 1 || total < 1 || run > total) return std::nullopt;
    return EnvelopeRun{static_cast<int>(run), static_cast<int>(total)};
}

std::string EnvelopeTextShown(const std::string& text) {
    const std::size_t etc = text.find("(ETC:");
    if (etc == std::string::npos) return text;
    std::string shown = text.substr(0, etc);
    while (!shown.empty() && (shown.back() == ' ' || shown.back() == '.')) shown.pop_back();
    return shown;
}

std::string AboutTimeLeft(double seconds) {
    // Whatever is left takes at least a second.
    const double whole = std::max(1.0, std::ceil(std::min(seconds, 3.6e9)));
    // The cap above keeps this conversion in range. For example, 3725.2 s becomes 3726 and reads
    // 01:02:06.
    const long long s = static_cast<long long>(whole);
    auto two = [](long long v) {
        std::string digits = std::to_string(v);
        if (digits.size() < 2) digits.insert(digits.begin(), '0');
        return digits;
    };
    return "about " + two(s / 3600) + ":" + two(s % 3600 / 60) + ":" + two(s % 60) + " left";
}

}  // namespace korvale
