#pragma once
#include <QVector3D>

#include "core/Point3DFloat.h"

namespace korvale {

// Dataset coordinates (cm, z up) to the 3-D view's coordinates (y up): the
// box around the scene is centred on the origin and its largest side scaled
// to kSceneSize units, so the camera and its clipping planes suit any dataset.
struct SceneFrame {
    static constexpr float kSceneSize = 100.0f;

    Point3DFloat centre;
    double scale = 1;

    static SceneFrame Around(const Point3DFloat& low, const Point3DFloat& high);
    QVector3D map(const Point3DFloat& p) const {
        return QVector3D(float((p.x - centre.x) * scale), float((p.z - centre.z) * scale),
                         float(-(p.y - centre.y) * scale));
    }
    float length(double d) const { return float(d * scale); }
};

}  // namespace korvale
