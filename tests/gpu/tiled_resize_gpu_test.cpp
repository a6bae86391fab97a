// The tiled GPU resize against a CPU bilinear reference, with small tiles so that many seams are crossed.
#include <gtest/gtest.h>

#include "core/SxImageRgbaBytes.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUImageResize.h"

#include <cmath>
#include <vector>

namespace
{
// Fills every byte, alpha included, from a generator seeded with the given value, so each case
// gets the same noise on every run.
void fillWithNoise (SxImageRgbaBytes& image, juce::uint32 seed)
{
    juce::Random random ((juce::int64) seed);
    for (size_t i = 0; i < image.getNumBytes(); ++i)
        image.pixels[i] = (juce::uint8) random.nextInt (256);
}

// Bilinear with pixel centres mapped as (x + 0.5) * source / target - 0.5 and edges clamped.
SxImageRgbaBytes bilinearReference (const SxImageRgbaBytes& source, int width, int height)
{
    SxImageRgbaBytes result (width, height);
    auto axis = [] (int x, int from, int to, int& a, int& b, double& f) {
        // Maps target pixel x to a source coordinate and clamps it to [0, from - 1]. For 97 to 45
        // pixels, x = 0 gives 0.5 * 97 / 45 - 0.5 ≈ 0.578, so a = 0, b = 1 and f ≈ 0.578.
        double s = juce::jlimit (0.0, from - 1.0, (x + 0.5) * from / to - 0.5);
        a = (int) std::floor (s);
        // At the clamped far edge, a + 1 would run past the last pixel, so b is held there.
        // Enlarging 31 to 93, x = 92 gives 30.33, clamped to 30, so a = b = 30 and f = 0.
        b = juce::jmin (a + 1, from - 1);
        f = s - a;
    };
    for (int y = 0; y < height; ++y)
    {
        int y0, y1;
        double fy;
        axis (y, source.height, height, y0, y1, fy);
        for (int x = 0; x < width; ++x)
        {
            int x0, x1;
            double fx;
            axis (x, source.width, width, x0, x1, fx);
            for (int c = 0; c < 4; ++c)
            {
                auto at = [&] (int px, int py) { return (double) source.pixels[((size_t) py * (size_t) source.width + (size_t) px) * 4 + (size_t) c]; };
                const double top = at (x0, y0) * (1 - fx) + at (x1, y0) * fx;
                const double bottom = at (x0, y1) * (1 - fx) + at (x1, y1) * fx;
                // Blends each row horizontally, then blends the two rows vertically, and rounds to
                // the nearest byte. Each of the four channels is filtered on its own.
                result.pixels[((size_t) y * (size_t) width + (size_t) x) * 4 + (size_t) c] = (juce::uint8) std::lround (top * (1 - fy) + bottom * fy);
            }
        }
    }
    return result;
}

// Compares byte by byte over a's size, so b must hold at least as many bytes. The result is the
// largest absolute difference in any channel.
int largestDifference (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.getNumBytes(); ++i)
        worst = juce::jmax (worst, std::abs ((int) a.pixels[i] - (int) b.pixels[i]));
    return worst;
}

struct TiledResize : ::testing::Test
{
    void SetUp() override
    {
        // Stops the test here on machines without an OpenGL ES context rather than letting it fail
        // inside the resize.
        ASSERT_TRUE (GPUImageOpenGLESContext::isAvailable());
        GPUImageOpenGLESContext::queryMaximumTextureSize();
    }
    // Reads the limit again after each test, as the fallback test does after setting it to zero,
    // so an override does not carry into the next test.
    void TearDown() override { GPUImageOpenGLESContext::queryMaximumTextureSize(); }
};
} // namespace

TEST_F (TiledResize, MatchesBilinearAcrossManyTileSeams)
{
    struct Case
    {
        int sw, sh, tw, th;
        TiledResizeSettings tiles;
    };
    const Case cases[] = {
        { 97, 61, 45, 29, { 16, 20 } },     // shrinking, uneven
        { 80, 60, 40, 30, { 16, 20 } },     // exactly half
        { 400, 30, 199, 15, { 200, 20 } },  // the last column is a single pixel
        { 80, 60, 80, 60, { 16, 20 } },     // the same size
        { 50, 40, 173, 121, { 64, 2 } },    // enlarging, unequal axis scales
        { 31, 17, 93, 51, { 48, 3 } },      // enlarging three times
        { 120, 40, 60, 90, { 24, 1 } },     // one axis shrinks, the other grows
        { 300, 200, 450, 300, {} },         // default tiles: one tile
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th << " tile " << c.tiles.tileSize);
        SxImageRgbaBytes source (c.sw, c.sh);
        // The seed comes from the source and target widths, 97 * 1000 + 45 = 97045 for the first
        // case, so the cases get different noise.
        fillWithNoise (source, (juce::uint32) (c.sw * 1000 + c.tw));
        const auto expected = bilinearReference (source, c.tw, c.th);

        SxImageRgbaBytes image (source);
        SxImageRgbaBytes* const identity = &image;
        // Resizes in place: the same object must come back holding the target size.
        resizeImageTiled (image, (float) c.tw, (float) c.th, c.tiles);
        ASSERT_EQ (&image, identity);
        ASSERT_EQ (image.width, c.tw);
        ASSERT_EQ (image.height, c.th);
        // Allows up to two levels of difference per channel between the GPU result and the
        // double-precision reference.
        EXPECT_LE (largestDifference (image, expected), 2);
    }
    // Once all cases have run, the context's use count must be back to zero.
    EXPECT_EQ (GPUImageOpenGLESContext::getUseCount(), 0);
}

TEST_F (TiledResize, FallsBackToTheCpuWhereTheGpuCannotRun)
{
    SxImageRgbaBytes source (40, 30);
    fillWithNoise (source, 7);
    auto cpuResult = [&] (int w, int h) {
        SxImageRgbaBytes copy (source);
        copy.resize (w, h);
        return copy;
    };
    auto equalTo = [] (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b) {
        // The sizes are checked first, so memcmp only runs over buffers of equal size. The
        // fallback must match the CPU resize byte for byte.
        return a.width == b.width && a.height == b.height && std::memcmp (a.pixels, b.pixels, a.getNumBytes()) == 0;
    };

    // No texture limit: no GPU pass at all (and no division by zero).
    GPUImageOpenGLESContext::setMaximumTextureSize (0);
    {
        SxImageRgbaBytes image (source);
        resizeImageTiled (image, 20, 15);
        EXPECT_TRUE (equalTo (image, cpuResult (20, 15)));
    }
    GPUImageOpenGLESContext::queryMaximumTextureSize();

    // A scale beyond what the tiles hold.
    {
        SxImageRgbaBytes image (source);
        // Growing a 40-pixel width to 8000 is a scale of 200 on one axis, with the default tiles.
        resizeImageTiled (image, 40 * 200, 30, TiledResizeSettings {});
        EXPECT_EQ (image.width, 8000);
        EXPECT_TRUE (equalTo (image, cpuResult (8000, 30)));
    }

    // Sizes that are not positive leave an empty picture instead of failing.
    for (auto size : { std::make_pair (0.0f, 10.0f), std::make_pair (10.0f, -4.0f), std::make_pair (-1.0f, -1.0f) })
    {
        SxImageRgbaBytes image (source);
        resizeImageTiled (image, size.first, size.second);
        // The product is taken in 64 bits, and it is zero when either side is zero.
        EXPECT_EQ ((juce::int64) image.width * image.height, 0);
    }

    // The read-back into a buffer checks that the buffer is large enough.
    {
        ScopedGPUJob job;
        GPUImageFilter filter;
        filter.initWithFragmentShader (GPUImageFilter::kSwizzledPassthroughFragmentShader);
        // An 8 by 8 output needs 8 * 8 * 4 = 256 bytes. The 7 by 8 buffer holds 224 and the empty
        // one holds none.
        filter.setInputSize (8, 8, 0);
        SxImageRgbaBytes small (7, 8), empty, exact (8, 8);
        small.fill (0x01020304);
        EXPECT_FALSE (filter.readPixelsInto (&small));
        // The last pixel keeps its fill, which shows that a refused read-back writes nothing.
        EXPECT_EQ (small.getPixel (6, 7), 0x01020304u);
        EXPECT_FALSE (filter.readPixelsInto (&empty));
        EXPECT_FALSE (filter.readPixelsInto (nullptr));
        EXPECT_TRUE (filter.readPixelsInto (&exact));
        filter.cleanupOutput();
    }
}
