/*
 * Builds the vertex buffers for the 3-D view: line meshes refilled for each scene, and one fixed
 * square. Line ends go through the SceneFrame first, so positions and bounds are both in view
 * coordinates.
 */
#include "shell/results/SceneGeometry.h"

#include <QVector3D>
#include <algorithm>

namespace korvale {

LineGeometry::LineGeometry(QQuick3DObject* parent) : QQuick3DGeometry(parent) {}

void LineGeometry::setSegments(const std::vector<OutlineSegment>& segments,
                               const SceneFrame& frame) {
    QByteArray vertices;
    // Two ends of three floats each, 24 bytes a segment; the loop below must write exactly that
    // many.
    vertices.resize(qsizetype(segments.size()) * 2 * 3 * qsizetype(sizeof(float)));
    auto* v = reinterpret_cast<float*>(vertices.data());
    QVector3D lo(0, 0, 0), hi(0, 0, 0);
    bool first = true;
    for (const auto& s : segments) {
        for (const Point3DFloat& p : {s.a, s.b}) {
            const QVector3D q = frame.map(p);
            *v++ = q.x();
            *v++ = q.y();
            *v++ = q.z();
            // The bounds start from the first point, as starting from the origin would stretch
            // them to include it. Without segments they stay at zero.
            if (first) {
                lo = hi = q;
                first = false;
            }
            lo = QVector3D(std::min(lo.x(), q.x()), std::min(lo.y(), q.y()),
                           std::min(lo.z(), q.z()));
            hi = QVector3D(std::max(hi.x(), q.x()), std::max(hi.y(), q.y()),
                           std::max(hi.z(), q.z()));
        }
    }
    // Removes the attributes of an earlier call, which would otherwise pile up beside the new one.
    clear();
    setVertexData(vertices);
    setStride(3 * sizeof(float));
    setPrimitiveType(PrimitiveType::Lines);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    setBounds(lo, hi);
    segments_ = int(segments.size());
    update();
}

BillboardQuad::BillboardQuad(QQuick3DObject* parent) : QQuick3DGeometry(parent) {
    static const float kCorners[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    // Two triangles sharing the diagonal from corner 0 to corner 2, both counter-clockwise seen
    // from +z.
    static const quint16 kTriangles[] = {0, 1, 2, 0, 2, 3};
    setVertexData(QByteArray(reinterpret_cast<const char*>(kCorners), sizeof(kCorners)));
    setIndexData(QByteArray(reinterpret_cast<const char*>(kTriangles), sizeof(kTriangles)));
    setStride(3 * sizeof(float));
    setPrimitiveType(PrimitiveType::Triangles);
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::IndexSemantic, 0, Attribute::U16Type);
    // The sphere reaches one radius in every direction from the centre.
    setBounds(QVector3D(-1, -1, -1), QVector3D(1, 1, 1));
}

}  // namespace korvale
