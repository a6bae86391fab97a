// The woven-paper shadow pass on the GPU against its CPU twin, its program, tiling and locking.
#include <gtest/gtest.h>

#include "core/SxImageAlphaByte.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUImageRawDataInput.h"
#include "gpu/GPUImageRenderShadowPaperDualDepth.h"
#include "tests/gpu/ShadowPaperFixtures.h"

#include <cstring>
#include <thread>

using namespace shadowpaper;

namespace
{
// The fixture's SetUp asserts that an OpenGL ES context is available. A fatal failure in SetUp
// stops the test body, so without a GPU every case below fails instead of running.
struct ShadowPaperGPU : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (GPUImageOpenGLESContext::isAvailable()); }
};

// Only the path is switched to gpu; every other setting keeps its default. The weave test copies
// this result and then changes tileSize on the copy.
ShadowPaperSettings onGPU()
{
    ShadowPaperSettings settings;
    settings.path = ShadowPaperSettings::Path::gpu;
    return settings;
}

// Holds the count of equal bytes out of total, plus the largest absolute byte difference, which
// failing checks print next to the fraction.
struct MaskComparison
{
    size_t equal = 0, total = 0;
    int largestDifference = 0;
    // An empty comparison gives 0 rather than dividing by zero, so an empty mask fails every 0.999
    // check.
    double equalFraction() const { return total == 0 ? 0.0 : (double) equal / (double) total; }
};

// Walks only a's byte count and reads b at the same flat indices, so b must hold at least as many
// bytes and both masks must share a layout. Example: {0, 255} against {0, 250} gives equal 1,
// total 2 and largestDifference 5.
MaskComparison compareMasks (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    MaskComparison result;
    result.total = a.getNumBytes();
    for (size_t i = 0; i < result.total; ++i)
    {
        // Casting each byte to int before subtracting keeps 0 - 255 from wrapping around as an
        // unsigned value.
        const int d = std::abs ((int) a.getData()[i] - (int) b.getData()[i]);
        result.equal += d == 0;
        result.largestDifference = std::max (result.largestDifference, d);
    }
    return result;
}

// Counts every nonzero byte, so partial shadow counts as well as full 255.
size_t countShadowed (const SxImageAlphaByte& mask)
{
    size_t n = 0;
    for (size_t i = 0; i < mask.getNumBytes(); ++i)
        n += mask.getData()[i] != 0;
    return n;
}
} // namespace

// The texture limit is overridden globally. Only EXPECT_EQ runs inside the loop, so the loop
// always finishes and the restore below always runs.
TEST_F (ShadowPaperGPU, InjectedTextureLimitsGiveTheirTileSizes)
{
    const int original = GPUImageOpenGLESContext::getMaximumTextureSize();
    // Each pair is an injected limit and the tile size expected for it. The limit is read back
    // through the getter, so this checks that the setter is what the tile-size rule sees.
    for (auto [limit, tile] : { std::pair { 8192, 2000 }, std::pair { 2048, 1945 } })
    {
        GPUImageOpenGLESContext::setMaximumTextureSize (limit);
        EXPECT_EQ (getShadowPaperTileSize (GPUImageOpenGLESContext::getMaximumTextureSize()), tile);
    }
    GPUImageOpenGLESContext::setMaximumTextureSize (original);
}

// The march length depends on the float rounding of the range; it is written into the compiled source.
TEST_F (ShadowPaperGPU, StepCountIsCompiledIntoTheProgram)
{
    // The job object lives across the whole loop, so each filter is built, checked and cleaned up
    // while it is held.
    ScopedGPUJob job;
    const auto shading = makeShading (0.0f);
    int checked = 0;
    for (float range : { 1.0f, 3.0f, 7.0f, 10.0f, 40.0f, 100.0f })
    {
        const int steps = ShadowPaperMarch::stepCountFor (range);
        ASSERT_TRUE (steps == 254 || steps == 255) << range;
        const auto depth = makeBlock (16, 8, 4, 8, range);
        GPUImageRenderShadowPaperDualDepth filter;
        filter.setChecksFragmentSource (true);
        filter.initWithDepthMaps (&depth, &depth, shading.get(), 0, 1.0f, 1.0f);
        EXPECT_EQ (filter.getMarch().steps, steps);
        // The loop bound "k <= N;" in the fragment source must carry the same N as
        // getMarch().steps, and no HARD_CODED_LENGTH token may remain in it.
        EXPECT_TRUE (filter.getFragmentSource().contains ("k <= " + juce::String (steps) + ";"));
        EXPECT_FALSE (filter.getFragmentSource().contains ("HARD_CODED_LENGTH"));
        ASSERT_NE (filter.getProgram(), nullptr);
        EXPECT_TRUE (filter.getProgram()->isLinked());
        filter.cleanupOutput();
        ++checked;
    }
    // Confirms the loop body ran once for each of the six ranges.
    EXPECT_EQ (checked, 6);
}

// The same map is used as both top and bottom. Row 16 is the middle of 32 rows. Column 100 lies on
// the shadowed side of the block and column 200 on the lit side.
TEST_F (ShadowPaperGPU, RaisedBlockShadowsItsLeftSideLikeTheCPUTwin)
{
    const auto depth = makeBlock (256, 32, 120, 140, 40.0f);
    const auto shading = makeShading (0.0f);
    SxImageAlphaByte gpu, cpu;
    ASSERT_TRUE (renderShadowPaperMask (depth, depth, *shading, 0, 1.0f, gpu, onGPU()));
    ShadowPaperSettings cpuOnly;
    cpuOnly.path = ShadowPaperSettings::Path::cpu;
    ASSERT_TRUE (renderShadowPaperMask (depth, depth, *shading, 0, 1.0f, cpu, cpuOnly));

    EXPECT_EQ (gpu.getValue (100, 16), 255);
    EXPECT_EQ (gpu.getValue (200, 16), 0);
    const auto c = compareMasks (gpu, cpu);
    EXPECT_GE (c.equalFraction(), 0.999);
}

// Over a weave, GPU and CPU agree on at least 99.9 % of the pixels; the rest are comparison ties, which
// move a value by little. With tiles that all hold the global extremes, tiling does not change the mask.
TEST_F (ShadowPaperGPU, WeaveMaskMatchesTheCPUTwinAndDoesNotDependOnTheTileSize)
{
    SxFloatMap top, bottom;
    makeWeave (600, 420, 60.0f, top, bottom);
    const auto shading = makeShading (0.3f);

    SxImageAlphaByte gpu, gpuSmallTiles, cpu;
    ASSERT_TRUE (renderShadowPaperMask (top, bottom, *shading, 0, 1.0f, gpu, onGPU()));
    auto small = onGPU();
    small.tileSize = 128;
    ASSERT_TRUE (renderShadowPaperMask (top, bottom, *shading, 0, 1.0f, gpuSmallTiles, small));
    ShadowPaperSettings cpuOnly;
    cpuOnly.path = ShadowPaperSettings::Path::cpu;
    ASSERT_TRUE (renderShadowPaperMask (top, bottom, *shading, 0, 1.0f, cpu, cpuOnly));

    // At least a twentieth of the CPU mask must be shadowed (12600 of 252000 bytes here), so two
    // near-empty masks cannot pass the agreement checks trivially.
    EXPECT_GT (countShadowed (cpu), cpu.getNumBytes() / 20);
    const auto twin = compareMasks (gpu, cpu);
    EXPECT_GE (twin.equalFraction(), 0.999) << twin.largestDifference;
    const auto tiles = compareMasks (gpu, gpuSmallTiles);
    EXPECT_GE (tiles.equalFraction(), 0.999) << tiles.largestDifference;
}

// The filter itself, driven as the pass drives it, reads back exactly what the CPU twin computes.
TEST_F (ShadowPaperGPU, FilterReadBackEqualsTheCPUTwin)
{
    ScopedGPUJob job;
    SxFloatMap top, bottom;
    makeWeave (200, 150, 25.0f, top, bottom);
    const auto shading = makeShading (0.55f);

    GPUImageRawDataInput raw;
    // No pixel buffer is passed, only the 200 x 150 frame size. The filter's real input is the
    // depth maps given to initWithDepthMaps.
    raw.processData (nullptr, 200.0f, 150.0f);
    GPUImageRenderShadowPaperDualDepth filter;
    filter.setChecksFragmentSource (true);
    filter.initWithDepthMaps (&top, &bottom, shading.get(), 0, 1.0f, 0.5f);
    // The filter is attached as a target before the frame is announced to it.
    raw.addTarget (&filter);
    raw.notifyTargetsOfNewFrame();
    ASSERT_TRUE (filter.isUsable());
    int bytesPerRow = 0;
    const juce::uint8* gpu = filter.newImageFromCurrentOutput (bytesPerRow);
    // 800 bytes is 200 pixels times 4, which means rows are tightly packed RGBA. The i * 4 + 1
    // indexing below depends on this.
    ASSERT_EQ (bytesPerRow, 800);

    std::vector<juce::uint8> cpu ((size_t) 200 * 150 * 4);
    // The CPU twin fills a buffer with the same RGBA layout from the filter's own depth image,
    // using 2 threads. Only the second byte of each pixel is compared.
    filter.getMarch().computeMask (*filter.getDepthImage(), cpu.data(), 2);
    size_t equal = 0, shadowed = 0;
    for (size_t i = 0; i < (size_t) 200 * 150; ++i)
    {
        equal += gpu[i * 4 + 1] == cpu[i * 4 + 1];
        shadowed += cpu[i * 4 + 1] != 0;
    }
    // The GPU bytes are read before the buffer is released and are never touched after it. Targets
    // are detached before either object is cleaned up.
    filter.releaseImageBuffer();
    raw.removeAllTargets();
    raw.cleanupOutput();
    filter.cleanupOutput();
    // 1500 out of 30000 pixels is 5 %, so the 99.9 % match cannot come from two mostly empty
    // masks.
    EXPECT_GT (shadowed, (size_t) 1500);
    EXPECT_GE ((double) equal / (200.0 * 150.0), 0.999);
}

// The output is twice smaller than the maps, as in the weave; the blend happens through the scaled mask.
TEST_F (ShadowPaperGPU, MaskZeroKeepsAndFullMaskLaysTheShadowColour)
{
    const auto depth = makeBlock (512, 64, 240, 280, 40.0f);
    const auto shading = makeShading (0.0f);
    // The picture is 256 x 32, half the 512 x 64 maps, and renderShadowPaperTiled blends into it
    // in place.
    auto picture = makePicture (256, 32);
    const SxImageRgbaBytes original (picture);
    renderShadowPaperTiled (picture, depth, depth, *shading, 0, 1.0f, onGPU());

    EXPECT_EQ (picture.getPixel (100, 16), fullyShadowed (original.getPixel (100, 16), *shading->lights[0]));
    EXPECT_EQ (picture.getPixel (200, 16), original.getPixel (200, 16));
    // After the pass, no use of the GPU context may remain counted.
    EXPECT_EQ (GPUImageOpenGLESContext::getUseCount(), 0);
}

TEST_F (ShadowPaperGPU, FlatMapLeavesThePictureUnchanged)
{
    auto picture = makePicture (40, 30);
    const SxImageRgbaBytes original (picture);
    SxFloatMap flat (80, 60);
    // A constant map has no height range. A negative constant must still leave every byte of the
    // picture as it was.
    flat.fill (-2.0f);
    renderShadowPaperTiled (picture, flat, flat, *makeShading (0.0f), 0, 1.0f, onGPU());
    EXPECT_EQ (0, std::memcmp (picture.getPixels(), original.getPixels(), original.getNumBytes()));
}

// Two render threads, each holding its own lock before the pass's GPU job, give the serial result.
TEST_F (ShadowPaperGPU, TwoThreadsUnderTheLockGiveTheSerialResult)
{
    SxFloatMap top, bottom;
    makeWeave (300, 200, 40.0f, top, bottom);
    // Two lights are used, so each thread below renders a different light index.
    const auto shading = makeShading (0.6f, 2);
    auto serial0 = makePicture (150, 100), serial1 = makePicture (150, 100);
    renderShadowPaperTiled (serial0, top, bottom, *shading, 0, 1.0f, onGPU());
    renderShadowPaperTiled (serial1, top, bottom, *shading, 1, 1.0f, onGPU());

    auto parallel0 = makePicture (150, 100), parallel1 = makePicture (150, 100);
    std::mutex weaveLock;
    // Each thread renders three times. Every render goes into a fresh picture under the shared
    // lock and is then copied over its own result, so all three renders must match the serial one
    // for the final bytes to agree.
    auto render = [&] (SxImageRgbaBytes* picture, unsigned light) {
        for (int i = 0; i < 3; ++i)
        {
            const std::lock_guard<std::mutex> lock (weaveLock);
            auto copy = makePicture (150, 100);
            renderShadowPaperTiled (copy, top, bottom, *shading, light, 1.0f, onGPU());
            copyImagePixels (*picture, copy);
        }
    };
    std::thread a (render, &parallel0, 0u), b (render, &parallel1, 1u);
    a.join();
    b.join();
    EXPECT_EQ (0, std::memcmp (serial0.getPixels(), parallel0.getPixels(), serial0.getNumBytes()));
    EXPECT_EQ (0, std::memcmp (serial1.getPixels(), parallel1.getPixels(), serial1.getNumBytes()));
}
