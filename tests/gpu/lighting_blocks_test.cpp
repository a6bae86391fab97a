// Light, shading and material parameter blocks: defaults, copies, elevation rules.
#include <gtest/gtest.h>

#include "core/SxFloatMap.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxMaterial.h"
#include "gpu/SxShading.h"

#include <cmath>
#include <memory>

TEST (LightingBlocks, DefaultsAndDegreesConstructor)
{
    const SxShading shading;
    ASSERT_EQ (shading.lights.size(), 1);
    const SxLight& light = *shading.lights[0];
    EXPECT_TRUE (light.selected);
    EXPECT_EQ (light.lightType, 0);
    EXPECT_EQ (light.azimuth, -0.375f);
    EXPECT_EQ (light.elevation, 0.5f);
    EXPECT_EQ (light.lightColor, sxMakePixel (127, 255, 255, 255));
    EXPECT_EQ (light.shadowColor, sxMakePixel (255, 0, 0, 0));
    EXPECT_EQ (shading.ambientLight, sxMakePixel (127, 255, 255, 255));
    EXPECT_EQ (shading.solidColor, sxMakePixel (255, 255, 255, 255));
    // The constructor computed a unit direction: half elevation is 45 degrees up.
    EXPECT_NEAR (light.direction[2], std::sqrt (0.5f), 1e-6f);

    const SxLight degrees (90.0f, 180.0f, sxMakePixel (255, 1, 2, 3));
    EXPECT_EQ (degrees.azimuth, 0.0f);
    EXPECT_EQ (degrees.elevation, 0.5f);
    EXPECT_EQ (degrees.shadowColor, sxMakePixel (255, 0, 0, 0));
}

TEST (LightingBlocks, CopiedShadingOwnsUnselectedCopies)
{
    auto source = std::make_unique<SxShading>();
    source->caustic = 0.4f;
    source->reliefDepth = 3.0f;
    source->lights.add (new SxLight (sxMakePixel (10, 20, 30, 40), 0.25f, 0.1f));
    source->lights[1]->selected = true;

    const SxShading copy (*source);
    source.reset();
    ASSERT_EQ (copy.lights.size(), 2);
    EXPECT_EQ (copy.caustic, 0.4f);
    EXPECT_EQ (copy.reliefDepth, 3.0f);
    EXPECT_EQ (copy.lights[1]->lightColor, sxMakePixel (10, 20, 30, 40));
    EXPECT_EQ (copy.lights[1]->azimuth, 0.25f);
    for (const auto* light : copy.lights)
        EXPECT_FALSE (light->selected);
}

TEST (LightingBlocks, TwoElevationRules)
{
    // The light's own direction scales the whole modified elevation; the shading adds the
    // lower modifier after scaling.
    SxShading shading;
    SxLight& light = *shading.lights[0];
    light.azimuth = 0.0f;
    light.elevation = 0.4f;
    light.lightElevationLowerModifier = 0.52f;
    light.lightElevationUpperModifier = 1.0f;

    const auto own = light.computeDirection();
    EXPECT_NEAR (std::asin (own[2]), 0.712 * juce::MathConstants<double>::halfPi, 1e-5);
    EXPECT_NEAR (std::asin (own[2]), 1.118, 1e-3);
    EXPECT_NEAR (std::hypot (std::hypot (own[0], own[1]), own[2]), 1.0, 1e-6);

    shading.prepareLights (100, 100, false);
    EXPECT_NEAR (std::asin (light.direction[2]), 0.3016 + 0.52, 1e-5);

    // With the default modifiers both give the elevation times a right angle.
    light.lightElevationLowerModifier = 0.0f;
    const auto plain = light.computeDirection();
    shading.prepareLights (100, 100, false);
    EXPECT_NEAR (plain[2], light.direction[2], 1e-6f);
}

TEST (LightingBlocks, MaterialPrepareDerivesHighlightShape)
{
    struct Case
    {
        float gloss, scale, exponent;
    };
    for (const Case c : { Case { 1.0f, 1.5f, 6.25f }, Case { 0.0f, 3.0f, 81.0f } })
    {
        SxMaterial material;
        material.gloss = c.gloss;
        material.prepare (nullptr, true);
        EXPECT_FLOAT_EQ (material.specularScale, c.scale) << c.gloss;
        EXPECT_NEAR (material.specularExponent, c.exponent, 1e-4f) << c.gloss;
        EXPECT_TRUE (material.finalQuality);
        EXPECT_EQ (material.sizeScale, 1.0f);
    }

    SxFloatMap map (512, 2048);
    SxMaterial material;
    material.prepare (&map, false);
    EXPECT_EQ (material.heightMap, &map);
    EXPECT_EQ (material.sizeScale, 2.0f);
    EXPECT_FALSE (material.finalQuality);
}
