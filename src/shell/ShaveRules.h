#pragma once
#include <QString>
#include <optional>

namespace korvale {

// Which shave controls the settings window offers for the current settings.
struct ShaveControls {
    // Set when the shave check box changes: enabled or not, with the text
    // that explains it. Unset for a sample shape the rules do not know,
    // which leaves the check box and its text alone.
    std::optional<bool> shaveEnabled;
    std::optional<QString> shaveText;
    // doShave must be switched off in the store.
    bool turnShaveOff = false;
    // The one-axis controls (axis, maximum aspect ratio and its label).
    bool aspectControlsEnabled = false;
};

// Shaving needs a fitted primitive (sample shape 1 or 2) and no inflation;
// the one-axis controls matter only when aspect ratios are not kept.
ShaveControls ShaveControlsFor(long long sampleShape, bool inflateBBox, bool keepAspectRatios);

}  // namespace korvale
