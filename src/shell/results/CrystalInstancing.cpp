/*
 * Packs spheres into the table Qt Quick 3D reads for instanced drawing. Setting the spheres
 * rebuilds the whole table and marks it dirty, and the renderer then fetches the stored bytes and
 * count.
 */
#include "shell/results/CrystalInstancing.h"

#include <cmath>

namespace korvale {

CrystalInstancing::CrystalInstancing(QQuick3DObject* parent) : QQuick3DInstancing(parent) {}

QByteArray CrystalInstancing::BuildTable(const std::vector<DatasetSpheres::Sphere>& spheres,
                                         const SceneFrame& frame, const ColourScale& colours,
                                         float meshRadius) {
    QByteArray table;
    table.resize(qsizetype(spheres.size()) * kEntrySize);
    auto* out = reinterpret_cast<InstanceTableEntry*>(table.data());
    for (const auto& s : spheres) {
        // The mesh is scaled, not sized: a scene radius of 3 with a mesh of radius 50 gives 0.06.
        // meshRadius must not be zero.
        const float r = frame.length(std::fabs(s.r)) / meshRadius;
        *out++ = calculateTableEntry(frame.map(s.centre), QVector3D(r, r, r), QVector3D(),
                                     colours.colourAt(std::fabs(s.r)));
    }
    return table;
}

void CrystalInstancing::setSpheres(const std::vector<DatasetSpheres::Sphere>& spheres,
                                   const SceneFrame& frame, const ColourScale& colours,
                                   float meshRadius) {
    // The table and the count change together, since the count tells the renderer how many entries
    // to read.
    table_ = BuildTable(spheres, frame, colours, meshRadius);
    count_ = int(spheres.size());
    // Tells Qt Quick 3D that the instance data has changed and must be fetched again.
    markDirty();
}

QByteArray CrystalInstancing::getInstanceBuffer(int* instanceCount) {
    if (instanceCount) *instanceCount = count_;
    return table_;
}

}  // namespace korvale
