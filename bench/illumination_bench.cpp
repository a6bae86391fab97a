// CPU relief lighting with one directional light, on 1, 2 and 4 threads, beside an OpenCV
// pipeline doing the same arithmetic (Sobel normals, dot product with the light, pow highlight).
#include <benchmark/benchmark.h>

#include "core/SxFloatMap.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxMaterial.h"
#include "gpu/SxShading.h"

#include <cmath>
#include <memory>
#include <vector>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
// Height field shared by both sides: a broad swell of amplitude 3 plus a fine ripple of amplitude
// 0.5, so normals vary at two scales.
float reliefValue (int x, int y)
{
    return 3.0f * std::sin ((float) x * 0.05f) * std::cos ((float) y * 0.037f) + 0.5f * std::sin ((float) (x + y) * 0.3f);
}

struct Relief
{
    Relief (int w, int h) : picture (w, h), relief (w, h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // The low byte is 0xff, the second byte is x times 7, the third is y times 3 and
                // the top is 0xff. At x = 40, y = 100 this gives 0xff2c18ff, since 280 & 255 =
                // 0x18 and 300 & 255 = 0x2c.
                picture.setPixel (0xff000000u | (juce::uint32) ((x * 7) & 255) << 8 | (juce::uint32) ((y * 3) & 255) << 16 | 0xffu,
                                  x, y);
                relief.values[(size_t) y * (size_t) w + (size_t) x] = reliefValue (x, y);
            }
    }

    SxImageRgbaBytes picture;
    SxFloatMap relief;
};

void reportMegapixels (benchmark::State& state, int w, int h)
{
    state.counters["MP/s"] = benchmark::Counter ((double) w * h * 1e-6 * (double) state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

void illuminateRelief (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    Relief scene (w, h);
    SxShading shading; // one directional light, the default
    SxMaterial material;
    // The material is prepared from the relief before the lights, because the lights take the
    // material as input.
    material.prepare (&scene.relief, true);
    shading.prepareLights (&scene.picture, &material, true);
    // The processor count is static and shared, so it is set back to 0 after timing and later
    // benchmarks do not inherit it.
    SxShading::setProcessorCount ((int) state.range (2));
    // One untimed pass first, so first-touch allocation falls outside the measurement.
    shading.illuminate (&scene.picture, &scene.picture, nullptr, &scene.relief, &material, 1.0f, nullptr);

    for (auto _ : state)
    {
        // Source and destination are the same picture, so each pass relights the previous pass's
        // result.
        shading.illuminate (&scene.picture, &scene.picture, nullptr, &scene.relief, &material, 1.0f, nullptr);
        benchmark::ClobberMemory();
    }
    SxShading::setProcessorCount (0);
    reportMegapixels (state, w, h);
}
// Wall-clock time, because CPU time would add up the work of all threads and hide any gain from
// more of them.
BENCHMARK (illuminateRelief)
    ->ArgNames ({ "w", "h", "threads" })
    ->Args ({ 1200, 800, 1 })
    ->Args ({ 1200, 800, 2 })
    ->Args ({ 1200, 800, 4 })
    ->Args ({ 6000, 4000, 1 })
    ->Args ({ 6000, 4000, 2 })
    ->Args ({ 6000, 4000, 4 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

#if ZANDREL_HAVE_OPENCV
void openCvRelief (benchmark::State& state)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    cv::setNumThreads ((int) state.range (2));
    cv::Mat relief (h, w, CV_32F), colour (h, w, CV_8UC4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            relief.at<float> (y, x) = reliefValue (x, y);
            colour.at<cv::Vec4b> (y, x) = cv::Vec4b (255, (uchar) ((x * 7) & 255), (uchar) ((y * 3) & 255), 0);
        }

    // The flat-normal height shrinks as the picture grows: 0.1 at a 1024-pixel longest side, about
    // 0.085 at 1200 and about 0.017 at 6000.
    const float nz = 0.1f / ((float) std::max (w, h) / 1024.0f);
    // The light direction has unit length: 0.25 + 0.25 + 0.5 = 1.
    const float lx = -0.5f, ly = -0.5f, lz = 0.7071f;
    // Every intermediate is allocated once, so the loop measures arithmetic, not page faults.
    cv::Mat gx (h, w, CV_32F), gy (h, w, CV_32F), squares (h, w, CV_32F), length (h, w, CV_32F), dot (h, w, CV_32F),
        highlight (h, w, CV_32F), lit (h, w, CV_32F), colourF (h, w, CV_32FC4), out (h, w, CV_8UC4);
    std::vector<cv::Mat> channels (4);
    for (auto& c : channels)
        c.create (h, w, CV_32F);
    // Page faults on first touch are slow here; both sides are measured warm, from the second pass.
    const auto pass = [&]
    {
        // The normal is taken as (gx, gy, nz), and the squares summed here give its length.
        cv::Sobel (relief, gx, CV_32F, 1, 0, 3);
        cv::Sobel (relief, gy, CV_32F, 0, 1, 3);
        cv::multiply (gx, gx, squares);
        cv::accumulateSquare (gy, squares);
        cv::add (squares, cv::Scalar (nz * nz), squares);
        cv::sqrt (squares, length);
        // The dot product of the unnormalised normal with the light, divided next by the length to
        // make it a cosine.
        cv::addWeighted (gx, lx, gy, ly, nz * lz, dot);
        cv::divide (dot, length, dot);
        // Faces turned away from the light get 0, not a negative value.
        cv::max (dot, 0.0, dot);
        // Highlight sharpness: a cosine of 0.9 gives about 0.52, and 0.5 gives about 0.013.
        cv::pow (dot, 6.25, highlight);
        // Lighting factor from 0.5 in shadow to 1.5 facing the light.
        cv::add (dot, cv::Scalar (0.5), lit);
        colour.convertTo (colourF, CV_32FC4, 1.0 / 255.0);
        cv::split (colourF, channels);
        // Channel 0, the constant 255 byte, is left unlit.
        for (int c = 1; c < 4; ++c)
        {
            cv::multiply (channels[(size_t) c], lit, channels[(size_t) c]);
            // scaleAdd computes 0.45 times the highlight plus the lit channel.
            cv::scaleAdd (highlight, 0.45, channels[(size_t) c], channels[(size_t) c]);
        }
        cv::merge (channels, colourF);
        // Scaling back by 255 saturates, so values above 1.0 clip to 255.
        colourF.convertTo (out, CV_8UC4, 255.0);
    };
    // Warm-up pass, matching the untimed first call on our side.
    pass();
    for (auto _ : state)
    {
        pass();
        benchmark::DoNotOptimize (out.data);
    }
    reportMegapixels (state, w, h);
}
BENCHMARK (openCvRelief)
    ->ArgNames ({ "w", "h", "threads" })
    ->Args ({ 1200, 800, 1 })
    ->Args ({ 1200, 800, 4 })
    ->Args ({ 6000, 4000, 1 })
    ->Args ({ 6000, 4000, 4 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
#endif
} // namespace

BENCHMARK_MAIN();
