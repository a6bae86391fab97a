// The filter graph: raw input -> filter -> read-back, byte order, rotations and the graph's bookkeeping.
#include <gtest/gtest.h>

#include "gpu/GPUImageFilter.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUImageRawDataInput.h"

#include <vector>

namespace
{
// Each test of this fixture holds a ScopedGPUJob for its whole run, and SetUp aborts the test when
// no GPU context could be had. The test bodies can therefore call GL-backed objects directly.
struct FilterGraph : ::testing::Test
{
    ScopedGPUJob job;
    void SetUp() override { ASSERT_TRUE (job.isGPUAvailable()); }
};

using Pixels = std::vector<juce::uint8>;

// Runs pixels of width x height through a swizzled pass-through with the given rotation into an output of
// outWidth x outHeight and reads the result back.
Pixels passThrough (const Pixels& pixels, int width, int height, int rotation, int outWidth, int outHeight)
{
    // The raw input lives on the stack and is cleaned up at the end. The filter is heap-allocated
    // because removeTarget destroys it. Rotation and output size are set after addTarget and
    // before newFrameReady, so the frame that is drawn uses them.
    GPUImageRawDataInput raw;
    raw.processData (pixels.data(), (float) width, (float) height);
    auto* filter = new GPUImageFilter();
    filter->initWithFragmentShader (GPUImageFilter::kSwizzledPassthroughFragmentShader);
    raw.addTarget (filter);
    filter->setInputRotation (rotation, 0);
    filter->setInputSize ((float) outWidth, (float) outHeight, 0);
    filter->newFrameReady();

    int bytesPerRow = 0;
    const juce::uint8* data = filter->newImageFromCurrentOutput (bytesPerRow);
    // Read-back rows are tightly packed at four bytes per pixel, so the copy below takes exactly
    // outWidth * outHeight * 4 bytes from the returned pointer.
    EXPECT_EQ (bytesPerRow, outWidth * 4);
    // The bytes are copied out before releaseImageBuffer, because the read-back pointer is handed
    // back by that call.
    Pixels result (data, data + (size_t) (outWidth * outHeight * 4));
    filter->releaseImageBuffer();

    raw.removeTarget (filter); // cleans the filter up and destroys it
    raw.cleanupOutput();
    return result;
}
} // namespace

TEST_F (FilterGraph, SwizzledPassThroughReturnsEveryByteUnchanged)
{
    // 16 x 16 pixels cover every byte value in every one of the four channel positions.
    const int size = 16;
    Pixels pixels ((size_t) size * size * 4);
    // Over i = 0..255, i + c * 67 walks all 256 values in each channel. Pixel 0 holds 0, 67, 134,
    // 201, so a channel swap or a dropped byte shows up as a mismatch.
    for (int i = 0; i < size * size; ++i)
        for (int c = 0; c < 4; ++c)
            pixels[(size_t) (i * 4 + c)] = (juce::uint8) ((i + c * 67) & 0xff);
    EXPECT_EQ (passThrough (pixels, size, size, 0, size, size), pixels);
}

TEST_F (FilterGraph, RotationsMatchTheCpuRotatedPicture)
{
    // An asymmetric 2 x 3 picture: every pixel different, every channel different.
    const int w = 2, h = 3;
    Pixels pixels ((size_t) (w * h * 4));
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 4; ++c)
            pixels[(size_t) (i * 4 + c)] = (juce::uint8) (10 + i * 40 + c);

    // Output pixel (x, y) comes from input pixel source (x, y); quarter turns swap the output's sides.
    struct Case
    {
        int rotation;
        bool swapsSides;
        // w and h are constant expressions, so the lambdas below need no capture and convert to
        // this plain function pointer. For example, rotation 1 on the 2 x 3 picture gives a 3 x 2
        // output, and its pixel (0, 0) comes from input (w - 1 - 0, 0) = (1, 0).
        juce::Point<int> (*source) (int x, int y);
    };
    const Case cases[] = {
        { 0, false, [] (int x, int y) { return juce::Point<int> (x, y); } },
        { 1, true, [] (int x, int y) { return juce::Point<int> (w - 1 - y, x); } },
        { 2, true, [] (int x, int y) { return juce::Point<int> (y, h - 1 - x); } },
        { 3, false, [] (int x, int y) { return juce::Point<int> (x, h - 1 - y); } },
        { 4, false, [] (int x, int y) { return juce::Point<int> (w - 1 - x, y); } },
        { 5, true, [] (int x, int y) { return juce::Point<int> (y, x); } },
    };

    for (const auto& c : cases)
    {
        // Rotations 1, 2 and 5 give an h x w output; the other rotations keep w x h.
        const int ow = c.swapsSides ? h : w, oh = c.swapsSides ? w : h;
        GPUImageFilter probe;
        probe.setInputRotation (c.rotation, 0);
        // A separate, uninitialised filter checks that rotatedSize agrees with the output size
        // chosen above; only the width is compared.
        const auto rotated = probe.rotatedSize ((float) w, (float) h);
        EXPECT_EQ ((int) rotated.width, ow) << "rotation " << c.rotation;

        const auto result = passThrough (pixels, w, h, c.rotation, ow, oh);
        for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x)
            {
                const auto s = c.source (x, y);
                // Both indices count pixels row by row at four bytes each: the output by its own
                // width ow, the source by the input width w.
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_EQ (result[(size_t) ((y * ow + x) * 4 + ch)], pixels[(size_t) ((s.y * w + s.x) * 4 + ch)])
                        << "rotation " << c.rotation << " at " << x << "," << y;
            }
    }
}

TEST_F (FilterGraph, StoredUniformsReachTheProgramWithTheLastValue)
{
    GPUImageRawDataInput raw;
    const Pixels blank (4 * 4 * 4, 0);
    raw.processData (blank.data(), 4, 4);
    auto* filter = new GPUImageFilter();
    filter->initWithFragmentShader ("precision mediump float; uniform float level; uniform vec2 pair; uniform int flag;"
                                    "void main() { gl_FragColor = vec4 (level, pair.x, pair.y, float (flag) / 255.0); }");
    // The first value 0.1 is overwritten before any frame is drawn, so only 0.5 may reach the
    // program.
    filter->setUniformValue (0.1f, "level");
    filter->setUniformValue (0.5f, "level");
    filter->setUniformValue (juce::Point<float> (0.25f, 0.75f), "pair");
    filter->setUniformValue (51, "flag");
    raw.addTarget (filter);
    // This draws the filter with the stored uniforms. The blank 4 x 4 input only sets the size,
    // since the shader never samples a texture.
    raw.notifyTargetsOfNewFrame();

    int bytesPerRow = 0;
    const juce::uint8* data = filter->newImageFromCurrentOutput (bytesPerRow);
    // 0.5 * 255 = 127.5, 0.25 * 255 = 63.75 and 0.75 * 255 = 191.25, so one step of tolerance
    // allows either rounding. 51 / 255 = 0.2 maps back to exactly 51.
    EXPECT_NEAR (data[0], 128, 1);
    EXPECT_NEAR (data[1], 64, 1);
    EXPECT_NEAR (data[2], 191, 1);
    EXPECT_EQ (data[3], 51);
    filter->releaseImageBuffer();
    raw.removeTarget (filter);
    raw.cleanupOutput();
}

TEST_F (FilterGraph, FramebufferFollowsTheInputSizeAndReadBackBlocksRendering)
{
    GPUImageFilter filter;
    filter.initWithFragmentShader (GPUImageFilter::kSwizzledPassthroughFragmentShader);

    // No size, no framebuffer, and an empty read-back rather than stale memory.
    filter.setInputSize (0, 5, 0);
    // A zero width leaves no framebuffer. The read-back then reports zero bytes per row,
    // overwriting the -1 set below.
    EXPECT_EQ (filter.getFramebuffer(), 0u);
    int bytesPerRow = -1;
    filter.newImageFromCurrentOutput (bytesPerRow);
    EXPECT_EQ (bytesPerRow, 0);
    filter.releaseImageBuffer();

    filter.setInputSize (6, 5, 0);
    const GLuint framebuffer = filter.getFramebuffer();
    EXPECT_NE (framebuffer, 0u);
    EXPECT_TRUE (filter.isUsable());
    // Setting the same size again must keep the existing framebuffer handle rather than make a new
    // one.
    filter.setInputSize (6, 5, 0);
    EXPECT_EQ (filter.getFramebuffer(), framebuffer);

    // While a read-back is outstanding, size changes and renders are ignored.
    filter.newImageFromCurrentOutput (bytesPerRow);
    // While this read-back is outstanding, the 9 x 9 request is dropped and the width stays 6. The
    // same request after releaseImageBuffer takes effect.
    EXPECT_TRUE (filter.isPreventingRendering());
    filter.setInputSize (9, 9, 0);
    EXPECT_EQ ((int) filter.getInputSize().width, 6);
    filter.releaseImageBuffer();
    EXPECT_FALSE (filter.isPreventingRendering());
    filter.setInputSize (9, 9, 0);
    EXPECT_EQ ((int) filter.getInputSize().width, 9);
    // cleanupOutput frees both the framebuffer and the output texture, which then read as handle
    // 0.
    filter.cleanupOutput();
    EXPECT_EQ (filter.getFramebuffer(), 0u);
    EXPECT_EQ (filter.getOutputTexture(), 0u);
}

TEST_F (FilterGraph, TargetsAreAddedOnceAndRemovedTargetsAreReset)
{
    GPUImageRawDataInput raw;
    const Pixels blank (2 * 2 * 4, 0);
    raw.processData (blank.data(), 2, 2);

    struct Probe : GPUImageInput
    {
        // Starting at 99 lets the check below show that setInputTexture really was called with the
        // source's output texture.
        GLuint texture = 99;
        int index = -1;
        void setInputTexture (GLuint t, int i) override { texture = t, index = i; }
        // A fixed 3 lets the test tell the index the source asked for apart from the 7 passed to
        // addTargetAtIndex.
        int nextAvailableTextureIndex() override { return 3; }
    };
    auto* probe = new Probe();
    raw.addTarget (probe);
    // Adding the same target again, even at another index, keeps one entry and leaves its index at
    // 3.
    raw.addTargetAtIndex (probe, 7);
    ASSERT_EQ (raw.getTargets().size(), 1u);
    EXPECT_EQ (probe->texture, raw.getOutputTexture());
    EXPECT_EQ (probe->index, 3);

    // removeAllTargets drops the list without resetting or destroying the probe, which is why it
    // can be added again below.
    raw.removeAllTargets();
    EXPECT_TRUE (raw.getTargets().empty());
    EXPECT_EQ (probe->texture, raw.getOutputTexture()); // left intact

    raw.addTarget (probe);
    // A null target is ignored and the list keeps its one entry.
    raw.removeTarget (nullptr);
    EXPECT_EQ (raw.getTargets().size(), 1u);
    raw.removeTarget (probe); // resets and destroys it
    EXPECT_TRUE (raw.getTargets().empty());
    raw.cleanupOutput();
}

TEST (FilterGeometry, RotatedSizesAndCoordinates)
{
    // No GPU job is held here: rotation bookkeeping and coordinate tables are checked without a
    // context.
    GPUImageFilter filter;
    const int swapping[] = { 1, 2, 5 };
    for (int rotation = 0; rotation < 6; ++rotation)
    {
        filter.setInputRotation (rotation, 0);
        const bool swaps = std::find (std::begin (swapping), std::end (swapping), rotation) != std::end (swapping);
        const auto size = filter.rotatedSize (640, 480);
        EXPECT_EQ (size.width, swaps ? 480.0f : 640.0f) << rotation;

        // The coordinate table and the per-point function agree at the four corners.
        const float* row = GPUImageFilter::coordinatesForRotation (rotation);
        // The corners follow the table's layout of two floats per vertex: (0,0), (1,0), (0,1),
        // (1,1).
        const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
        for (int v = 0; v < 4; ++v)
        {
            const auto p = filter.textureCoordinateForRotation (corners[v][0], corners[v][1], rotation);
            EXPECT_EQ (p.x, row[v * 2]) << rotation << " vertex " << v;
            EXPECT_EQ (p.y, row[v * 2 + 1]) << rotation << " vertex " << v;
        }
    }
    // Rotation 6 is past the table and has no row. setInputRotation(9) is likewise rejected, so
    // rotation 1 stays.
    EXPECT_EQ (GPUImageFilter::coordinatesForRotation (6), nullptr);
    filter.setInputRotation (1, 0);
    filter.setInputRotation (9, 0);
    EXPECT_EQ (filter.getInputRotation(), 1);
}
