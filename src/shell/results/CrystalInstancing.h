#pragma once
#include <QByteArray>
#include <QtQuick3D/QQuick3DInstancing>
#include <vector>

#include "shell/results/ColourScale.h"
#include "shell/results/DatasetGeometry.h"
#include "shell/results/SceneFrame.h"

namespace korvale {

// The instance table of a set of spheres: one entry per sphere (position, a
// uniform scale of its radius for a mesh of radius meshRadius, colour by
// radius), so that one draw call renders them all. Serves the crystals and
// the holes.
class CrystalInstancing : public QQuick3DInstancing {
    Q_OBJECT
  public:
    explicit CrystalInstancing(QQuick3DObject* parent = nullptr);

    void setSpheres(const std::vector<DatasetSpheres::Sphere>& spheres, const SceneFrame& frame,
                    const ColourScale& colours, float meshRadius = 1);

    // One InstanceTableEntry per sphere, in order; spheres of radius 0 or
    // less are drawn with the magnitude of their radius.
    static QByteArray BuildTable(const std::vector<DatasetSpheres::Sphere>& spheres,
                                 const SceneFrame& frame, const ColourScale& colours,
                                 float meshRadius = 1);
    static constexpr int kEntrySize = int(sizeof(InstanceTableEntry));

  protected:
    QByteArray getInstanceBuffer(int* instanceCount) override;

  private:
    QByteArray table_;
    int count_ = 0;
};

}  // namespace korvale
