#pragma once
// The 3-D view's axes: three lines from the scene's low corner along x, y
// and z, each one round length long, so that they also serve as the scale.
#include <string>
#include <vector>

#include "shell/results/RegionOutline.h"

namespace korvale {

struct SceneAxes {
    double length = 0;       // cm: 1, 2 or 5 times a power of ten
    OutlineSegment x, y, z;  // from the low corner
    std::string label;       // "axes x (red), y (green), z (blue): 2 cm each"
};

// The longest round length that is at most a third of the scene's largest
// extent (1 cm for a scene without extent).
SceneAxes AxesAt(const Point3DFloat& low, const Point3DFloat& high);

}  // namespace korvale
