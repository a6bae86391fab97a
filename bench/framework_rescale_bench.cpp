// The framework's own image rescale, the baseline that our scaling code has to beat, beside OpenCV.
#include <benchmark/benchmark.h>
#include <juce_graphics/juce_graphics.h>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
// Fills every byte of each row from a fixed seed, four bytes per pixel with alpha included, so
// every run scales the same pixels.
juce::Image makeNoiseImage (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    juce::Random random (42);
    for (int y = 0; y < height; ++y)
    {
        auto* row = data.getLinePointer (y);
        for (int x = 0; x < width * 4; ++x)
            row[x] = (juce::uint8) random.nextInt (256);
    }
    return image;
}

void frameworkShrink (benchmark::State& state)
{
    // Built once outside the timed loop. Going from 3000 by 2000 to 1200 by 800 is a shrink by 2.5
    // on both axes.
    const auto source = makeNoiseImage (3000, 2000);
    for (auto _ : state)
        benchmark::DoNotOptimize (source.rescaled (1200, 800, juce::Graphics::highResamplingQuality));
}
BENCHMARK (frameworkShrink)->Unit (benchmark::kMillisecond);

#if ZANDREL_HAVE_OPENCV
void openCvShrink (benchmark::State& state)
{
    // One thread and area interpolation, for the same 2.5 shrink of random four-channel bytes the
    // framework call gets.
    cv::setNumThreads (1);
    cv::Mat source (2000, 3000, CV_8UC4);
    cv::randu (source, 0, 256);
    cv::Mat target;
    for (auto _ : state)
    {
        cv::resize (source, target, cv::Size (1200, 800), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize (target.data);
    }
}
BENCHMARK (openCvShrink)->Unit (benchmark::kMillisecond);
#endif
} // namespace

BENCHMARK_MAIN();
