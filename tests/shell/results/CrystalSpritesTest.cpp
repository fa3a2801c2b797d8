// The far crystals' point sprites and the choice of the crystals drawn as
// squares, checked without a graphics context: a sprite carries the same
// place, radius and colour as the crystal's instance-table entry, and every
// crystal the shaders take from the sprites is among the squares' crystals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "shell/results/ColourScale.h"
#include "shell/results/CrystalInstancing.h"
#include "shell/results/CrystalSprites.h"
#include "shell/results/LargeOnScreen.h"

namespace korvale {
namespace {

TEST(CrystalSprites, OneVertexPerCrystalMatchingItsInstanceEntry) {
    const std::vector<DatasetSpheres::Sphere> spheres = {
        {{0, 0, 0}, 0.5}, {{10, 0, 0}, 1.0}, {{10, 10, 10}, -2.0}};
    const SceneFrame frame = SceneFrame::Around({0, 0, 0}, {10, 10, 10});
    const ColourScale colours(0.5, 2.0);
    const QByteArray vertices = CrystalSprites::BuildVertices(spheres, frame, colours);
    const QByteArray table = CrystalInstancing::BuildTable(spheres, frame, colours);
    ASSERT_EQ(vertices.size(), qsizetype(3 * CrystalSprites::kFloatsPerVertex * sizeof(float)));
    const float* v = reinterpret_cast<const float*>(vertices.constData());
    const float* e = reinterpret_cast<const float*>(table.constData());
    const int stride = CrystalInstancing::kEntrySize / int(sizeof(float));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float* sprite = v + i * CrystalSprites::kFloatsPerVertex;
        const float* entry = e + i * stride;
        EXPECT_FLOAT_EQ(sprite[0], entry[3]);  // the translation column
        EXPECT_FLOAT_EQ(sprite[1], entry[7]);
        EXPECT_FLOAT_EQ(sprite[2], entry[11]);
        EXPECT_FLOAT_EQ(sprite[3], entry[0]);  // radius = the entry's uniform scale
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(sprite[5 + c], entry[12 + c], 1e-6) << c;
    }
}

TEST(LargeOnScreen, ListsWhatMayOutgrowASprite) {
    // Eye at the origin looking down -z, 500 pixels per unit at distance 1,
    // sprites up to 64 pixels: a crystal is listed when its diameter at its
    // distance exceeds 32 pixels.
    struct Case {
        QVector4D sphere;
        bool listed;
    } cases[] = {
        {{0, 0, -30, 1}, true},        // 33.3 px at its distance
        {{0, 0, -32, 1}, false},       // 31.25 px
        {{0, 0, 30, 1}, true},         // behind the eye: by distance alike
        {{0, 0, -10, 0.5}, true},      // 50 px
        {{0, 0, -20, 0.5}, false},     // 25 px
        {{20, 0, -20, 1.5}, true},     // off the axis: 75 px at its depth of 20
        {{0, 0, -0.1f, 0.01f}, true},  // almost at the eye
    };
    std::vector<QVector4D> spheres;
    for (const Case& c : cases) spheres.push_back(c.sphere);
    const std::vector<int> listed = LargeOnScreen(spheres, QVector3D(0, 0, 0), 500, 64);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), i) != listed.end(), cases[i].listed);
    }
    // What the shaders draw as a square (2 r ppu / depth > 64) within the
    // view's field is listed, from any eye.
    const QVector3D eye(3, -2, 40);
    for (float x = -20; x <= 20; x += 4)
        for (float depth = 1; depth < 200; depth *= 1.3f)
            for (float r : {0.1f, 0.5f, 1.0f, 3.0f}) {
                if (2 * r * 500 / depth <= 64 || std::fabs(x) > depth) continue;
                const std::vector<QVector4D> one = {QVector4D(eye + QVector3D(x, 0, -depth), r)};
                EXPECT_EQ(LargeOnScreen(one, eye, 500, 64).size(), 1u) << x << " " << depth;
            }
}

}  // namespace
}  // namespace korvale
