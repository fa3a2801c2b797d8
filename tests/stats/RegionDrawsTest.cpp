// A hull's random points drawn a batch at a time must be the points, and
// leave the generator where, the one-by-one draws would.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ParallelFor.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/PrimitiveFitting.h"
#include "io/HullExport.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/RegionDraws.h"
#include "support/RecordingHost.h"

namespace korvale {
namespace {

// The hull example's convex hull with its quick-reject cube.
struct Hull {
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    std::unique_ptr<Calculator> calc;
    std::unique_ptr<BoundingBox> region;
    Hull() {
        prefs.sampleShape = 0;
        calc = std::make_unique<Calculator>(&host, &prefs);
        calc->ReseedGenerators();
        stringFile file(false, std::string(KORVALE_EXAMPLES_DIR) + "/basalt_hull.Int");
        region = std::make_unique<BoundingBox>(ReadRegion(calc->context, file));
        FindSampleRegion(calc->context, *region, ExportBoxData, false);
        FindBestPrimitive(calc->context, PrimitiveOptionsFrom(calc->context.prefs), *region);
    }
};

bool SameBits(const Point3DFloat& a, const Point3DFloat& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(RegionDraws, ABatchIsTheOneByOneDraws) {
    Hull hull;
    WorkerPool pool(3);
    for (const std::size_t wanted :
         {std::size_t{1}, std::size_t{7}, std::size_t{5000}, std::size_t{40000}}) {
        for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
            RegionDraws oneByOne(*hull.region, nullptr, true, nullptr, true);
            RegionDraws batched(*hull.region, nullptr, true, p, true);
            ASSERT_TRUE(batched.Batched());
            Rand48 rng(1234);
            const Rand48 from = rng;
            std::vector<Point3DFloat> points;
            std::vector<std::uint64_t> drawsAfter;
            ASSERT_EQ(batched.Accepted(from, wanted, points, drawsAfter), wanted);
            ASSERT_EQ(points.size(), wanted);
            for (std::size_t k = 0; k < wanted; ++k) {
                const Point3DFloat expected = oneByOne.Next(rng);
                Rand48 at = from;
                at.Skip(drawsAfter[k]);
                ASSERT_TRUE(SameBits(points[k], expected)) << wanted << " " << k;
                ASSERT_EQ(at.State(), rng.State()) << wanted << " " << k;
            }
            // One by one again from there: the stream the batch took over
            // starts afresh.
            Rand48 again = rng;
            EXPECT_TRUE(SameBits(batched.Next(again), oneByOne.Next(rng)));
            EXPECT_EQ(again.State(), rng.State());
        }
    }
}

TEST(RegionDraws, BatchesOnlyAHullsPointsWithoutHoles) {
    Hull hull;
    HoleSet holes(1);
    EXPECT_FALSE(RegionDraws(*hull.region, &holes, true, nullptr, true).Batched());
    EXPECT_TRUE(RegionDraws(*hull.region, &holes, false, nullptr, true).Batched());
    EXPECT_FALSE(RegionDraws(*hull.region, nullptr, true, nullptr, false).Batched());
    BoundingBox prism;
    prism.become<RectPrism>();
    prism.as<RectPrism>().dimensions = Point3DFloat{1, 2, 3};
    EXPECT_FALSE(RegionDraws(prism, nullptr, true, nullptr, true).Batched());
}

// A cube's or a box's points drawn by the fast path are the region's own,
// to the last bit, with the generator left where the region leaves it.
TEST(RegionDraws, ABoxsPointsAreTheRegionsOwn) {
    const ShapeData shapes[] = {Cube{2.7}, RectPrism{{2.3, 4.1, 0.7}}};
    for (const ShapeData& shape : shapes)
        for (const bool notHole : {false, true}) {
            BoundingBox box;
            box.SetShape(shape);
            box.center = Point3DFloat(0.3, -1.1, 2.9);
            box.SetOffset({0.01, 10, -3});
            RegionDraws fast(box, nullptr, notHole, nullptr, true);
            RegionDraws plain(box, nullptr, notHole, nullptr, false);
            Rand48 a(5), b(5);
            for (int k = 0; k < 1000; ++k) {
                ASSERT_TRUE(SameBits(fast.Next(a), plain.Next(b))) << notHole << " " << k;
                ASSERT_EQ(a.State(), b.State());
            }
        }
}

// A peek is the point that Next then draws, and leaves the generator alone;
// only a box's points are peeked at.
TEST(RegionDraws, APeekIsTheNextPointAndDrawsNothing) {
    BoundingBox prism;
    prism.become<RectPrism>();
    prism.as<RectPrism>().dimensions = Point3DFloat{1, 2, 3};
    RegionDraws draws(prism, nullptr, false, nullptr, true);
    Rand48 rng(99);
    for (int k = 0; k < 100; ++k) {
        const Rand48 before = rng;
        Point3DFloat peeked;
        ASSERT_TRUE(draws.Peek(rng, peeked));
        ASSERT_EQ(rng.State(), before.State());
        ASSERT_TRUE(SameBits(peeked, draws.Next(rng))) << k;
    }
    Hull hull;
    Point3DFloat p;
    EXPECT_FALSE(RegionDraws(*hull.region, nullptr, false, nullptr, true).Peek(rng, p));
    HoleSet holes(1);
    EXPECT_FALSE(RegionDraws(prism, &holes, true, nullptr, true).Peek(rng, p));
}

}  // namespace
}  // namespace korvale
