/*
 * Tests pixel blending and the RGBA, alpha and float buffers. The buffers share rectangle copies
 * clipped on both sides, overlap copies, content bounds with thresholds, fills, mask blends,
 * rotations and value conversions. Pixels come from sxMakePixel as alpha, red, green, blue;
 * numbered images encode each pixel's own position so that copies and rotations can be traced.
 */
#include "core/SxImageRgbaBytes.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxFloatMap.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Shorthand for sxMakePixel with alpha first.
juce::uint32 argb (int a, int r, int g, int b) { return sxMakePixel (a, r, g, b); }

// A w x h buffer whose pixel (x, y) has alpha 255 and colour bytes (x, y, 7).
SxImageRgbaBytes numbered (int w, int h)
{
    SxImageRgbaBytes image (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel (argb (255, x, y, 7), x, y);
    return image;
}
} // namespace

TEST (BufferOperations, OverRule)
{
    struct Case { juce::uint32 dst, src, expected; };
    const Case cases[] = {
        { argb (255, 0, 0, 255), argb (128, 255, 0, 0), argb (255, 128, 0, 127) },   // half red over blue
        { argb (200, 1, 2, 3), argb (0, 255, 255, 255), argb (200, 1, 2, 3) },      // alpha 0: untouched
        { argb (200, 1, 2, 3), argb (255, 9, 8, 7), argb (255, 9, 8, 7) },          // alpha 255: copied
        { argb (0, 50, 60, 70), argb (100, 200, 100, 0), argb (100, 200, 100, 0) }, // over nothing
    };
    for (const auto& c : cases)
    {
        juce::uint32 d = c.dst;
        blendPixelOver (d, c.src);
        EXPECT_EQ (c.expected, d) << std::hex << c.dst << " " << c.src;
    }

    juce::uint32 d = argb (255, 0, 0, 255);
    blendPixelWithOpacity (d, argb (255, 10, 20, 30), 0);
    EXPECT_EQ (argb (255, 0, 0, 255), d);
    blendPixelWithOpacity (d, argb (255, 10, 20, 30), 255);
    EXPECT_EQ (argb (255, 10, 20, 30), d);
    // Opacity 128 on an opaque source is the half-transparent case above.
    d = argb (255, 0, 0, 255);
    blendPixelWithOpacity (d, argb (255, 255, 0, 0), 128);
    // Opacity 128 on an opaque source blends exactly like source alpha 128.
    EXPECT_EQ (argb (255, 128, 0, 127), d);
}

TEST (BufferOperations, OverWithFloatOpacity)
{
    // Byte 0 is alpha and bytes 1 to 3 are red, green, blue, as the 255 kept in half[0] below
    // shows.
    juce::uint8 pixel[4] = { 255, 10, 20, 30 };
    blendPixelOverWithOpacity (pixel, 0.0f, argb (255, 200, 200, 200));
    EXPECT_EQ (10, pixel[1]);
    blendPixelOverWithOpacity (pixel, 1.0f, argb (255, 200, 100, 50));
    EXPECT_EQ (argb (255, 200, 100, 50), sxLoadPixel (pixel));

    juce::uint8 half[4] = { 255, 10, 20, 30 };
    blendPixelOverWithOpacity (half, 0.5f, argb (255, 200, 100, 50));
    EXPECT_EQ (255, half[0]);
    // At 0.5 the source gets weight 127 and the destination 128: red (127 * 200 + 128 * 10) / 255
    // = 104.
    EXPECT_EQ ((127 * 200 + 128 * 10) / 255, half[1]);
    EXPECT_EQ ((127 * 100 + 128 * 20) / 255, half[2]);
    EXPECT_EQ ((127 * 50 + 128 * 30) / 255, half[3]);
}

TEST (BufferOperations, ClippedRectangleCopies)
{
    const auto src = numbered (4, 3);

    SxImageRgbaBytes dst (5, 5);
    // Source corners (1, 1) and (2, 2), inclusive, are placed at (3, 4) in a 5 by 5 buffer.
    dst.copyRectFrom (src, 1, 1, 2, 2, 3, 4);
    // Source (1,1) lands at (3,4); (2,1) at (4,4); row 2 of the source would land below the buffer.
    EXPECT_EQ (argb (255, 1, 1, 7), dst.getPixel (3, 4));
    EXPECT_EQ (argb (255, 2, 1, 7), dst.getPixel (4, 4));
    int written = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            written += dst.getPixel (x, y) != 0;
    // Only two pixels land; the rest of the buffer stays zero.
    EXPECT_EQ (2, written);

    // A target wholly outside copies nothing, on either side.
    for (auto [dx, dy] : { std::pair { 10.0f, 0.0f }, { -10.0f, 0.0f }, { 0.0f, 7.0f }, { 0.0f, -9.0f } })
    {
        SxImageRgbaBytes untouched (5, 5);
        untouched.copyRectFrom (src, 0, 0, 3, 2, dx, dy);
        // An empty buffer's content bounds are (width, height, 0, 0), so this shows nothing was
        // written.
        EXPECT_EQ (SxBoundingBox (5, 5, 0, 0), untouched.getContentBounds());
    }

    // A rectangle reaching past the source's edge copies only what exists.
    SxImageRgbaBytes wide (6, 2);
    // Columns 2 to 9 of a 4-wide source: only 2 and 3 exist, landing at x = 0 and 1 of row 1.
    wide.copyRectFrom (src, 2, 0, 9, 0, 0, 1);
    EXPECT_EQ (argb (255, 3, 0, 7), wide.getPixel (1, 1));
    EXPECT_EQ (0u, wide.getPixel (2, 1));

    // Equal sizes at the origin: the whole buffer.
    SxImageRgbaBytes same (4, 3);
    same.copyRectFrom (src, 0, 0, 3, 2, 0, 0);
    // Corners (0, 0) and (3, 2) cover the whole 4 by 3 source, so the bytes match exactly.
    EXPECT_EQ (0, std::memcmp (same.pixels, src.pixels, src.getNumBytes()));

    SxImageAlphaByte mask (3, 3), smallMask (2, 2);
    smallMask.fill (9);
    // Only source (0, 0) lands, at (2, 2) of the 3 by 3 mask.
    mask.copyRectFrom (smallMask, 0, 0, 1, 1, 2, 2);
    EXPECT_EQ (9, mask.getValue (2, 2));
    EXPECT_EQ (0, mask.getValue (1, 1));

    SxFloatMap map (3, 3), smallMap (2, 2);
    smallMap.fill (0.5f);
    // A negative target clips the source's top-left: source (1, 1) lands at (0, 0), and (1, 0)
    // would need source (2, 1), which does not exist.
    map.copyRectFrom (smallMap, 0, 0, 1, 1, -1, -1);
    EXPECT_EQ (0.5f, map.getValue (0, 0));
    EXPECT_EQ (0.0f, map.getValue (1, 0));
}

TEST (BufferOperations, OverlapCopiesTouchOnlyTheOverlap)
{
    SxImageAlphaByte big (4, 4), target (3, 2), wider (5, 1);
    big.fill (5);
    // Copies the overlap of the two top-left corners, here all of the 3 by 2 target.
    target.copyPixelsFrom (big);
    EXPECT_EQ (5, target.getValue (2, 1));
    wider.fill (1);
    wider.copyPixelsFrom (target);
    EXPECT_EQ (5, wider.getValue (2, 0));
    // The wider target gets only its first three columns from the 3-wide source; column 3 keeps
    // its 1.
    EXPECT_EQ (1, wider.getValue (3, 0));

    SxImageRgbaBytes a (2, 2), b (3, 1);
    b.fill (argb (255, 1, 1, 1));
    copyImagePixels (a, b);
    EXPECT_EQ (argb (255, 1, 1, 1), a.getPixel (1, 0));
    // a is 2 by 2 and b is 3 by 1, so only the top row's two pixels are copied.
    EXPECT_EQ (0u, a.getPixel (0, 1));
}

TEST (BufferOperations, Rotations)
{
    const auto src = numbered (3, 2);
    std::unique_ptr<SxImageRgbaBytes> cw (src.createRotated90Clockwise()), ccw (src.createRotated90CounterClockwise()), half (src.createRotated180());

    ASSERT_EQ (2, cw->width);
    ASSERT_EQ (3, cw->height);
    EXPECT_EQ (src.getPixel (0, 1), cw->getPixel (0, 0));   // bottom-left comes to the top-left
    EXPECT_EQ (2, ccw->width);
    EXPECT_EQ (3, half->width);

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // For 3 by 2, clockwise sends (x, y) to (1 - y, x), counter-clockwise to (y, 2 - x),
            // and half a turn to (2 - x, 1 - y).
            EXPECT_EQ (src.getPixel (x, y), cw->getPixel (1 - y, x));
            EXPECT_EQ (src.getPixel (x, y), ccw->getPixel (y, 2 - x));
            EXPECT_EQ (src.getPixel (x, y), half->getPixel (2 - x, 1 - y));
        }
}

TEST (BufferOperations, ContentBoundsThresholds)
{
    SxImageRgbaBytes image (6, 4);
    // An empty buffer reports (width, height, 0, 0).
    EXPECT_EQ (SxBoundingBox (6, 4, 0, 0), image.getContentBounds());
    image.setPixel (argb (10, 255, 255, 255), 0, 0);   // not above 10
    image.setPixel (argb (11, 0, 0, 0), 4, 1);
    image.setPixel (argb (255, 0, 0, 0), 2, 2);
    // Only alpha above 10 counts, so the pixel at (0, 0) with alpha 10 is left out.
    EXPECT_EQ (SxBoundingBox (2, 1, 4, 2), image.getContentBounds());

    SxImageAlphaByte mask (5, 5);
    EXPECT_EQ (SxBoundingBox (5, 5, 0, 0), mask.getContentBounds());
    mask.setValue (0, 0, 200);
    mask.setValue (3, 4, 201);
    // For masks the threshold is above 200: 200 is ignored, 201 counts.
    EXPECT_EQ (SxBoundingBox (3, 4, 3, 4), mask.getContentBounds());
}

TEST (BufferOperations, FillsAndMasks)
{
    SxImageRgbaBytes image (4, 4);
    // The rectangle is clipped to the 4 by 4 buffer, filling x and y 2 to 3.
    image.fillRect ({ 2.0f, 2.0f, 10.0f, 10.0f }, argb (255, 1, 2, 3));
    EXPECT_EQ (argb (255, 1, 2, 3), image.getPixel (3, 3));
    EXPECT_EQ (0u, image.getPixel (1, 3));
    image.fillRect ({ 5.0f, 1.0f, 9.0f, 2.0f }, argb (255, 7, 7, 7));   // wholly outside: nothing
    EXPECT_EQ (SxBoundingBox (2, 2, 3, 3), image.getContentBounds());
    image.fillRect (SxBoundingBox::empty, argb (9, 9, 9, 9));   // the empty box means everything
    EXPECT_EQ (argb (9, 9, 9, 9), image.getPixel (0, 0));

    SxImageAlphaByte mask (4, 1);
    // Byte 3 keeps its initial value, so that pixel is not checked.
    mask.data[0] = 0; mask.data[1] = 255; mask.data[2] = 128;
    SxImageRgbaBytes target (4, 1);
    target.fill (argb (255, 0, 0, 255));
    target.fillColourThroughMask (argb (255, 255, 0, 0), mask);
    EXPECT_EQ (argb (255, 0, 0, 255), target.getPixel (0, 0));
    EXPECT_EQ (argb (255, 255, 0, 0), target.getPixel (1, 0));
    // Mask value 128 blends like the half-alpha case above.
    EXPECT_EQ (argb (255, 128, 0, 127), target.getPixel (2, 0));

    // Through-mask blend, in double precision with rounding.
    SxImageRgbaBytes src (4, 1), dst (4, 1);
    src.fill (argb (255, 200, 100, 0));
    dst.fill (argb (255, 0, 0, 200));
    dst.blendFromThroughMask (src, mask);
    EXPECT_EQ (argb (255, 0, 0, 200), dst.getPixel (0, 0));
    EXPECT_EQ (argb (255, 200, 100, 0), dst.getPixel (1, 0));
    // c = 128: each colour is (128 s + 127 d) / 255 rounded.
    EXPECT_EQ (argb (255, 100, 50, 100), dst.getPixel (2, 0));

    SxImageRgbaBytes flat (2, 1);
    flat.setPixel (argb (255, 1, 2, 3), 1, 0);
    flat.flattenOntoColour (argb (255, 40, 50, 60));
    // The transparent pixel takes the background colour; the opaque one keeps its own.
    EXPECT_EQ (argb (255, 40, 50, 60), flat.getPixel (0, 0));
    EXPECT_EQ (argb (255, 1, 2, 3), flat.getPixel (1, 0));

    SxImageRgbaBytes alphaSource (2, 1);
    alphaSource.setPixel (argb (128, 0, 0, 0), 0, 0);
    flat.multiplyAlpha (alphaSource);
    // Alpha 255 times the source's 128 gives 128, and times 0 gives 0; byte 4 is pixel 1's alpha.
    EXPECT_EQ (128, flat.getLinePointer (0)[0]);
    EXPECT_EQ (0, flat.getLinePointer (0)[4]);

    fadeImageAlpha (target, 0.5f);
    // Half of 255 is 127.5, stored as 127.
    EXPECT_EQ (127, target.getLinePointer (0)[0]);
}

TEST (BufferOperations, AlphaAndFloatHelpers)
{
    SxImageAlphaByte a (3, 1), b (3, 1);
    a.data[0] = 10; a.data[1] = 200; a.data[2] = 255;
    b.data[0] = 250; b.data[1] = 0; b.data[2] = 1;
    SxImageAlphaByte unchanged (a), replaced (a);
    mixAlphaImages (unchanged, 0.0f, b);
    mixAlphaImages (replaced, 1.0f, b);
    // Weight 0 keeps the first image and weight 1 replaces it by the second, byte for byte.
    EXPECT_EQ (0, std::memcmp (unchanged.data, a.data, 3));
    EXPECT_EQ (0, std::memcmp (replaced.data, b.data, 3));

    EXPECT_EQ (0, clampToByte (-5));
    EXPECT_EQ (255, clampToByte (300));

    SxImageRgbaBytes rgba (2, 1);
    rgba.setPixel (argb (9, 30, 60, 91), 1, 0);
    SxImageAlphaByte grey;
    grey.setFromGrey (rgba);
    // Grey is (30 + 60 + 91) / 3 = 60, truncated from 60.33.
    EXPECT_EQ (60, grey.getValue (1, 0));
    grey.setFromAlphaChannel (rgba);
    EXPECT_EQ (9, grey.getValue (1, 0));

    SxFloatMap map (3, 1);
    map.values[0] = -2; map.values[1] = 1; map.values[2] = 3;
    // Adding minus the minimum, here 2, turns -2, 1, 3 into 0, 3, 5.
    map.shiftToNonNegative();
    EXPECT_EQ (0.0f, map.values[0]);
    EXPECT_EQ (3.0f, map.values[1]);
    EXPECT_EQ (5.0f, map.values[2]);
    EXPECT_EQ (std::make_pair (0.0f, 5.0f), map.getRange());
    // An empty map returns the starting values of the search, 65535 and -65535, inverted so any
    // value would replace them.
    EXPECT_EQ (std::make_pair (65535.0f, -65535.0f), SxFloatMap().getRange());

    SxImageAlphaByte mask (2, 1);
    mask.data[1] = 51;
    map.setFromAlphaImage (mask);
    // Mask bytes map to 0..1: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ (0.2f, map.values[1]);
    // The mask is two wide, so the third value keeps its 5.
    EXPECT_EQ (5.0f, map.values[2]);
}
