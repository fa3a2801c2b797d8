/*
 * Picks out the spheres near or large enough to look wide on the screen, returning their indices.
 */
#include "shell/results/LargeOnScreen.h"

namespace korvale {

std::vector<int> LargeOnScreen(const std::vector<QVector4D>& spheres, const QVector3D& eye,
                               float pixelsPerUnit, float pixels) {
    std::vector<int> out;
    // 2 r ppu / d > pixels / 2, squared and without the division.
    const float k = 4.0f * pixelsPerUnit / pixels;
    for (size_t i = 0; i < spheres.size(); ++i) {
        const QVector4D& s = spheres[i];
        const float dx = s.x() - eye.x(), dy = s.y() - eye.y(), dz = s.z() - eye.z();
        // With 1000 pixels per unit and a limit of 100, k is 40, so radius 0.5 is listed when
        // closer than 20.
        const float reach = k * s.w();
        if (dx * dx + dy * dy + dz * dz < reach * reach) out.push_back(int(i));
    }
    return out;
}

}  // namespace korvale
