#pragma once
#include <QtQuick3D/QQuick3DGeometry>
#include <vector>

#include "shell/results/ColourScale.h"
#include "shell/results/DatasetGeometry.h"
#include "shell/results/SceneFrame.h"

namespace korvale {

// The crystals as one buffer of points, one vertex per crystal (its centre,
// its radius in the first texture coordinate, its colour), drawn as point
// sprites. Under software rendering an instanced draw costs a fixed amount
// per instance; one draw of a plain vertex buffer does not, which is what
// keeps 100,000 crystals interactive there.
class CrystalSprites : public QQuick3DGeometry {
    Q_OBJECT
  public:
    explicit CrystalSprites(QQuick3DObject* parent = nullptr);

    void setSpheres(const std::vector<DatasetSpheres::Sphere>& spheres, const SceneFrame& frame,
                    const ColourScale& colours);

    // The vertex buffer: per sphere x, y, z, radius, 0 and the colour's
    // linear red, green, blue and alpha, all as floats (kFloatsPerVertex).
    static QByteArray BuildVertices(const std::vector<DatasetSpheres::Sphere>& spheres,
                                    const SceneFrame& frame, const ColourScale& colours);
    static constexpr int kFloatsPerVertex = 9;
};

}  // namespace korvale
