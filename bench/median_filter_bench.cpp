// The constant-time median filter and the unsharp-mask sharpening beside OpenCV (one thread).
#include <benchmark/benchmark.h>

#include "core/SxGaussianBlur.h"
#include "core/SxMedianFilter.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
// The median runs on a one-byte 4000 by 3000 map and the sharpening on a four-byte 6000 by 4000
// picture.
constexpr int maskWidth = 4000, maskHeight = 3000;
constexpr int pictureWidth = 6000, pictureHeight = 4000;

// Shared random bytes, grown on demand. The whole buffer is refilled from seed 7 on each growth,
// so any prefix holds the same bytes whichever benchmark asked first.
const std::vector<uint8_t>& noise (size_t size)
{
    static std::vector<uint8_t> bytes;
    if (bytes.size() < size)
    {
        std::mt19937 generator (7);
        bytes.resize (size);
        for (auto& v : bytes)
            v = (uint8_t) generator();
    }
    return bytes;
}

void zandrelMedian (benchmark::State& state)
{
    const int radius = (int) state.range (0);
    const auto& source = noise ((size_t) maskWidth * maskHeight);
    std::vector<uint8_t> target ((size_t) maskWidth * maskHeight);

#if ZANDREL_HAVE_OPENCV
    // Only a filter that gives OpenCV's answer bit for bit is worth timing.
    medianFilter (source.data(), target.data(), maskWidth, maskHeight, 1, radius);
    cv::setNumThreads (1);
    const cv::Mat in (maskHeight, maskWidth, CV_8UC1, const_cast<uint8_t*> (source.data()));
    cv::Mat expected;
    // OpenCV takes the full window width, 2r + 1: radius 4 is a 9 by 9 window.
    cv::medianBlur (in, expected, 2 * radius + 1);
    // Every output byte is compared. On a mismatch the run reports an error instead of a time.
    if (std::memcmp (expected.data, target.data(), target.size()) != 0)
    {
        state.SkipWithError ("median differs from cv::medianBlur");
        return;
    }
#endif

    for (auto _ : state)
    {
        // The check call above runs before the loop, so the loop times only repeated filtering.
        medianFilter (source.data(), target.data(), maskWidth, maskHeight, 1, radius);
        benchmark::DoNotOptimize (target.data());
    }
}
BENCHMARK (zandrelMedian)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Arg (16)->Arg (32)->Arg (64)->Unit (benchmark::kMillisecond);

void zandrelSharpen (benchmark::State& state)
{
    const auto& source = noise ((size_t) pictureWidth * pictureHeight * 4);
    std::vector<uint8_t> target ((size_t) pictureWidth * pictureHeight * 4);
    // The argument is in hundredths: 65 gives sigma 0.65 and 1200 gives 12.
    const double sigma = (double) state.range (0) / 100.0;
    for (auto _ : state)
    {
        gaussianBlurPixels (target.data(), source.data(), pictureWidth, pictureHeight, sigma, 0.65);
        benchmark::DoNotOptimize (target.data());
    }
}
// 0.65 is the application's sharpening; 12 takes the box path.
BENCHMARK (zandrelSharpen)->Arg (65)->Arg (1200)->Unit (benchmark::kMillisecond);

#if ZANDREL_HAVE_OPENCV
void openCvMedian (benchmark::State& state)
{
    cv::setNumThreads (1);
    const int radius = (int) state.range (0);
    const auto& source = noise ((size_t) maskWidth * maskHeight);
    const cv::Mat in (maskHeight, maskWidth, CV_8UC1, const_cast<uint8_t*> (source.data()));
    cv::Mat out;
    for (auto _ : state)
    {
        cv::medianBlur (in, out, 2 * radius + 1);
        benchmark::DoNotOptimize (out.data);
    }
}
BENCHMARK (openCvMedian)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->Arg (16)->Arg (32)->Arg (64)->Unit (benchmark::kMillisecond);

void openCvSharpen (benchmark::State& state)
{
    cv::setNumThreads (1);
    const auto& source = noise ((size_t) pictureWidth * pictureHeight * 4);
    const cv::Mat in (pictureHeight, pictureWidth, CV_8UC4, const_cast<uint8_t*> (source.data()));
    // Our kernel is built for sigma + 1; OpenCV gets the same standard deviation and width.
    const double sigma = (double) state.range (0) / 100.0 + 1.0;
    // Kernel width from sigma: at 1.65, 2 × 1.65 − 0.5 = 2.8 rounds up to 3, giving 3 × 2 + 1 = 7,
    // a 7 by 7 kernel.
    const int size = ((int) std::ceil (2.0 * sigma - 0.5)) * 2 + 1;
    cv::Mat blurred, out;
    for (auto _ : state)
    {
        // Only the 1200 argument reaches this branch. There OpenCV derives the kernel size itself
        // from sigma 12, without the added 1.
        if (state.range (0) >= 1000)
            cv::GaussianBlur (in, blurred, cv::Size(), state.range (0) / 100.0, 0.0, cv::BORDER_REPLICATE);
        else
            cv::GaussianBlur (in, blurred, cv::Size (size, size), sigma, sigma, cv::BORDER_REPLICATE);
        // Unsharp mask, input plus 0.65 times its difference from the blur: an input of 100 over a
        // blurred 80 gives 113.
        cv::addWeighted (in, 1.65, blurred, -0.65, 0.0, out);
        benchmark::DoNotOptimize (out.data);
    }
}
BENCHMARK (openCvSharpen)->Arg (65)->Arg (1200)->Unit (benchmark::kMillisecond);
#endif
} // namespace

BENCHMARK_MAIN();
