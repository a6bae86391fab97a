// Our area-average shrink and bilinear enlargement beside OpenCV's resize on the same pixels,
// one thread each: a 6000 x 4000 photo to the 1200-pixel working size, and the working size back.
#include "core/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
constexpr int fullWidth = 6000, fullHeight = 4000, workWidth = 1200, workHeight = 800;

// Returns a random-byte image for each size, filled on first request and kept in a static map, so
// both sides time identical pixels and the fill stays outside timing.
const SxImageRgbaBytes& noiseImage (int w, int h)
{
    static std::map<std::pair<int, int>, std::unique_ptr<SxImageRgbaBytes>> cache;
    auto& slot = cache[{ w, h }];
    if (slot == nullptr)
    {
        slot = std::make_unique<SxImageRgbaBytes> (w, h);
        juce::Random random (42);
        // getNumBytes covers every byte of every pixel, alpha included.
        for (size_t i = 0; i < slot->getNumBytes(); ++i)
            slot->pixels[i] = (juce::uint8) random.nextInt (256);
    }
    return *slot;
}

void oursAreaShrink (benchmark::State& state)
{
    const auto& src = noiseImage (fullWidth, fullHeight);
    // The target is allocated once, so the loop times only the scaling into it.
    SxImageRgbaBytes dst (workWidth, workHeight);
    for (auto _ : state)
    {
        // Corners are inclusive last-pixel coordinates: 0..5999 by 0..3999 onto 0..1199 by 0..799,
        // five source pixels per target pixel on each axis.
        dst.drawScaledFrom (src, 0, 0, fullWidth - 1, fullHeight - 1, 0, 0, workWidth - 1, workHeight - 1, 3);
        benchmark::DoNotOptimize (dst.pixels);
    }
}
BENCHMARK (oursAreaShrink)->Unit (benchmark::kMillisecond);

void oursBilinearEnlarge (benchmark::State& state)
{
    const auto& src = noiseImage (workWidth, workHeight);
    SxImageRgbaBytes dst (fullWidth, fullHeight);
    for (auto _ : state)
    {
        // The reverse mapping: each source pixel covers five target pixels on each axis.
        dst.drawScaledFrom (src, 0, 0, workWidth - 1, workHeight - 1, 0, 0, fullWidth - 1, fullHeight - 1, 1);
        benchmark::DoNotOptimize (dst.pixels);
    }
}
BENCHMARK (oursBilinearEnlarge)->Unit (benchmark::kMillisecond);

#if ZANDREL_HAVE_OPENCV
void openCvAreaShrink (benchmark::State& state)
{
    cv::setNumThreads (1);
    const auto& src = noiseImage (fullWidth, fullHeight);
    // This Mat header points at our pixel buffer without copying, so OpenCV reads exactly the
    // bytes ours reads.
    const cv::Mat source (fullHeight, fullWidth, CV_8UC4, src.pixels);
    // Preallocated at the final size, so resize writes into it without reallocating.
    cv::Mat target (workHeight, workWidth, CV_8UC4);
    for (auto _ : state)
    {
        cv::resize (source, target, cv::Size (workWidth, workHeight), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize (target.data);
    }
}
BENCHMARK (openCvAreaShrink)->Unit (benchmark::kMillisecond);

void openCvBilinearEnlarge (benchmark::State& state)
{
    cv::setNumThreads (1);
    const auto& src = noiseImage (workWidth, workHeight);
    const cv::Mat source (workHeight, workWidth, CV_8UC4, src.pixels);
    cv::Mat target (fullHeight, fullWidth, CV_8UC4);
    for (auto _ : state)
    {
        // Linear interpolation, the counterpart to our enlargement.
        cv::resize (source, target, cv::Size (fullWidth, fullHeight), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize (target.data);
    }
}
BENCHMARK (openCvBilinearEnlarge)->Unit (benchmark::kMillisecond);
#endif
} // namespace

BENCHMARK_MAIN();
