#include "shell/ShaveRules.h"

namespace korvale {

ShaveControls ShaveControlsFor(long long sampleShape, bool inflateBBox, bool keepAspectRatios) {
    ShaveControls c;
    if (sampleShape == 0) {
        c.shaveEnabled = false;
        c.turnShaveOff = true;
        c.shaveText = QStringLiteral("Shaving is not possible with a Sides box (Stats Panel).");
    } else if (sampleShape == 1 || sampleShape == 2) {
        if (inflateBBox) {
            c.shaveEnabled = false;
            c.turnShaveOff = true;
            c.shaveText = QStringLiteral("Shaving is incompatible with inflation (Stats Panel).");
        } else {
            c.shaveEnabled = true;
            c.shaveText = QStringLiteral(" ");
        }
    }
    c.aspectControlsEnabled = !keepAspectRatios;
    return c;
}

}  // namespace korvale
