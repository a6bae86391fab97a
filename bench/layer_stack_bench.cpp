// What a slider change costs the layer stack: how many layers render after one setting changes,
// and the catch-up pass on the message thread when nothing changed, which should only collect
// cached outputs. OpenCV's copy of the working picture is the yardstick: the least a stack
// without caching would pay per layer.
#include <benchmark/benchmark.h>

#include "core/SxImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <cstring>
#include <memory>

#if ZANDREL_HAVE_OPENCV
 #include <opencv2/core.hpp>
#endif

namespace
{
constexpr int pictureWidth = 1200, pictureHeight = 800;

// Copies its input, as the cheapest real effect would, and counts its renders.
class CopyLayer : public Layer
{
public:
    Layer* createInstance() override { return new CopyLayer(); }
    void render (LayerRenderContext& context) override
    {
        Layer::render (context);
        std::memcpy (output->getPixels(), context.input->getPixels(), output->getNumBytes());
        ++renders;
    }
    static inline long renders = 0;
};

struct Stack
{
    explicit Stack (int effects) : source (pictureWidth, pictureHeight)
    {
        auto* zero = new StaticImageLayer();
        zero->source = &source;
        manager.appendLayer (zero);
        for (int i = 0; i < effects; ++i)
            manager.appendLayer (new CopyLayer());
        manager.renderLayers (nullptr, false, false);
    }
    SxImageRgbaBytes source;
    LayerManager manager;
};

void catchUpPassWhenClean (benchmark::State& state)
{
    Stack stack ((int) state.range (0));
    CopyLayer::renders = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (stack.manager.renderLayers (nullptr, false, false));
    state.counters["renders"] = (double) CopyLayer::renders;
}

void sliderChangeOnMiddleLayer (benchmark::State& state)
{
    const int effects = (int) state.range (0);
    Stack stack (effects);
    stack.manager.layers[(size_t) effects]->usesLayersBelow = false; // the top layer is independent
    CopyLayer::renders = 0;
    long changes = 0;
    for (auto _ : state)
    {
        stack.manager.layers[(size_t) (effects / 2 + 1)]->requestRender (nullptr);
        benchmark::DoNotOptimize (stack.manager.renderLayers (nullptr, false, false));
        ++changes;
    }
    state.counters["rendersPerChange"] = (double) CopyLayer::renders / (double) changes;
}

#if ZANDREL_HAVE_OPENCV
void openCvPictureCopy (benchmark::State& state)
{
    cv::Mat picture (pictureHeight, pictureWidth, CV_8UC4, cv::Scalar (1, 2, 3, 4)), target;
    for (auto _ : state)
    {
        picture.copyTo (target);
        benchmark::DoNotOptimize (target.data);
    }
}
BENCHMARK (openCvPictureCopy);
#endif
} // namespace

BENCHMARK (catchUpPassWhenClean)->Arg (1)->Arg (5);
BENCHMARK (sliderChangeOnMiddleLayer)->Arg (3)->Arg (5);
BENCHMARK_MAIN();
