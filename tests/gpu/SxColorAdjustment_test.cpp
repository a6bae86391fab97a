/*
 * Tests the colour adjustment routines on pixels stored as alpha, red, green and blue bytes in
 * that order. It covers integer HSL conversion both ways and saturation changes, including that
 * the saturation cache gives each thread its own result. It also covers per-hue-range lightness
 * and hue shifts with overlap, and colorizing both raw byte arrays and image buffers.
 */
#include <gtest/gtest.h>

#include "gpu/SxColorAdjustment.h"

#include "core/SxImageRgbaBytes.h"

#include <thread>

namespace
{
// The field order matches the four bytes the pixel functions read, so the address of a is the
// start of the pixel.
struct Pixel { uint8_t a, r, g, b; };

Pixel saturate (Pixel p, float amount)
{
    adjustPixelSaturation (&p.a, amount);
    return p;
}
} // namespace

TEST (SxColorAdjustment, HslRoundTripKeepsColours)
{
    // Steps of 15, 17 and 51 divide 255 exactly, so each channel is sampled from 0 through 255,
    // giving 18 x 16 x 6 colours.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51)
            {
                int h, s, l, r2, g2, b2;
                rgbToHsl (r, g, b, h, s, l);
                ASSERT_TRUE (h >= 0 && h <= 255 && s >= 0 && s <= 255 && l >= 0 && l <= 255);
                hslToRgb (h, s, l, r2, g2, b2);
                // Integer hue steps of 1/42.5 of a sector cost a few levels.
                EXPECT_NEAR (r2, r, 5);
                EXPECT_NEAR (g2, g, 5);
                EXPECT_NEAR (b2, b, 5);
            }

    int h, s, l;
    // Pure red gives hue 0, full saturation and lightness 128, the rounded (255 + 0) / 2. Pure
    // blue sits two thirds of the way round the circle, at 255 x 2 / 3 = 170.
    rgbToHsl (255, 0, 0, h, s, l);
    EXPECT_EQ (h, 0);
    EXPECT_EQ (s, 255);
    EXPECT_EQ (l, 128);
    rgbToHsl (0, 0, 255, h, s, l);
    EXPECT_EQ (h, 170);
}

TEST (SxColorAdjustment, SaturationMinusOneGivesGrey)
{
    for (const Pixel p : { Pixel { 255, 200, 30, 90 }, Pixel { 17, 0, 255, 10 }, Pixel { 128, 40, 41, 200 } })
    {
        // Amount -1 removes all saturation. Each channel becomes the HSL lightness, for example
        // (200 + 30) / 2 = 115 for the first pixel, and alpha is untouched.
        const auto grey = saturate (p, -1.0f);
        EXPECT_EQ (grey.r, grey.g);
        EXPECT_EQ (grey.g, grey.b);
        EXPECT_EQ (grey.a, p.a);
        int h, s, l;
        rgbToHsl (p.r, p.g, p.b, h, s, l);
        EXPECT_EQ (grey.r, l);
    }
}

TEST (SxColorAdjustment, SaturationZeroKeepsAndGreyStaysGrey)
{
    const Pixel colour { 255, 200, 30, 90 };
    // Amount 0 should leave the colour as it is, up to the rounding of the HSL round trip.
    const auto same = saturate (colour, 0.0f);
    EXPECT_NEAR (same.r, colour.r, 2);
    EXPECT_NEAR (same.g, colour.g, 2);
    EXPECT_NEAR (same.b, colour.b, 2);

    for (float amount : { -1.0f, -0.3f, 0.5f, 1.0f })
    {
        // A grey has no saturation to scale, so every amount leaves 77 in each channel.
        const auto grey = saturate (Pixel { 9, 77, 77, 77 }, amount);
        EXPECT_EQ (grey.r, 77);
        EXPECT_EQ (grey.g, 77);
        EXPECT_EQ (grey.b, 77);
    }

    // Positive amounts saturate: s' = min(255, s * (255 + v) / 255).
    int h, s, l, h2, s2, l2;
    rgbToHsl (colour.r, colour.g, colour.b, h, s, l);
    const auto more = saturate (Pixel { 255, 150, 100, 120 }, 0.5f);
    // The saturation used below is that of (150, 100, 120). It replaces the values just read for
    // the first colour.
    rgbToHsl (150, 100, 120, h, s, l);
    rgbToHsl (more.r, more.g, more.b, h2, s2, l2);
    // Amount 0.5 maps to v = 127, so saturation grows by 382 / 255, about 1.5 times, capped at
    // 255.
    EXPECT_NEAR (s2, std::min (255, s * (255 + 127) / 255), 2);
    EXPECT_NEAR (l2, l, 1);
}

TEST (SxColorAdjustment, SaturationCacheIsPerThread)
{
    // Two threads alternating different amounts must each get their own result every time.
    const Pixel p { 255, 180, 60, 90 };
    const auto expectedGrey = saturate (p, -1.0f);
    const auto expectedVivid = saturate (p, 0.8f);
    bool greyOk = true, vividOk = true;
    // Each flag is written by one thread only and read after join, so no locking is needed.
    std::thread a ([&] { for (int i = 0; i < 20000; ++i) { const auto q = saturate (p, -1.0f); greyOk &= q.r == expectedGrey.r && q.g == expectedGrey.g; } });
    std::thread b ([&] { for (int i = 0; i < 20000; ++i) { const auto q = saturate (p, 0.8f); vividOk &= q.r == expectedVivid.r && q.g == expectedVivid.g; } });
    a.join();
    b.join();
    EXPECT_TRUE (greyOk);
    EXPECT_TRUE (vividOk);
}

TEST (SxColorAdjustment, HueRangesAndOverlapBlend)
{
    SxHslAdjustment adjustment;
    adjustment.lightness[3] = 100.0; // greens only: half way to white (+127)
    adjustment.buildTables();
    Pixel green { 255, 20, 200, 20 }, red { 255, 200, 20, 20 };
    adjustment.adjustPixel (&green.a);
    adjustment.adjustPixel (&red.a);
    int h, s, l;
    rgbToHsl (green.r, green.g, green.b, h, s, l);
    // Green (20, 200, 20) has lightness 110. Moving it half way to white gives 110 + 145 x 127 /
    // 255 = 182, while its hue stays at 85, one third of the way round.
    EXPECT_NEAR (l, 110 + (255 - 110) * 127 / 255, 1);
    EXPECT_NEAR (h, 85, 1);
    // Red lies outside the green range, so its channels and alpha stay put.
    EXPECT_NEAR (red.r, 200, 2);
    EXPECT_NEAR (red.g, 20, 2);
    EXPECT_EQ (red.a, 255);

    // With an overlap, a hue at the greens' end takes half of their change.
    adjustment.overlap = 50.0;
    adjustment.buildTables();
    Pixel edge { 255, 20, 200, 110 };
    rgbToHsl (edge.r, edge.g, edge.b, h, s, l);
    // The assertion pins the test colour's hue at 106, so the halved change checked below applies
    // to exactly that hue.
    ASSERT_EQ (h, 106);
    adjustment.adjustPixel (&edge.a);
    int h2, s2, l2;
    rgbToHsl (edge.r, edge.g, edge.b, h2, s2, l2);
    EXPECT_NEAR (l2, l + (255 - l) * 127 / 255 / 2, 2);

    // A hue past the last range is a red again; the hue shift wraps around the circle.
    SxHslAdjustment shift;
    shift.hue[0] = 360.0;
    shift.buildTables();
    // A shift of 360 is a full turn, so hue 10 maps back to 10. Hue 0 maps to 255, the same point
    // of the circle from the other end.
    EXPECT_EQ (shift.hueTransfer[0][10], 10);
    EXPECT_EQ (shift.hueTransfer[0][0], 255);
}

TEST (SxColorAdjustment, ColorizeKeepsBlackWhiteAndAlpha)
{
    // Red 0x20 lands in bits 8 to 15, green 0x80 in bits 16 to 23, blue 0xff in bits 24 to 31, and
    // alpha in the low byte.
    const uint32_t colour = toPixelValue (juce::Colour ((juce::uint8) 0x20, (juce::uint8) 0x80, (juce::uint8) 0xff, (juce::uint8) 0xff));
    EXPECT_EQ (colour, 0xff8020ffu);

    // Four pixels as alpha, red, green and blue bytes: black, white, mid grey and a fully
    // transparent colour.
    uint8_t pixels[] = { 10, 0, 0, 0,   200, 255, 255, 255,   77, 128, 128, 128,   0, 30, 60, 90 };
    colorizeImage (pixels, 4, 1.0f, colour);
    const uint8_t expectedStart[] = { 10, 0, 0, 0, 200, 255, 255, 255 };
    // Black and white keep their values under a full-strength colorize.
    EXPECT_TRUE (std::equal (expectedStart, expectedStart + 8, pixels));
    // Grey 128 becomes the colour moved a little towards white.
    EXPECT_EQ (pixels[8], 77);
    EXPECT_NEAR (pixels[9], 0x20, 2);
    EXPECT_NEAR (pixels[10], 0x80, 2);
    EXPECT_GE (pixels[11], 0xff - 1);
    // A pixel with zero alpha stays at zero alpha.
    EXPECT_EQ (pixels[12], 0);

    uint8_t untouched[] = { 5, 30, 60, 90 };
    // An amount of 0 leaves the colour channels as they were.
    colorizeImage (untouched, 1, 0.0f, colour);
    EXPECT_EQ (untouched[1], 30);
    EXPECT_EQ (untouched[3], 90);
}

TEST (SxColorAdjustment, ColorizeABuffer)
{
    SxImageRgbaBytes picture (3, 1);
    picture.setPixel (0x00000010u, 0, 0);     // transparent black
    picture.setPixel (0xffffff80u, 1, 0);     // half-transparent white
    picture.setPixel (0x80808040u, 2, 0);     // grey 128
    colorizeImage (&picture, 1.0f, juce::Colour (0xff2080ff)); // ARGB: red 0x20, green 0x80, blue 0xff
    EXPECT_EQ (picture.getPixel (0, 0), 0x00000010u);
    EXPECT_EQ (picture.getPixel (1, 0), 0xffffff80u);
    // Alpha 0x40 survives, and the red byte in bits 8 to 15 ends near the colour's red, 0x20.
    EXPECT_EQ (picture.getPixel (2, 0) & 0xffu, 0x40u);
    EXPECT_NEAR ((int) ((picture.getPixel (2, 0) >> 8) & 0xffu), 0x20, 2);
}
