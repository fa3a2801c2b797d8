/*
 * Writes spheres into one vertex buffer of points and describes its layout to Qt Quick 3D. The
 * order of the floats in the builder and the attribute offsets in the setter are two halves of one
 * format and must change together.
 */
#include "shell/results/CrystalSprites.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace korvale {

namespace {

// sRGB to linear as Qt Quick 3D converts the instance table's colours (a
// cubic fit of the sRGB curve), so that sprites and squares match.
float Linear(float c) { return c * (c * (c * 0.305306011f + 0.682171111f) + 0.012522878f); }

}  // namespace

CrystalSprites::CrystalSprites(QQuick3DObject* parent) : QQuick3DGeometry(parent) {}

QByteArray CrystalSprites::BuildVertices(const std::vector<DatasetSpheres::Sphere>& spheres,
                                         const SceneFrame& frame, const ColourScale& colours) {
    QByteArray vertices;
    // Sized once up front, because the loop writes through a raw pointer and must produce exactly
    // kFloatsPerVertex floats per sphere.
    vertices.resize(qsizetype(spheres.size()) * kFloatsPerVertex * qsizetype(sizeof(float)));
    auto* v = reinterpret_cast<float*>(vertices.data());
    for (const auto& s : spheres) {
        const QVector3D p = frame.map(s.centre);
        const QColor c = colours.colourAt(std::fabs(s.r));
        *v++ = p.x();
        *v++ = p.y();
        *v++ = p.z();
        *v++ = frame.length(std::fabs(s.r));
        *v++ = 0;
        *v++ = Linear(c.redF());
        *v++ = Linear(c.greenF());
        *v++ = Linear(c.blueF());
        *v++ = c.alphaF();
    }
    return vertices;
}

void CrystalSprites::setSpheres(const std::vector<DatasetSpheres::Sphere>& spheres,
                                const SceneFrame& frame, const ColourScale& colours) {
    // Bounds of the whole spheres, not just their centres, as a sprite reaches one radius beyond
    // its point. The first sphere replaces the zero start values, so the origin is not drawn into
    // the box; with no spheres the box stays at the origin.
    QVector3D lo(0, 0, 0), hi(0, 0, 0);
    for (size_t i = 0; i < spheres.size(); ++i) {
        const QVector3D p = frame.map(spheres[i].centre);
        const float r = frame.length(std::fabs(spheres[i].r));
        const QVector3D a = p - QVector3D(r, r, r), b = p + QVector3D(r, r, r);
        lo =
            i ? QVector3D(std::min(lo.x(), a.x()), std::min(lo.y(), a.y()), std::min(lo.z(), a.z()))
              : a;
        hi =
            i ? QVector3D(std::max(hi.x(), b.x()), std::max(hi.y(), b.y()), std::max(hi.z(), b.z()))
              : b;
    }
    // Drops the attributes of the previous call, which would otherwise pile up with the ones added
    // below.
    clear();
    setVertexData(BuildVertices(spheres, frame, colours));
    setStride(kFloatsPerVertex * sizeof(float));
    setPrimitiveType(PrimitiveType::Points);
    // Position takes 3 floats, the texture coordinate 2 and the colour 4, so they start at bytes
    // 0, 12 and 20 of a 36-byte vertex.
    addAttribute(Attribute::PositionSemantic, 0, Attribute::F32Type);
    addAttribute(Attribute::TexCoord0Semantic, 3 * sizeof(float), Attribute::F32Type);
    addAttribute(Attribute::ColorSemantic, 5 * sizeof(float), Attribute::F32Type);
    setBounds(lo, hi);
    update();
}

}  // namespace korvale
