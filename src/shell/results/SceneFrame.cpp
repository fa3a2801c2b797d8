/*
 * Fits a box to the view's fixed size.
 */
#include "shell/results/SceneFrame.h"

#include <algorithm>

namespace korvale {

SceneFrame SceneFrame::Around(const Point3DFloat& low, const Point3DFloat& high) {
    SceneFrame f;
    f.centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const double side = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    // A largest side of 4 gives a scale of 25; a single point keeps 1, avoiding a division by
    // zero.
    f.scale = side > 0 ? kSceneSize / side : 1;
    return f;
}

}  // namespace korvale
