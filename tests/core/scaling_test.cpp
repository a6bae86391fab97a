/*
 * Checks the scaling and drawing routines of RGBA and single-byte alpha images. These cover
 * area-average shrinking, bilinear enlarging, nearest sampling, equal-span copies, the shared
 * samplers and pixel mixer, resize-to-fill cropping, and thin and wide lines drawn into masks.
 * Several tests write out the expected rule in the test itself and compare the result pixel by
 * pixel. Pixels the routines should not touch are expected to stay 0 in a freshly built image, or
 * keep the fill they were given.
 */
#include "core/SxImageRgbaBytes.h"
#include "core/SxImageAlphaByte.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace
{
// Wraps sxMakePixel with its arguments in a, r, g, b order.
juce::uint32 argb (int a, int r, int g, int b) { return sxMakePixel (a, r, g, b); }

// Fills every byte from juce::Random seeded with seed, so each test gets the same repeatable
// image.
SxImageRgbaBytes noise (int w, int h, int seed)
{
    SxImageRgbaBytes image (w, h);
    juce::Random random (seed);
    for (size_t i = 0; i < image.getNumBytes(); ++i)
        image.pixels[i] = (juce::uint8) random.nextInt (256);
    return image;
}
} // namespace

TEST (Scaling, AreaShrinkIsTheExactTwoByTwoMean)
{
    const auto src = noise (400, 300, 1);
    SxImageRgbaBytes shrunk (src);
    shrunk.resize (200, 150);
    ASSERT_EQ (200, shrunk.width);
    ASSERT_EQ (150, shrunk.height);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // Sums the 2x2 source block. At 4 bytes per pixel, byte offset 8 * x is source
                // column 2x, and the offset + 4 is the column after it.
                const int sum = src.getLinePointer (2 * y)[8 * x + c] + src.getLinePointer (2 * y)[8 * x + 4 + c]
                              + src.getLinePointer (2 * y + 1)[8 * x + c] + src.getLinePointer (2 * y + 1)[8 * x + 4 + c];
                // Integer division truncates the mean: a sum of 7 expects 1.
                ASSERT_EQ (sum / 4, shrunk.getLinePointer (y)[4 * x + c]) << x << "," << y << " channel " << c;
            }
}

TEST (Scaling, AreaAverageFollowsTheBoxRuleForUnevenRatios)
{
    // The box rule written out pixel by pixel, including source columns left of 0 that count
    // without adding anything.
    const auto src = noise (37, 23, 4);
    // The source rectangle starts 1.5 columns left of the image and on a fractional row. The
    // destination covers columns 1..9 and rows 0.5..6.
    const float sx0 = -1.5f, sy0 = 2.25f, sx1 = 36.0f, sy1 = 22.0f, dx0 = 1.0f, dy0 = 0.5f, dx1 = 9.0f, dy1 = 6.0f;
    SxImageRgbaBytes dst (12, 8);
    dst.drawScaledFrom (src, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, 3);

    // Spans are truncated to whole pixels, counted inclusively. (int)(36 + 1.5 + 1) = 38 source
    // columns over (int)(9 - 1 + 1) = 9 destination columns gives about 4.22 per column.
    // Vertically it is (int)(20.75) = 20 over (int)(6.5) = 6, about 3.33.
    const float kx = (float) (int) (sx1 - sx0 + 1.0f) / (float) (int) (dx1 - dx0 + 1.0f);
    const float ky = (float) (int) (sy1 - sy0 + 1.0f) / (float) (int) (dy1 - dy0 + 1.0f);
    for (int y = 0; y <= 6; ++y)
        for (int x = 1; x <= 9; ++x)
        {
            const float u = kx * ((float) x - dx0) + sx0, u2 = kx * ((float) (x + 1) - dx0) + sx0;
            const float v = ky * ((float) y - dy0) + sy0, v2 = ky * ((float) (y + 1) - dy0) + sy0;
            int sum[4] = {}, count = 0;
            // Rows run from floor(v) up to the lesser of v2 and the image height, and columns are
            // limited the same way by the width.
            for (int r = (int) std::floor (v); (float) r < std::min ((float) src.height, v2); ++r)
                for (int c = (int) std::floor (u); (float) c < std::min ((float) src.width, u2); ++c)
                {
                    // Cells left of column 0 still raise the divisor but add nothing, which
                    // darkens the left edge.
                    ++count;
                    if (r >= 0 && c >= 0)
                        for (int ch = 0; ch < 4; ++ch)
                            sum[ch] += src.getLinePointer (r)[c * 4 + ch];
                }
            for (int ch = 0; ch < 4; ++ch)
                ASSERT_EQ ((int) ((float) sum[ch] * (1.0f / (float) count)), dst.getLinePointer (y)[x * 4 + ch]) << x << "," << y;
        }
    // Pixels outside the destination rectangle stay 0.
    EXPECT_EQ (0u, dst.getPixel (0, 0));
    EXPECT_EQ (0u, dst.getPixel (10, 3));
}

TEST (Scaling, BilinearEnlargementMatchesTheSampler)
{
    const auto src = noise (200, 150, 2);
    SxImageRgbaBytes big (src);
    big.resize (400, 300);
    // Enlarging maps destination pixel (x, y) to source position (x / 2, y / 2).
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 400; x += 3)
            ASSERT_EQ (sampleImageBilinear (src, (float) x * 0.5f, (float) y * 0.5f), big.getPixel (x, y)) << x << "," << y;
    // Even destination pixels land exactly on source pixels, so they are plain copies: source
    // (10,20) becomes (20,40).
    EXPECT_EQ (src.getPixel (10, 20), big.getPixel (20, 40));
}

TEST (Scaling, EqualSpansCopyAtAnyQualityAndUnknownQualitiesDrawNothing)
{
    const auto src = noise (8, 6, 3);
    // Source columns 2..5 are 4 pixels, and the destination span (int)(3.5 + 1) = 4 is too. Equal
    // spans copy the pixels unchanged at every quality listed, and column 4 is not drawn.
    for (int quality : { 0, 1, 3, 7 })
    {
        SxImageRgbaBytes dst (8, 6);
        dst.drawScaledFrom (src, 2, 1, 5, 4, 0, 0, 3.5f, 3.9f, quality);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ (src.getPixel (x + 2, y + 1), dst.getPixel (x, y)) << "quality " << quality;
        EXPECT_EQ (0u, dst.getPixel (4, 0));
    }

    SxImageRgbaBytes untouched (4, 4);
    untouched.fill (argb (1, 2, 3, 4));
    // Unequal spans, 8 columns onto 4, at quality 7 draw nothing, so the fill survives.
    untouched.drawScaledFrom (src, 0, 0, 7, 5, 0, 0, 3, 3, 7);
    EXPECT_EQ (argb (1, 2, 3, 4), untouched.getPixel (2, 2));
}

TEST (Scaling, NearestAndPartialDestination)
{
    SxImageRgbaBytes src (2, 2);
    src.setPixel (argb (255, 1, 0, 0), 0, 0);
    src.setPixel (argb (255, 2, 0, 0), 1, 0);
    src.setPixel (argb (255, 3, 0, 0), 0, 1);
    src.setPixel (argb (255, 4, 0, 0), 1, 1);

    SxImageRgbaBytes dst (6, 6);
    dst.fill (argb (9, 9, 9, 9));
    // The 2x2 source maps onto destination 1..4, so each source pixel covers a 2x2 block. Pixel
    // (2,2) still takes source (0,0), and (3,1) takes source (1,0).
    dst.drawScaledFrom (src, 0, 0, 1, 1, 1, 1, 4, 4, 0);
    EXPECT_EQ (argb (255, 1, 0, 0), dst.getPixel (1, 1));
    EXPECT_EQ (argb (255, 1, 0, 0), dst.getPixel (2, 2));
    EXPECT_EQ (argb (255, 4, 0, 0), dst.getPixel (4, 4));
    EXPECT_EQ (argb (255, 2, 0, 0), dst.getPixel (3, 1));
    EXPECT_EQ (argb (9, 9, 9, 9), dst.getPixel (0, 0));   // outside the destination rectangle
    EXPECT_EQ (argb (9, 9, 9, 9), dst.getPixel (5, 5));
}

TEST (Scaling, SamplersClampAndMix)
{
    SxImageRgbaBytes image (3, 2);
    image.setPixel (argb (255, 10, 0, 0), 0, 0);
    image.setPixel (argb (255, 30, 0, 0), 2, 0);
    // Coordinates outside the image are clamped to the nearest edge pixel.
    EXPECT_EQ (image.getPixel (0, 0), sampleImageBilinear (image, -5, -5));
    EXPECT_EQ (image.getPixel (2, 0), sampleImageBilinear (image, 6, 0));

    juce::uint32 p = argb (0, 0, 0, 0);
    // Mixing half of each channel into zero truncates: 255 becomes 127, 100 becomes 50, and 3
    // becomes 1.
    mixPixels (p, 0.5f, argb (255, 255, 100, 3));
    EXPECT_EQ (argb (127, 127, 50, 1), p);

    SxImageAlphaByte mask (2, 2);
    mask.data[0] = 0; mask.data[1] = 255; mask.data[2] = 40; mask.data[3] = 40;
    juce::uint8 out = 0;
    EXPECT_EQ (255, sampleAlphaImage (mask, 1, 0, out, 1));
    // Halfway between 0 and 255 gives 127, and the same value is also written to out.
    EXPECT_EQ (127, sampleAlphaImage (mask, 0.5f, 0, out, 1));
    EXPECT_EQ (127, out);
    EXPECT_EQ (40, sampleAlphaImage (mask, 0, 1, out, 2));
    EXPECT_EQ (40, sampleAlphaImage (mask, 0, 5, out, 1));   // rows beyond the last keep their weights
}

TEST (Scaling, AlphaResizeQualities)
{
    SxImageAlphaByte ramp (100, 1);
    for (int x = 0; x < 100; ++x)
        ramp.data[x] = (juce::uint8) (x * 2);

    SxImageAlphaByte shrunk (ramp);
    shrunk.resize (50, 1, 4);
    EXPECT_EQ (50, shrunk.width);
    // A 2:1 shrink averages columns 20 and 21, whose values are 40 and 42.
    EXPECT_EQ ((40 + 42) / 2, shrunk.getValue (10, 0));   // area average of two columns

    SxImageAlphaByte grown (shrunk);
    grown.resize (100, 1, 4);
    // Enlarging back copies column x/2 into even columns, and odd columns take the mean of their
    // two neighbours.
    EXPECT_EQ (shrunk.getValue (5, 0), grown.getValue (10, 0));
    EXPECT_EQ ((shrunk.getValue (5, 0) + shrunk.getValue (6, 0)) / 2, grown.getValue (11, 0));

    SxImageAlphaByte blank (ramp);
    // Quality 50 resizes the image to 30 x 7 but leaves it blank. The expected bounds have
    // minimums above maximums, as for an image with no content.
    blank.resize (30, 7, 50);
    EXPECT_EQ (30, blank.width);
    EXPECT_EQ (7, blank.height);
    EXPECT_EQ (SxBoundingBox (30, 7, 0, 0), blank.getContentBounds());
}

TEST (Scaling, ResizeToFillCoversTheBox)
{
    SxImageRgbaBytes image (400, 200);
    image.fillRect ({ 0, 0, 99, 199 }, argb (255, 255, 0, 0));      // red left quarter, cut off
    image.fillRect ({ 100, 0, 299, 199 }, argb (255, 0, 255, 0));   // green middle, kept
    // Covering 300 x 300 from 400 x 200 scales by 1.5 to 600 x 300, then keeps the central 300
    // columns, which are source columns 100..299. The red quarter falls outside.
    image.resizeToFill (0, 0, 299, 299);
    ASSERT_EQ (300, image.width);
    ASSERT_EQ (300, image.height);
    EXPECT_EQ (argb (255, 0, 255, 0), image.getPixel (0, 150));
    EXPECT_EQ (argb (255, 0, 255, 0), image.getPixel (150, 0));
}

TEST (Lines, ThinLinePixels)
{
    SxImageAlphaByte mask (6, 4);
    // From (0,0) to (4,2), x steps once per pixel and y rises every second pixel, lighting 5
    // pixels.
    mask.drawThinLine (0, 0, 4, 2, 255);
    std::set<std::pair<int, int>> set;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            if (mask.getValue (x, y) != 0)
                set.insert ({ x, y });
    EXPECT_EQ ((std::set<std::pair<int, int>> { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 } }), set);

    SxImageAlphaByte same (6, 4);
    // drawLine with width 1 must write exactly the same bytes as drawThinLine.
    same.drawLine (0, 0, 4, 2, 255, 1.0f);
    EXPECT_EQ (0, std::memcmp (mask.data, same.data, mask.getNumBytes()));
}

TEST (Lines, LinesOutsideTheBufferAndWideLines)
{
    SxImageAlphaByte mask (5, 5);
    // An end point far past the buffer is clipped, and row 2 is still filled.
    mask.drawThinLine (-10, 2, 1.0e9f, 2, 9);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ (9, mask.getValue (x, 2));
    // These draw only outside the buffer; nothing is asserted, so they must simply not write out
    // of bounds.
    mask.drawThinLine (7, 7, 7, 7, 1);   // a single point outside
    mask.drawThinLine (-3, -3, -3, 9, 1);

    SxImageAlphaByte wide (20, 20);
    wide.drawLine (2, 10, 17, 10, 255, 5.0f);
    // The wide walk grows the line to one side only (towards -y when dy is 0): rows 8..10.
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ (y >= 8 && y <= 10 ? 255 : 0, wide.getValue (10, y)) << y;
    // A diagonal entering and leaving from outside the buffer still marks the pixels it passes
    // through.
    wide.drawLine (-50, -50, 70, 70, 3, 3.0f);
    EXPECT_EQ (3, wide.getValue (15, 15));
}

TEST (Lines, StrayArgumentsStayBounded)
{
    // Found by fuzzing (undefined behaviour under the sanitizers): an empty-column area over a
    // zero-width buffer, corners 2^31 apart or far beyond int range, and an enormous line width.
    SxImageRgbaBytes empty (0, 5), src (4, 4);
    SxImageAlphaByte emptyMask (0, 5);
    // A zero-width destination: both blends must return without touching memory.
    empty.blendFromThroughMask (src, emptyMask);
    empty.blendFrom (src);

    SxImageAlphaByte mask (8, 8), source (8, 8);
    source.fill (50);
    // Source columns from -3e9 to 3e9 span far beyond int range.
    mask.drawScaledFrom (source, SxBoundingBox { -3.0e9f, 0, 3.0e9f, 7 }, SxBoundingBox { 0, 0, 7, 7 }, 3);
    SxImageRgbaBytes far (4, 4);
    // Corners at 1e35 draw nothing, so the pixel stays 0.
    far.drawScaledFrom (src, 1.0e35f, 0, 1.0e35f, 3, 0, 0, 1, 1, 3);
    EXPECT_EQ (0u, far.getPixel (0, 0));

    // A width of 1e30 still draws the covered pixel, and a NaN width still draws the line through
    // (3,3).
    mask.drawLine (-20, 3, 40, 4, 255, 1.0e30f);
    EXPECT_EQ (255, mask.getValue (4, 4));
    mask.drawLine (1, 1, 6, 6, 9, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (9, mask.getValue (3, 3));
}
