// The tiled GPU resize (Mesa's llvmpipe here) beside OpenCV's bilinear resize of the same picture.
#include <benchmark/benchmark.h>

#include "core/SxImageRgbaBytes.h"
#include "gpu/GLProgram.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUImageResize.h"

#include <cstring>
#include <memory>
#include <vector>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/imgproc.hpp>
#endif

namespace
{
// The source is 6000 x 4000; the scales 0.5 and 3 give targets of 3000 x 2000 and 18000 x 12000.
constexpr int kWidth = 6000, kHeight = 4000;

// Built on the first call and kept for the whole run, so every benchmark resizes the same picture
// and none pays for building it.
const SxImageRgbaBytes& sourcePicture()
{
    static SxImageRgbaBytes* picture = [] {
        auto* image = new SxImageRgbaBytes (kWidth, kHeight);
        // A fixed seed fills every byte, alpha included, with the same noise on every run, so
        // timings compare like with like.
        juce::Random random (42);
        for (size_t i = 0; i < image->getNumBytes(); ++i)
            image->pixels[i] = (juce::uint8) random.nextInt (256);
        return image;
    }();
    return *picture;
}

// Drops the tiled resize's resources, then the cached "GPUImageResize" program, so the next resize
// must build its program again.
void forgetResizeProgram()
{
    releaseTiledResizeResources();
    ScopedGPUJob job;
    if (auto* program = ProgramCache::findProgram ("GPUImageResize"))
    {
        // The entry leaves the cache before the program is deleted, so the cache never hands out a
        // deleted program.
        ProgramCache::removeProgram ("GPUImageResize");
        delete program;
    }
}

// Whole call: tiles, uploads, draws, read-back into the result. "Compile" also builds the program anew.
void gpuTiledResize (benchmark::State& state, float scale, bool compile)
{
    const auto& source = sourcePicture();
    for (auto _ : state)
    {
        // The copy and the forgetting happen outside the timed part; only the resize, and for
        // "compile" the program build, is measured.
        state.PauseTiming();
        auto* image = new SxImageRgbaBytes (source);
        if (compile)
            forgetResizeProgram();
        state.ResumeTiming();

        // The resize writes its result back into `image`, so each pass needs a fresh copy of the
        // source.
        resizeImageTiled (*image, kWidth * scale, kHeight * scale);
        benchmark::DoNotOptimize (image->pixels);

        state.PauseTiming();
        delete image;
        state.ResumeTiming();
    }
}

// The same tiles, uploads and draws with a cached program and without reading anything back.
void gpuTiledDrawOnly (benchmark::State& state, float scale)
{
    const auto& source = sourcePicture();
    // Target size in whole pixels, for example 3000 x 2000 at half scale.
    const int tw = (int) (kWidth * scale), th = (int) (kHeight * scale);
    // One GPU job covers setup, every timed pass and the cleanup at the end.
    ScopedGPUJob job;
    // The tile plan fixes, for each tile, the source rectangle, the texture window and the output
    // size used below.
    const auto plan = planTiledResize (kWidth, kHeight, tw, th);
    GPUImageResize resize;
    resize.initializeOutputTexture();
    std::vector<juce::uint8> tile;

    for (auto _ : state)
    {
        for (const auto& t : plan.tiles)
        {
            const int sw = t.source.getWidth(), sh = t.source.getHeight();
            // One buffer is reused for every tile and grows only when a tile needs more room.
            tile.resize ((size_t) sw * (size_t) sh * 4);
            // Copied row by row: a tile row is narrower than a source row and starts at the tile's
            // x0, four bytes per pixel.
            for (int y = 0; y < sh; ++y)
                std::memcpy (tile.data() + (size_t) y * (size_t) sw * 4,
                             source.getLinePointer ((int) t.source.y0 + y) + (size_t) t.source.x0 * 4, (size_t) sw * 4);
            resize.setSourceImage (tile.data(), sw, sh, 1);
            resize.setSourceWindow (t.u0, t.v0, t.u1, t.v1);
            resize.setInputSize ((float) t.output.getWidth(), (float) t.output.getHeight(), 0);
            // Draws the tile into the output texture; nothing is read back, unlike
            // resizeImageTiled.
            resize.newFrameReady();
        }
    }
    resize.cleanupOutput();
}

// Each registered benchmark takes only the state, so these fix the scale and the mode.
void gpuHalfWithCompile (benchmark::State& s) { gpuTiledResize (s, 0.5f, true); }
void gpuHalfCached (benchmark::State& s) { gpuTiledResize (s, 0.5f, false); }
void gpuHalfDrawOnly (benchmark::State& s) { gpuTiledDrawOnly (s, 0.5f); }
void gpuTripleWithCompile (benchmark::State& s) { gpuTiledResize (s, 3.0f, true); }
void gpuTripleCached (benchmark::State& s) { gpuTiledResize (s, 3.0f, false); }
void gpuTripleDrawOnly (benchmark::State& s) { gpuTiledDrawOnly (s, 3.0f); }

BENCHMARK (gpuHalfWithCompile)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (gpuHalfCached)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (gpuHalfDrawOnly)->Unit (benchmark::kMillisecond)->UseRealTime();
// A triple-size pass is long, so three iterations are enough.
BENCHMARK (gpuTripleWithCompile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (gpuTripleCached)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (gpuTripleDrawOnly)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

#if ZANDREL_HAVE_OPENCV
void openCvResize (benchmark::State& state, float scale)
{
    const auto& source = sourcePicture();
    // Wraps the source's pixels as a 4-channel 8-bit matrix without copying them.
    const cv::Mat input (kHeight, kWidth, CV_8UC4, source.pixels);
    for (auto _ : state)
    {
        // A fresh result each time, as the tiled resize makes one.
        cv::Mat output;
        // INTER_LINEAR is OpenCV's bilinear interpolation.
        cv::resize (input, output, cv::Size ((int) (kWidth * scale), (int) (kHeight * scale)), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize (output.data);
    }
}
void openCvHalf (benchmark::State& s) { openCvResize (s, 0.5f); }
void openCvTriple (benchmark::State& s) { openCvResize (s, 3.0f); }
BENCHMARK (openCvHalf)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (openCvTriple)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
#endif
} // namespace

BENCHMARK_MAIN();
