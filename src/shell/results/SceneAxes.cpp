/*
 * Places three equal axis lines at the low corner and picks a round length for them from the
 * scene's largest extent.
 */
#include "shell/results/SceneAxes.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"

namespace korvale {

SceneAxes AxesAt(const Point3DFloat& low, const Point3DFloat& high) {
    const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    SceneAxes axes;
    axes.length = 1;
    if (extent > 0 && std::isfinite(extent)) {
        const double most = extent / 3;
        const double power = std::pow(10.0, std::floor(std::log10(most)));
        axes.length = power;
        // The last step that fits wins: an extent of 7 gives most = 2.33 and power 1, so 2 fits
        // and 5 does not. The small tolerance keeps exact cases such as 0.5 of 1.5 from being lost
        // to rounding.
        for (double step : {2.0, 5.0, 10.0})
            if (step * power <= most * (1 + 1e-9)) axes.length = step * power;
    }
    const double l = axes.length;
    axes.x = {low, Point3DFloat(low.x + l, low.y, low.z)};
    axes.y = {low, Point3DFloat(low.x, low.y + l, low.z)};
    axes.z = {low, Point3DFloat(low.x, low.y, low.z + l)};
    axes.label = FormatC("axes x (red), y (green), z (blue): %g cm each", axes.length);
    return axes;
}

}  // namespace korvale
