// CPU illumination: band split, per-pixel shading and the banded driver.
#include <gtest/gtest.h>

#include "core/SxBoundingBox.h"
#include "core/SxFloatMap.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxMaterial.h"
#include "gpu/SxShading.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
juce::uint32 argb (int a, int r, int g, int b)
{
    // This thin wrapper makes pixel literals read in the argument order of sxMakePixel.
    return sxMakePixel (a, r, g, b);
}

int channel (juce::uint32 colour, int shift)
{
    // Shift 0 picks the byte the tests below treat as alpha; 8, 16 and 24 pick the colour bytes.
    return (int) ((colour >> shift) & 0xffu);
}

// A noisy picture over a bumpy relief: every band boundary and every neighbour matters.
struct Scene
{
    Scene (int w, int h) : picture (w, h), relief (w, h), mask (w, h)
    {
        // The fixed seed makes every Scene of a given size identical. Tests rely on this when they
        // build several scenes and compare the results.
        juce::Random random (1234);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                picture.setPixel (argb (128 + random.nextInt (128), random.nextInt (256), random.nextInt (256),
                                       random.nextInt (256)),
                                  x, y);
                // Heights lie in [0, 6). The mask is 0 wherever x + y is a multiple of 5, for
                // example (0, 0) and (1, 4), so masked-out pixels occur in every row.
                relief.values[y * w + x] = random.nextFloat() * 6.0f;
                mask.data[y * w + x] = (juce::uint8) ((x + y) % 5 == 0 ? 0 : random.nextInt (256));
            }
    }

    std::vector<juce::uint32> pixels() const
    {
        std::vector<juce::uint32> all;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                all.push_back (picture.getPixel (x, y));
        return all;
    }

    SxImageRgbaBytes picture;
    SxFloatMap relief;
    SxImageAlphaByte mask;
};

struct ProcessorCountReset
{
    // Resets the processor count to 0 when the test exits, including after a failed assertion, so
    // later tests never inherit a forced count.
    ~ProcessorCountReset() { SxShading::setProcessorCount (0); }
};
} // namespace

TEST (IlluminationBands, SplitFollowsProcessorCount)
{
    struct Case
    {
        int height, processors;
        std::vector<std::pair<int, int>> bands;
    };
    // Each case fixes the exact inclusive first and last rows. The split need not give one band
    // per processor: 16 rows on 3 processors give four bands, the last taking rows 10 to 15.
    const Case cases[] = {
        { 9, 4, { { 0, 1 }, { 2, 2 }, { 3, 3 }, { 4, 8 } } },
        { 5, 2, { { 0, 1 }, { 2, 4 } } },
        { 7, 1, { { 0, 6 } } },
        { 16, 3, { { 0, 3 }, { 4, 6 }, { 7, 9 }, { 10, 15 } } },
    };
    for (const auto& c : cases)
    {
        const auto bands = SxShading::splitIntoBands (c.height, c.processors);
        ASSERT_EQ (bands.size(), c.bands.size()) << c.height << " rows on " << c.processors;
        for (size_t i = 0; i < bands.size(); ++i)
        {
            EXPECT_EQ (bands[i].firstRow, c.bands[i].first) << c.height << " rows on " << c.processors << ", band " << i;
            EXPECT_EQ (bands[i].lastRow, c.bands[i].second) << c.height << " rows on " << c.processors << ", band " << i;
        }
    }
}

TEST (IlluminationBands, EveryRowLitExactlyOnce)
{
    // Over 1..8 processors and heights 1..64, bands must stay inside the picture and must neither
    // skip nor overlap a row.
    for (int processors = 1; processors <= 8; ++processors)
        for (int height = 1; height <= 64; ++height)
        {
            std::vector<int> hits ((size_t) height, 0);
            for (const auto& band : SxShading::splitIntoBands (height, processors))
                for (int row = band.firstRow; row <= band.lastRow; ++row)
                {
                    ASSERT_GE (row, 0);
                    ASSERT_LT (row, height);
                    ++hits[(size_t) row];
                }
            for (int row = 0; row < height; ++row)
                EXPECT_EQ (hits[(size_t) row], 1) << "row " << row << " of " << height << " on " << processors;
        }
}

TEST (Illumination, SameBytesOnAnyProcessorCountWithRefraction)
{
    ProcessorCountReset reset;
    SxShading shading;
    shading.caustic = 0.7f;
    // A type 1 light, refraction 3 and caustic 0.7 make pixels read their neighbours, so any
    // difference between band splits would show at band edges.
    auto* pool = new SxLight (argb (200, 255, 200, 90), 0.1f, 0.3f);
    pool->lightType = 1;
    shading.lights.add (pool);

    SxMaterial material;
    material.refraction = 3.0f;

    std::vector<juce::uint32> results[3];
    const int counts[] = { 1, 2, 4 };
    for (int i = 0; i < 3; ++i)
    {
        // A fresh Scene is needed each time because illuminate writes into the picture it reads.
        // The seed makes all three inputs the same.
        Scene scene (23, 41);
        // The order used throughout: prepare the material on the relief, then call prepareLights
        // on the picture, and only then illuminate.
        material.prepare (&scene.relief, true);
        shading.prepareLights (&scene.picture, &material, true);
        SxShading::setProcessorCount (counts[i]);
        shading.illuminate (&scene.picture, &scene.picture, &scene.mask, &scene.relief, &material, 0.9f, nullptr);
        results[i] = scene.pixels();
    }
    EXPECT_EQ (results[0], results[1]);
    EXPECT_EQ (results[0], results[2]);

    // Refraction samples the picture as it was before lighting.
    Scene scene (23, 41);
    material.prepare (&scene.relief, true);
    shading.prepareLights (&scene.picture, &material, true);
    const SxImageRgbaBytes unlit (scene.picture);
    // Lighting from a separate unlit copy, up to column 22 and row 40 of the 23 x 41 picture, must
    // match the in-place banded run. So in-place lighting must sample the picture as it was before
    // lighting.
    shading.illuminateRows (&unlit, &scene.picture, &scene.mask, &scene.relief, &material, 0.9f, 0, 0, 22, 40);
    EXPECT_EQ (scene.pixels(), results[0]);
}

TEST (Illumination, RowPathMatchesPixelPath)
{
    // Whole rows are lit by a vectorised path when nothing but directional lights act; a pool
    // light of zero intensity changes no pixel but sends every pixel through shadePixel's
    // arithmetic. Both must give the same bytes, highlights, caustic, mask and strength included.
    SxShading shading;
    shading.caustic = 0.8f;
    shading.lights.add (new SxLight (sxMakePixel (200, 255, 180, 60), 0.3f, 0.2f));
    // lights[1] is the light just added; lights[0] is the light a new SxShading already holds.
    shading.lights[1]->lightStrength = 1.7f;
    SxMaterial material;
    material.gloss = 0.3f;

    SxLight* dark = nullptr;
    std::vector<juce::uint32> results[2];
    for (int pass = 0; pass < 2; ++pass)
    {
        Scene scene (23, 17);
        if (pass == 1)
        {
            // Added only on the second pass and kept for it, the zero-intensity pool light changes
            // no pixel but sends both illuminate calls through the per-pixel path.
            dark = new SxLight (sxMakePixel (0, 255, 255, 255), 0.0f, 1.0f);
            dark->lightType = 1;
            shading.lights.add (dark);
        }
        material.prepare (&scene.relief, true);
        shading.prepareLights (&scene.picture, &material, true);
        shading.illuminate (&scene.picture, &scene.picture, &scene.mask, &scene.relief, &material, 0.85f, nullptr);
        SxBoundingBox area (3.0f, 2.0f, 21.0f, 9.0f);
        // The second call relights a partial area without a mask at strength 1, so the two paths
        // must also agree on clipped areas.
        shading.illuminate (&scene.picture, &scene.picture, nullptr, &scene.relief, &material, 1.0f, &area);
        results[pass] = scene.pixels();
    }
    EXPECT_EQ (results[0], results[1]);
}

TEST (Illumination, AreaIsClippedAndLitAlone)
{
    Scene scene (20, 12);
    const auto before = scene.pixels();
    SxShading shading;
    SxMaterial material;
    material.prepare (&scene.relief, true);
    shading.prepareLights (&scene.picture, &material, true);

    SxBoundingBox area (15.0f, -4.0f, 40.0f, 3.0f);
    // illuminate clips the area in place to the 20 x 12 picture: y0 of -4 becomes 0 and x1 of 40
    // becomes the last column, 19.
    shading.illuminate (&scene.picture, &scene.picture, nullptr, &scene.relief, &material, 1.0f, &area);
    EXPECT_EQ (area.x0, 15.0f);
    EXPECT_EQ (area.y0, 0.0f);
    EXPECT_EQ (area.x1, 19.0f);
    EXPECT_EQ (area.y1, 3.0f);

    const auto after = scene.pixels();
    int changedInside = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const auto i = (size_t) (y * 20 + x);
            // Inside the clipped area means x >= 15 and y <= 3. Every pixel outside it must be
            // unchanged, and at least one inside must differ.
            if (x >= 15 && y <= 3)
                changedInside += after[i] != before[i] ? 1 : 0;
            else
                EXPECT_EQ (after[i], before[i]) << x << ", " << y;
        }
    EXPECT_GT (changedInside, 0);
}

TEST (Illumination, AmbientOnlyReproducesColourAndMaskZeroLeavesPixel)
{
    Scene scene (16, 16);
    // Forcing masks to 0 or 255 means each pixel is either left alone or fully lit, with no
    // partial blend.
    for (int i = 0; i < 256; ++i)
        if (scene.mask.data[i] != 0)
            scene.mask.data[i] = 255;
    const auto before = scene.pixels();
    SxShading shading;
    shading.removeAllLights();
    shading.ambientLight = argb (255, 255, 255, 255);
    SxMaterial material;
    material.prepare (&scene.relief, true);
    // With no lights, white ambient and no exposure correction, lighting must return each colour
    // within one step and alpha exactly.
    shading.prepareLights (&scene.picture, &material, false);

    shading.illuminate (&scene.picture, &scene.picture, &scene.mask, &scene.relief, &material, 1.0f, nullptr);
    const auto after = scene.pixels();
    for (size_t i = 0; i < before.size(); ++i)
    {
        if (scene.mask.data[i] == 0)
        {
            EXPECT_EQ (after[i], before[i]) << i;
            continue;
        }
        EXPECT_EQ (channel (after[i], 0), channel (before[i], 0)) << "alpha is restored, pixel " << i;
        for (int shift = 8; shift < 32; shift += 8)
            EXPECT_NEAR (channel (after[i], shift), channel (before[i], shift), 1) << i;
    }
}

TEST (Illumination, FlatReliefFacesTheViewer)
{
    // On a flat relief the normal is (0, 0, 1), so a light at half elevation gives
    // d = sin (pi / 4) on every pixel, border included.
    SxImageRgbaBytes picture (3, 3);
    SxFloatMap relief (3, 3);
    for (int i = 0; i < 9; ++i)
    {
        picture.setPixel (argb (255, 100, 100, 100), i % 3, i / 3);
        relief.values[i] = 4.0f;
    }
    SxShading shading;
    shading.ambientLight = argb (0, 0, 0, 0);
    shading.lights[0]->lightColor = argb (255, 255, 255, 255);
    // Strength 0.75 gives a prepared factor of 1 by the 0.5 / 0.75 rule checked in
    // PreparedColours. Zero ambient and zero specular leave only the diffuse term.
    shading.lights[0]->lightStrength = 0.75f;
    SxMaterial material;
    material.specular = 0.0f;
    material.prepare (&relief, true);
    shading.prepareLights (&picture, &material, false);

    shading.illuminate (&picture, &picture, nullptr, &relief, &material, 1.0f, nullptr);
    // 100 / 255 * 0.7071 * 255 = 70.7, truncated.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (picture.getPixel (i % 3, i / 3), argb (255, 70, 70, 70)) << i;
}

TEST (Illumination, EdgeColumnsRepeatTheirNeighbour)
{
    // A ramp lit from the side: inside, the slope spans two steps of the ramp; at the picture's
    // edges the missing neighbour repeats the edge sample, so the slope there spans one step.
    SxImageRgbaBytes picture (8, 1);
    SxFloatMap relief (8, 1);
    for (int x = 0; x < 8; ++x)
    {
        picture.setPixel (argb (255, 255, 255, 255), x, 0);
        relief.values[x] = 6.4f * (float) x;
    }
    SxShading shading;
    shading.ambientLight = argb (0, 0, 0, 0);
    shading.lights[0]->azimuth = 0.5f; // towards -x, where the ramp is low
    // Elevation 0 keeps the light horizontal, so only the slope along x lights the ramp.
    shading.lights[0]->elevation = 0.0f;
    shading.lights[0]->lightColor = argb (255, 255, 255, 255);
    shading.lights[0]->lightStrength = 0.75f;
    SxMaterial material;
    material.specular = 0.0f;
    material.prepare (&relief, true);
    shading.prepareLights (&picture, &material, false); // flat z of the normal: 12.8

    shading.illuminate (&picture, &picture, nullptr, &relief, &material, 1.0f, nullptr);
    // Inside, the slope spans 12.8 against the normal z of 12.8, giving 255 * 12.8 / 18.10 = 180.
    // At the edges it spans 6.4, giving 255 * 6.4 / 14.31 = 114.
    const int inside = (int) (255.0 * 12.8 / std::hypot (12.8, 12.8));
    const int edge = (int) (255.0 * 6.4 / std::hypot (6.4, 12.8));
    for (int x = 0; x < 8; ++x)
        EXPECT_NEAR (channel (picture.getPixel (x, 0), 8), x == 0 || x == 7 ? edge : inside, 1) << x;
}

TEST (ShadePixel, AmountZeroPoolFalloffAndTranslucency)
{
    SxShading shading;
    shading.removeAllLights();
    shading.ambientLight = argb (0, 0, 0, 0);
    auto* pool = new SxLight (argb (255, 255, 255, 255), 0.0f, 1.0f); // overhead: centre of the picture
    pool->lightType = 1;
    // 1 / 0.7 cancels the 0.7 factor that PreparedColours shows on pool intensity, so the prepared
    // intensity is 1.
    pool->lightStrength = 1.0f / 0.7f;
    pool->featherDistance = 0.5f;
    shading.lights.add (pool);
    SxMaterial material;
    material.prepare (nullptr, true);
    // The size overload prepares a 100 x 100 picture without an image. The pool then sits over
    // (50, 50), from where the positions below are measured.
    shading.prepareLights (100, 100, false);

    const float up[3] = { 0.0f, 0.0f, 1.0f };
    const juce::uint32 grey = argb (255, 80, 80, 80);

    juce::uint32 colour = grey;
    // An amount of 0 must leave the colour untouched, whatever the lights are.
    shading.shadePixel (nullptr, &colour, up, &material, 0.0f, 0.0f, 50.0f, 50.0f);
    EXPECT_EQ (colour, grey);

    // At the centre f = 1: the pool colour replaces the unlit black.
    colour = grey;
    shading.shadePixel (nullptr, &colour, up, &material, 1.0f, 0.0f, 50.0f, 50.0f);
    EXPECT_EQ (channel (colour, 8), 255);

    // At 3/4 of the radius (50) f = 0.5, on alpha and colour alike.
    colour = argb (0, 0, 0, 0);
    shading.shadePixel (nullptr, &colour, up, &material, 1.0f, 0.0f, 50.0f + 37.5f, 50.0f);
    EXPECT_NEAR (channel (colour, 0), 127, 1);
    EXPECT_NEAR (channel (colour, 8), 127, 1);

    // Beyond the radius nothing lights, so only the pixel's own alpha remains.
    colour = argb (100, 10, 10, 10);
    // (0, 0) is about 70.7 from the centre, which is past the radius of 50.
    shading.shadePixel (nullptr, &colour, up, &material, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (channel (colour, 0), 100, 1);
    EXPECT_EQ (channel (colour, 8), 0);
}

TEST (ShadePixel, ReflectionMixSaturates)
{
    // An overlay mixed in far beyond 1 drives the channels past 255; they stop at 255 (and at 0
    // on the other side) instead of wrapping.
    SxShading shading;
    shading.removeAllLights();
    shading.ambientLight = argb (255, 255, 255, 255);
    shading.prepareLights (4, 4, false);
    SxImageRgbaBytes overlay (2, 2);
    for (int i = 0; i < 4; ++i)
        overlay.setPixel (argb (255, 255, 0, 128), i % 2, i / 2);
    SxMaterial material;
    material.overlayImage = &overlay;
    // A mix this large pushes every channel the overlay changes far out of byte range. The checks
    // therefore show clamping at 255 and 0 rather than wrap-around.
    material.overlayMix = 1.0e10f;
    material.prepare (nullptr, true);

    const float up[3] = { 0.0f, 0.0f, 1.0f };
    juce::uint32 colour = argb (255, 100, 100, 100);
    shading.shadePixel (nullptr, &colour, up, &material, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ (channel (colour, 8), 255);
    EXPECT_EQ (channel (colour, 16), 0);
    EXPECT_EQ (channel (colour, 24), 255);
}

TEST (Illumination, TranslucentKeepsComputedAlpha)
{
    SxImageRgbaBytes picture (2, 2);
    SxFloatMap relief (2, 2);
    for (int i = 0; i < 4; ++i)
        picture.setPixel (argb (100, 200, 200, 200), i % 2, i / 2);
    SxShading shading;
    shading.lights[0]->elevation = 1.0f;
    shading.lights[0]->lightColor = argb (255, 255, 255, 255);
    shading.lights[0]->lightStrength = 1.0f;
    SxMaterial material;
    material.prepare (&relief, true);

    // Each pass lights a fresh copy whose alpha is 100; only the translucent mode may raise the
    // computed alpha above it.
    for (const bool translucent : { false, true })
    {
        SxImageRgbaBytes lit (picture);
        shading.illuminateAsTranslucent = translucent;
        shading.prepareLights (&lit, &material, true);
        shading.illuminate (&lit, &lit, nullptr, &relief, &material, 1.0f, nullptr);
        if (translucent)
            EXPECT_GT (channel (lit.getPixel (1, 1), 0), 100);
        else
            EXPECT_EQ (channel (lit.getPixel (1, 1), 0), 100);
    }
}

TEST (PrepareLights, ExposureAndNormalScale)
{
    SxShading shading;
    SxImageRgbaBytes picture (2048, 10);
    shading.reliefDepth = 2.0f;
    // Without exposure correction the factor stays 1. sizeScale, normalZ and imageWidth come from
    // the 2048-wide picture and reliefDepth 2.
    shading.prepareLights (&picture, nullptr, false);
    EXPECT_FLOAT_EQ (shading.sizeScale, 2.0f);
    EXPECT_FLOAT_EQ (shading.normalZ, 0.05f);
    EXPECT_EQ (shading.exposure, 1.0f);
    EXPECT_EQ (shading.imageWidth, 2048.0f);

    // Default scene: the flat grey shades to 62, so the exposure lifts it back to 64.
    shading.prepareLights (&picture, nullptr, true);
    // The factor is the ratio 64 / 62, about 1.032, which scales a grey shaded to 62 back to 64.
    EXPECT_FLOAT_EQ (shading.exposure, 64.0f / 62.0f);

    // No light at all shades the grey to 0: the factor stays 1 rather than dividing by zero.
    shading.removeAllLights();
    shading.ambientLight = argb (0, 255, 255, 255);
    shading.prepareLights (&picture, nullptr, true);
    EXPECT_EQ (shading.exposure, 1.0f);
}

TEST (PrepareLights, PreparedColours)
{
    SxShading shading;
    shading.ambientLight = argb (51, 255, 0, 102);
    auto* pool = new SxLight (argb (255, 255, 255, 255), 0.0f, 0.5f);
    pool->lightType = 1;
    pool->lightStrength = 0.5f;
    shading.lights.add (pool);
    shading.prepareLights (10, 10, false);

    // The ambient colour is premultiplied by its alpha, 51 / 255 = 0.2: red 255 gives 0.2, green 0
    // gives 0, and blue 102 gives 0.2 * 102 / 255 = 0.08.
    EXPECT_FLOAT_EQ (shading.preparedAmbient[0], 0.2f);
    EXPECT_FLOAT_EQ (shading.preparedAmbient[1], 0.2f);
    EXPECT_FLOAT_EQ (shading.preparedAmbient[2], 0.0f);
    EXPECT_FLOAT_EQ (shading.preparedAmbient[3], 0.08f);

    // Directional default: alpha 127 at strength 0.5, all four times 0.5 / 0.75.
    const auto& directional = shading.lights[0]->preparedColor;
    EXPECT_FLOAT_EQ (directional[0], 127.0f / 255.0f * 0.5f * (0.5f / 0.75f));
    EXPECT_FLOAT_EQ (directional[1], 0.5f / 0.75f);
    // Pool: only the intensity changes, times 0.7.
    EXPECT_FLOAT_EQ (pool->preparedColor[0], 0.5f * 0.7f);
    EXPECT_FLOAT_EQ (pool->preparedColor[1], 1.0f);
}

TEST (Material, TextureReliefAndPerspective)
{
    SxImageAlphaByte texture (4, 4);
    for (int i = 0; i < 16; ++i)
        texture.data[i] = 200;
    SxMaterial material;
    material.paperTexture = &texture;
    material.prepare (nullptr, false);
    // The expected value is the product of 1.35, 0.03, 0.3 and 0.1 with the texel 200, which is
    // 0.243. Every texel is 200, so the position does not change it.
    EXPECT_FLOAT_EQ (sampleMaterialTexture (&material, 5.0f, 5.0f, 10.0f, 10.0f), 1.35f * 0.03f * 200.0f * 0.3f * 0.1f);
    // Positions outside the picture, and a zero texture scale, still sample inside the texture.
    material.tileTexture = true;
    material.textureScale = 0.0f;
    // With tiling on and a zero scale, positions -50 and 1e9 still give the same value, so the
    // lookup keeps its indices inside the texture.
    EXPECT_FLOAT_EQ (sampleMaterialTexture (&material, -50.0f, 1e9f, 10.0f, 10.0f), 1.35f * 0.03f * 200.0f * 0.3f * 0.1f);
    material.paperTexture = nullptr;
    EXPECT_EQ (sampleMaterialTexture (&material, 5.0f, 5.0f, 10.0f, 10.0f), 0.0f);

    // A zero texture strength leaves the relief, and so the lighting, as it was.
    Scene plain (12, 9), textured (12, 9);
    SxShading shading;
    SxMaterial withTexture;
    withTexture.paperTexture = &texture;
    withTexture.textureStrength = 0.0f;
    SxMaterial without;
    withTexture.prepare (&textured.relief, true);
    without.prepare (&plain.relief, true);
    // One prepareLights serves both scenes, because the two seeded scenes are identical.
    shading.prepareLights (&plain.picture, &without, true);
    shading.illuminate (&plain.picture, &plain.picture, nullptr, &plain.relief, &without, 1.0f, nullptr);
    shading.illuminate (&textured.picture, &textured.picture, nullptr, &textured.relief, &withTexture, 1.0f, nullptr);
    EXPECT_EQ (plain.pixels(), textured.pixels());

    // Perspective: a raised right half pulls its pixels from nearer the centre.
    SxImageRgbaBytes picture (8, 1);
    SxFloatMap relief (8, 1);
    for (int x = 0; x < 8; ++x)
    {
        picture.setPixel (argb (255, x * 10, 0, 0), x, 0);
        relief.values[x] = x >= 4 ? 1.0f : 0.0f;
    }
    SxMaterial lifted;
    lifted.perspective = 0.1f;
    lifted.prepare (&relief, true);
    // sizeScale is overwritten after prepare, so the shift below depends only on perspective and
    // the relief.
    lifted.sizeScale = 1.0f;
    // The picture is resampled in place: flat pixels keep their colour, while raised ones take a
    // colour from nearer the centre.
    applyHeightPerspective (&picture, &relief, &lifted);
    EXPECT_EQ (channel (picture.getPixel (2, 0), 8), 20); // flat: unchanged
    // x = 6: 6 - (6 - 4) / 4 * 2.75 * 0.1 = 5.8625 -> between 50 and 60
    EXPECT_EQ (channel (picture.getPixel (6, 0), 8), 58);
}
