/*
 * Maps the sample shape, the inflation flag and the aspect-ratio flag to the state of the shave
 * controls, without touching the store or any widget itself.
 */
#include "shell/ShaveRules.h"

#include "core/SettingCodes.h"

namespace korvale {

ShaveControls ShaveControlsFor(long long sampleShape, bool inflateBBox, bool keepAspectRatios) {
    ShaveControls c;
    if (sampleShape == kShapeSidesBox) {
        c.shaveEnabled = false;
        c.turnShaveOff = true;
        c.shaveText = QStringLiteral("Shaving is not possible with a Sides box (Stats Panel).");
    } else if (sampleShape == kShapePrism || sampleShape == kShapeCylinder) {
        if (inflateBBox) {
            c.shaveEnabled = false;
            c.turnShaveOff = true;
            c.shaveText = QStringLiteral("Shaving is incompatible with inflation (Stats Panel).");
        } else {
            // turnShaveOff stays false here, so shaving is offered again but the store's doShave
            // keeps its value.
            c.shaveEnabled = true;
            c.shaveText = QStringLiteral(" ");
        }
    }
    c.aspectControlsEnabled = !keepAspectRatios;
    return c;
}

}  // namespace korvale
