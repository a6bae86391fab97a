// CPU relief lighting with one directional light, on 1, 2 and 4 threads, beside an OpenCV
// pipeline doing the same arithmetic (Sobel normals, dot product with the light, pow highlight).
#include <benchmark/benchmark.h>

#include "core/SxFloatMap.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxMaterial.h"
#include "gpu/SxShading.h"

#include <cmath>
#include <memory>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/core.hpp>
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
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
    material.prepare (&scene.relief, true);
    shading.prepareLights (&scene.picture, &material, true);
    SxShading::setProcessorCount ((int) state.range (2));

    for (auto _ : state)
    {
        shading.illuminate (&scene.picture, &scene.picture, nullptr, &scene.relief, &material, 1.0f, nullptr);
        benchmark::ClobberMemory();
    }
    SxShading::setProcessorCount (0);
    reportMegapixels (state, w, h);
}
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

    const float nz = 0.1f / ((float) std::max (w, h) / 1024.0f);
    const float lx = -0.5f, ly = -0.5f, lz = 0.7071f;
    cv::Mat gx, gy, length, dot, spec, lit, colourF, out;
    for (auto _ : state)
    {
        cv::Sobel (relief, gx, CV_32F, 1, 0, 3);
        cv::Sobel (relief, gy, CV_32F, 0, 1, 3);
        cv::sqrt (gx.mul (gx) + gy.mul (gy) + nz * nz, length);
        dot = (gx * lx + gy * ly + nz * lz) / length;
        cv::max (dot, 0.0f, dot);
        cv::pow (dot, 6.25, spec);
        lit = dot + 0.5f;
        colour.convertTo (colourF, CV_32FC4, 1.0 / 255.0);
        cv::Mat channels[4];
        cv::split (colourF, channels);
        for (int c = 1; c < 4; ++c)
            channels[c] = channels[c].mul (lit) + spec * 0.45f;
        cv::merge (channels, 4, colourF);
        colourF.convertTo (out, CV_8UC4, 255.0);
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
