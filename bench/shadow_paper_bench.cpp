// The woven-paper shadow pass for one light: GPU tiles against the CPU twin on 1 and 4 threads, over the
// depth maps of a 1200 x 800 working picture and of a 6000 x 4000 picture (maps twice the picture's size).
// The program build is measured on its own: the pass keeps one program per march length.
#include <benchmark/benchmark.h>

#include "core/SxFloatMap.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUImageRenderShadowPaperDualDepth.h"
#include "gpu/SxShading.h"

#include <cmath>
#include <memory>

namespace
{
// Strips 40 pixels wide crossing over and under, raised in the middle, with a narrow gap between them.
struct WeaveMaps
{
    WeaveMaps (int w, int h) : top (w, h), bottom (w, h)
    {
        constexpr int strip = 40;
        constexpr float range = 4.0f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int i = x / strip, j = y / strip;
                const float u = (float) (x % strip) / strip, v = (float) (y % strip) / strip;
                const bool vertical = ((i + j) & 1) != 0;
                const float across = vertical ? u : v, along = vertical ? v : u;
                const bool gap = across > 0.95f;
                top.values[(size_t) y * (size_t) w + (size_t) x] = gap ? 0.0f : range * (0.6f + 0.4f * std::sin (across * 3.14159f));
                bottom.values[(size_t) y * (size_t) w + (size_t) x] = gap ? 0.0f : range * 0.4f * std::sin (along * 3.14159f);
            }
    }
    SxFloatMap top, bottom;
};

std::unique_ptr<SxShading> makeShading()
{
    auto shading = std::make_unique<SxShading>(); // one default light
    shading->lights[0]->elevation = 0.3f;
    return shading;
}

void runPass (benchmark::State& state, bool gpu, int threads)
{
    const int w = (int) state.range (0), h = (int) state.range (1);
    if (gpu && ! GPUImageOpenGLESContext::isAvailable())
    {
        state.SkipWithError ("no GPU context");
        return;
    }
    WeaveMaps maps (w * 2, h * 2);
    SxImageRgbaBytes picture (w, h);
    picture.fill (0xffc0c0ffu);
    const auto shading = makeShading();
    ShadowPaperSettings settings;
    settings.path = gpu ? ShadowPaperSettings::Path::gpu : ShadowPaperSettings::Path::cpu;
    settings.cpuThreads = threads;
    if (gpu) // builds the programs once, as every pass after the first finds them
        renderShadowPaperTiled (picture, maps.top, maps.bottom, *shading, 0, 1.0f, settings);

    for (auto _ : state)
        renderShadowPaperTiled (picture, maps.top, maps.bottom, *shading, 0, 1.0f, settings);
    state.counters["MP/s"] = benchmark::Counter ((double) w * h * 4e-6 * (double) state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

void shadowPaperGPU (benchmark::State& state) { runPass (state, true, 0); }
void shadowPaperCPU (benchmark::State& state) { runPass (state, false, (int) state.range (2)); }

// The program build on its own: a 16 x 16 pass that builds its program anew (llvmpipe compiles the shader
// at its first draw) beside the same pass with the cached program.
void shadowPaperCompile (benchmark::State& state)
{
    if (! GPUImageOpenGLESContext::isAvailable())
    {
        state.SkipWithError ("no GPU context");
        return;
    }
    WeaveMaps maps (16, 16);
    SxImageRgbaBytes picture (16, 16);
    const auto shading = makeShading();
    ShadowPaperSettings settings;
    settings.path = ShadowPaperSettings::Path::gpu;
    settings.cacheProgram = state.range (0) == 0;
    renderShadowPaperTiled (picture, maps.top, maps.bottom, *shading, 0, 1.0f, settings);
    for (auto _ : state)
        renderShadowPaperTiled (picture, maps.top, maps.bottom, *shading, 0, 1.0f, settings);
}
} // namespace

BENCHMARK (shadowPaperCompile)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (shadowPaperGPU)->Args ({ 1200, 800 })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (shadowPaperCPU)->Args ({ 1200, 800, 1 })->Args ({ 1200, 800, 4 })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (shadowPaperGPU)->Args ({ 6000, 4000 })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);
BENCHMARK (shadowPaperCPU)->Args ({ 6000, 4000, 1 })->Args ({ 6000, 4000, 4 })->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1);

BENCHMARK_MAIN();
