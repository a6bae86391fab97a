// The overlap box of two placement outlines (through Clipper) beside OpenCV's convex-convex
// intersection on the same quadrilaterals: 256 pairs of turned tiles, about half of them crossing,
// as the weave effect tests its strips against each other.
#include "core/SxPlacement.h"

#include <benchmark/benchmark.h>

#include <vector>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
const std::vector<std::pair<SxPlacement, SxPlacement>>& pairs()
{
    // Built once, on first use, from seed 7, so every run tests the same 256 pairs.
    static std::vector<std::pair<SxPlacement, SxPlacement>> all = []
    {
        std::vector<std::pair<SxPlacement, SxPlacement>> made;
        juce::Random random (7);
        auto tile = [&random] (float cx, float cy)
        {
            SxPlacement p;
            p.center = { cx, cy };
            // Long narrow tiles, 100 to 500 by 30 to 130.
            p.scale = { 100.0f + random.nextFloat() * 400.0f, 30.0f + random.nextFloat() * 100.0f };
            // Any turn from 0 to 6.28 radians, close to a full circle.
            p.orientation = random.nextDouble() * 6.28;
            // Corners are recomputed after centre, scale and orientation are set, because the
            // overlap and the OpenCV outline both read them.
            p.updateCorners();
            return p;
        };
        for (int i = 0; i < 256; ++i)
        {
            const float x = random.nextFloat() * 1200.0f, y = random.nextFloat() * 800.0f;
            // The second tile's centre lies within 200 of the first on each axis, so many pairs
            // cross.
            made.emplace_back (tile (x, y), tile (x + random.nextFloat() * 400.0f - 200.0f, y + random.nextFloat() * 400.0f - 200.0f));
        }
        return made;
    }();
    return all;
}

void oursOverlapBounds (benchmark::State& state)
{
    for (auto _ : state)
        for (auto& [a, b] : pairs())
            benchmark::DoNotOptimize (a.getOverlapBounds (b));
    // 256 pairs per iteration, so the item rate is overlap tests per second.
    state.SetItemsProcessed (state.iterations() * (int64_t) pairs().size());
}
BENCHMARK (oursOverlapBounds)->Unit (benchmark::kMicrosecond);

#if ZANDREL_HAVE_OPENCV
void openCvIntersectConvexConvex (benchmark::State& state)
{
    auto outline = [] (const SxTransform& t)
    {
        // The convex intersection needs the points in order around each polygon, hence corners 0,
        // 1, 3, 2.
        return std::vector<cv::Point2f> { { t.corners[0].x, t.corners[0].y }, { t.corners[1].x, t.corners[1].y },
                                          { t.corners[3].x, t.corners[3].y }, { t.corners[2].x, t.corners[2].y } };
    };
    // The outlines are converted before timing, so the loop measures only intersection and bounds.
    std::vector<std::pair<std::vector<cv::Point2f>, std::vector<cv::Point2f>>> quads;
    for (auto& [a, b] : pairs())
        quads.emplace_back (outline (a), outline (b));

    std::vector<cv::Point2f> result;
    for (auto _ : state)
        for (auto& [a, b] : quads)
        {
            // With nesting handled, a tile wholly inside the other yields the inner outline
            // instead of nothing.
            cv::intersectConvexConvex (a, b, result, true);
            // When there is no overlap, the bounds of the first outline are taken instead, so each
            // pair still computes a rectangle.
            benchmark::DoNotOptimize (cv::boundingRect (result.empty() ? a : result));
        }
    state.SetItemsProcessed (state.iterations() * (int64_t) quads.size());
}
BENCHMARK (openCvIntersectConvexConvex)->Unit (benchmark::kMicrosecond);
#endif
} // namespace

BENCHMARK_MAIN();
