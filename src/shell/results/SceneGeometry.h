#pragma once
#include <QtQuick3D/QQuick3DGeometry>
#include <vector>

#include "shell/results/RegionOutline.h"
#include "shell/results/SceneFrame.h"

namespace korvale {

// Line segments (the region's wireframe, the holes' circles) as one mesh.
class LineGeometry : public QQuick3DGeometry {
    Q_OBJECT
  public:
    explicit LineGeometry(QQuick3DObject* parent = nullptr);
    void setSegments(const std::vector<OutlineSegment>& segments, const SceneFrame& frame);
    int segmentCount() const { return segments_; }

  private:
    int segments_ = 0;
};

// The square (-1, -1) to (1, 1) in the xy plane that every crystal is drawn
// on: the crystal material turns it to face the camera and draws the sphere
// inside it. Four corners per crystal instead of a sphere mesh's hundreds
// keep tens of thousands of crystals interactive under software rendering.
class BillboardQuad : public QQuick3DGeometry {
    Q_OBJECT
  public:
    explicit BillboardQuad(QQuick3DObject* parent = nullptr);
};

}  // namespace korvale
