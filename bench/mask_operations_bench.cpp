// Mask box blur and outline dome dilation at 6000 x 4000 beside OpenCV's box filter and exact
// Euclidean distance transform (one thread each).
#include <benchmark/benchmark.h>

#include "core/SxImageAlphaByte.h"
#include "gpu/SxMaskOperations.h"

#include <cmath>
#include <random>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int width = 6000, height = 4000;

// Built once, on first call, from seed 3. Each generator value is cut to its low byte.
const SxImageAlphaByte& noiseMap()
{
    static const SxImageAlphaByte map = [] {
        SxImageAlphaByte m (width, height);
        std::mt19937 generator (3);
        for (size_t i = 0; i < m.getNumBytes(); ++i)
            m.getData()[i] = (juce::uint8) generator();
        return m;
    }();
    return map;
}

// Torn-paper-like pieces: large discs with ragged rims, about a third of the picture covered.
const SxImageAlphaByte& shapeMask()
{
    // Built once, on first call, from seed 5, so every run gets the same shapes.
    static const SxImageAlphaByte map = [] {
        SxImageAlphaByte m (width, height);
        std::mt19937 generator (5);
        // 24 discs with centres anywhere in the picture, radius 200 to 699 and rim phase 0 to
        // 9.99.
        for (int i = 0; i < 24; ++i)
        {
            const float cx = (float) (generator() % width), cy = (float) (generator() % height);
            const float radius = 200.0f + (float) (generator() % 500);
            const float phase = (float) (generator() % 1000) * 0.01f;
            // The box reaches 1.2 radii, which covers the widest rim of 1 + 0.08 + 0.03 = 1.11
            // radii. It is clamped to the picture.
            const int y0 = std::max (0, (int) (cy - radius * 1.2f)), y1 = std::min (height - 1, (int) (cy + radius * 1.2f));
            const int x0 = std::max (0, (int) (cx - radius * 1.2f)), x1 = std::min (width - 1, (int) (cx + radius * 1.2f));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    const float dx = (float) x - cx, dy = (float) y - cy;
                    const float a = std::atan2 (dy, dx);
                    // Seventeen lobes of 8 percent and ninety-one finer ones of 3 percent make the
                    // rim ragged.
                    const float rim = radius * (1.0f + 0.08f * std::sin (a * 17.0f + phase) + 0.03f * std::sin (a * 91.0f));
                    // Squared distances are compared, so no square root is taken per pixel.
                    if (dx * dx + dy * dy < rim * rim)
                        m.setValue (x, y, 255);
                }
        }
        return m;
    }();
    return map;
}

void zandrelBoxBlur (benchmark::State& state)
{
    const auto& source = noiseMap();
    SxImageAlphaByte target (width, height);
    for (auto _ : state)
    {
        // The blur radius is passed as a float taken from the argument: 2, 10 or 40.
        boxBlurAlphaMap (&source, &target, (float) state.range (0));
        benchmark::DoNotOptimize (target.getData());
    }
}
BENCHMARK (zandrelBoxBlur)->Arg (2)->Arg (10)->Arg (40)->Unit (benchmark::kMillisecond);

void zandrelDomeDilation (benchmark::State& state)
{
    const auto& source = shapeMask();
    SxImageAlphaByte target (width, height);
    for (auto _ : state)
    {
        domeDilateAlphaMap (&source, &target, (int) state.range (0), true, nullptr);
        benchmark::DoNotOptimize (target.getData());
    }
}
BENCHMARK (zandrelDomeDilation)->Arg (8)->Arg (30)->Arg (90)->Unit (benchmark::kMillisecond);

#if ZANDREL_HAVE_OPENCV
void opencvBoxBlur (benchmark::State& state)
{
    cv::setNumThreads (1);
    const auto& source = noiseMap();
    const cv::Mat in (height, width, CV_8UC1, source.getData());
    cv::Mat out (height, width, CV_8UC1);
    // A full window width of 2r + 1 gives the same reach on each side: radius 10 gives an 11 by 11
    // box.
    const int k = 2 * (int) state.range (0) + 1;
    for (auto _ : state)
    {
        cv::blur (in, out, cv::Size (k, k));
        benchmark::DoNotOptimize (out.data);
    }
}
BENCHMARK (opencvBoxBlur)->Arg (2)->Arg (10)->Arg (40)->Unit (benchmark::kMillisecond);

// The exact Euclidean distance of every pixel to the shape, the nearest well-known relative of
// the dilation; the radius does not change its cost.
void opencvDistanceTransform (benchmark::State& state)
{
    cv::setNumThreads (1);
    const auto& source = shapeMask();
    const cv::Mat in (height, width, CV_8UC1, source.getData());
    cv::Mat outside;
    // distanceTransform measures each pixel's distance to the nearest zero pixel. Inverting makes
    // the shape zero, so every outside pixel gets its distance to the shape.
    cv::bitwise_not (in, outside);
    cv::Mat distances;
    for (auto _ : state)
    {
        // Precise mask with float output. The argument does not enter the call and only lines the
        // rows up with the dilation's radii.
        cv::distanceTransform (outside, distances, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
        benchmark::DoNotOptimize (distances.data);
    }
}
BENCHMARK (opencvDistanceTransform)->Arg (8)->Arg (30)->Arg (90)->Unit (benchmark::kMillisecond);
#endif
} // namespace

BENCHMARK_MAIN();
