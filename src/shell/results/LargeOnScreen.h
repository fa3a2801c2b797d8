#pragma once
#include <QVector3D>
#include <QVector4D>
#include <vector>

namespace korvale {

// Which crystals may be wider on the screen than a point sprite may be, for
// a camera at `eye`: those whose diameter, seen at their distance from the
// eye, exceeds `pixels` / 2. `pixelsPerUnit` is the projection's pixels per
// scene unit at distance 1 (half the view's height over the tangent of half
// the field of view). The distance is at least the depth the shaders divide
// by, up to a factor of 2 within 60 degrees of the view's axis, hence the
// half: every crystal the shaders take from the sprites is in the list.
// `spheres` holds x, y, z and the radius in scene units.
std::vector<int> LargeOnScreen(const std::vector<QVector4D>& spheres, const QVector3D& eye,
                               float pixelsPerUnit, float pixels);

}  // namespace korvale
