// The woven-paper shadow march on the CPU: its arithmetic, the side the shadow falls on, and the blend.
#include <gtest/gtest.h>

#include "core/SxImageAlphaByte.h"
#include "gpu/GPUImageRenderShadowPaperDualDepth.h"
#include "tests/gpu/ShadowPaperFixtures.h"

#include <cmath>
#include <limits>

using namespace shadowpaper;

namespace
{
ShadowPaperSettings cpuOnly()
{
    ShadowPaperSettings settings;
    settings.path = ShadowPaperSettings::Path::cpu;
    settings.cpuThreads = 2;
    return settings;
}
} // namespace

TEST (ShadowPaperMarch, TileSizeFollowsTheTextureLimit)
{
    EXPECT_EQ (getShadowPaperTileSize (8192), 2000);
    EXPECT_EQ (getShadowPaperTileSize (2048), 1945);
    EXPECT_EQ (getShadowPaperTileSize (2106), 2000);
}

// The margin follows the shadow's reach, but a tile and its two margins never outgrow the texture limit.
TEST (ShadowPaperMarch, OverlapFollowsTheReachWithinTheTextureLimit)
{
    EXPECT_EQ (getShadowPaperOverlap (0.25f, -0.1f, 2000, 8192, 5000), 30);
    EXPECT_EQ (getShadowPaperOverlap (-20.0f, 0.0f, 2000, 8192, 5000), 2005);
    EXPECT_EQ (getShadowPaperOverlap (-40.0f, 0.0f, 2000, 8192, 5000), 3096);
    EXPECT_EQ (getShadowPaperOverlap (-40.0f, 0.0f, 1945, 2048, 5000), 51);
    EXPECT_EQ (getShadowPaperOverlap (-40.0f, 0.0f, 2000, 0, 5000), 4005);
    EXPECT_EQ (getShadowPaperOverlap (1.0e30f, 0.0f, 2000, 0, 300), 300);
    EXPECT_EQ (getShadowPaperOverlap (std::numeric_limits<float>::quiet_NaN(), 0.0f, 2000, 8192, 5000), 3096);
}

TEST (ShadowPaperMarch, StepCountIs254Or255AndZeroForFlatRanges)
{
    bool saw254 = false, saw255 = false;
    for (float range = 0.01f; range < 1000.0f; range *= 1.37f)
    {
        const int n = ShadowPaperMarch::stepCountFor (range);
        EXPECT_EQ (n, (int) (1.0f / ((range / 255.0f) / range))) << range;
        saw254 |= n == 254;
        saw255 |= n == 255;
    }
    EXPECT_TRUE (saw254 && saw255);

    for (float flat : { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e-44f })
        EXPECT_EQ (ShadowPaperMarch::stepCountFor (flat), 0) << flat;
}

TEST (ShadowPaperMarch, DepthImageNormalisesBothMapsByTheFirstMapsRange)
{
    SxFloatMap top (3, 1), bottom (3, 1);
    top.setValue (0, 0, 10.0f);
    top.setValue (1, 0, 15.0f);
    top.setValue (2, 0, 20.0f);
    bottom.setValue (0, 0, 5.0f);   // below the first map: clamped to 0
    bottom.setValue (1, 0, 12.5f);
    bottom.setValue (2, 0, 30.0f);  // above it: clamped to 255
    const auto shading = makeShading (0.0f);
    const auto march = ShadowPaperMarch::forTile (top, *shading, 0, 1.0f, 1.0f);
    ASSERT_FALSE (march.isFlat());
    SxImageRgbaBytes image;
    march.fillDepthImage (top, bottom, image);
    const juce::uint8* p = image.getPixels();
    EXPECT_EQ (p[1], 0);
    EXPECT_EQ (p[5], 127);
    EXPECT_GE (p[9], 254);
    EXPECT_EQ (p[2], 0);
    EXPECT_EQ (p[6], 63);
    EXPECT_EQ (p[10], 255);
    EXPECT_EQ (p[0] | p[3] | p[4] | p[7], 0);
}

// Azimuth 0 points the light along +x: the block's shadow falls on its left (smaller x), none on its right.
TEST (ShadowPaperMarch, RaisedBlockLitFromAzimuthZeroShadowsItsLeftSide)
{
    const auto depth = makeBlock (256, 32, 120, 140, 40.0f);
    const auto shading = makeShading (0.0f);
    SxImageAlphaByte mask;
    ASSERT_TRUE (renderShadowPaperMask (depth, depth, *shading, 0, 1.0f, mask, cpuOnly()));

    EXPECT_EQ (mask.getValue (118, 16), 255);
    EXPECT_EQ (mask.getValue (100, 16), 255);
    EXPECT_EQ (mask.getValue (141, 16), 0);
    EXPECT_EQ (mask.getValue (200, 16), 0);
    EXPECT_EQ (mask.getValue (130, 16), 0); // the block's top sees the light
    EXPECT_EQ (mask.getValue (5, 16), 0);   // beyond the shadow's reach

    // Azimuth 0.25 turns the light to +y: the shadow leaves the rows and the columns keep none.
    SxImageAlphaByte turned;
    ASSERT_TRUE (renderShadowPaperMask (depth, depth, *makeShading (0.25f), 0, 1.0f, turned, cpuOnly()));
    EXPECT_EQ (turned.getValue (100, 16), 0);
}

TEST (ShadowPaperMarch, FlatMapsAndMissingLightsLeaveThePictureUnchanged)
{
    auto picture = makePicture (40, 30);
    const SxImageRgbaBytes original (picture);
    SxFloatMap flat (80, 60);
    flat.fill (3.0f);
    renderShadowPaperTiled (picture, flat, flat, *makeShading (0.0f), 0, 1.0f, cpuOnly());
    EXPECT_EQ (0, std::memcmp (picture.getPixels(), original.getPixels(), original.getNumBytes()));

    const auto block = makeBlock (80, 60, 30, 50, 40.0f);
    renderShadowPaperTiled (picture, block, block, *makeShading (0.0f, 0), 0, 1.0f, cpuOnly());
    EXPECT_EQ (0, std::memcmp (picture.getPixels(), original.getPixels(), original.getNumBytes()));

    SxImageAlphaByte mask;
    EXPECT_FALSE (renderShadowPaperMask (flat, flat, *makeShading (0.0f), 0, 1.0f, mask, cpuOnly()));
    EXPECT_EQ (mask.getWidth(), 80);
}

// Mask 0 keeps a pixel, mask 255 lays the light's shadow colour at alpha int (shadowStrength x 255); an
// index past the last light takes the last light's colour.
TEST (ShadowPaperMarch, BlendsTheClampedLightsColourThroughTheMask)
{
    const auto depth = makeBlock (256, 32, 120, 140, 40.0f);
    const auto shading = makeShading (0.0f, 2);
    auto picture = makePicture (256, 32);
    const SxImageRgbaBytes original (picture);
    renderShadowPaperTiled (picture, depth, depth, *shading, 3, 1.0f, cpuOnly());

    EXPECT_EQ (picture.getPixel (100, 16), fullyShadowed (original.getPixel (100, 16), *shading->lights[1]));
    EXPECT_NE (picture.getPixel (100, 16), original.getPixel (100, 16));
    EXPECT_EQ (picture.getPixel (200, 16), original.getPixel (200, 16));
}

// The CPU twin gives the same mask on any number of threads and any tiling whose tiles hold the extremes.
TEST (ShadowPaperMarch, ThreadsAndTilesDoNotChangeTheMask)
{
    SxFloatMap top, bottom;
    makeWeave (300, 260, 30.0f, top, bottom);
    const auto shading = makeShading (0.1f);
    auto settings = cpuOnly();
    SxImageAlphaByte reference, other;
    settings.cpuThreads = 1;
    ASSERT_TRUE (renderShadowPaperMask (top, bottom, *shading, 0, 1.0f, reference, settings));
    settings.cpuThreads = 4;
    settings.tileSize = 128;
    ASSERT_TRUE (renderShadowPaperMask (top, bottom, *shading, 0, 1.0f, other, settings));

    int shadowed = 0, differing = 0;
    for (size_t i = 0; i < reference.getNumBytes(); ++i)
    {
        shadowed += reference.getData()[i] != 0;
        differing += reference.getData()[i] != other.getData()[i];
    }
    EXPECT_GT (shadowed, (int) reference.getNumBytes() / 20);
    EXPECT_LE (differing, (int) reference.getNumBytes() / 1000);
}
