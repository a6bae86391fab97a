// Light, shading and material parameter blocks: defaults, copies, elevation rules.
#include <gtest/gtest.h>

#include "core/SxFloatMap.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"
#include "gpu/SxMaterial.h"
#include "gpu/SxShading.h"

#include <cmath>
#include <memory>

// The default shading holds one selected light. Colours are given alpha first: the stored keys in
// the next suite show alpha 127 with red 255 for this light colour. The degree-taking constructor
// turns 90 and 180 into azimuth 0 and elevation 0.5 here, and it leaves the shadow opaque black.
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

// Copying a shading copies every stored member and each light, but clears the selected flag on
// every copied light. Here the source has two selected lights, and the copy has none.
TEST (LightingBlocks, CopiedShadingOwnsUnselectedCopies)
{
    auto source = std::make_unique<SxShading>();
    source->caustic = 0.4f;
    source->reliefDepth = 3.0f;
    // The colour-first constructor takes azimuth and then elevation as fractions, stored
    // unchanged, so azimuth reads back as 0.25.
    source->lights.add (new SxLight (sxMakePixel (10, 20, 30, 40), 0.25f, 0.1f));
    source->lights[1]->selected = true;

    const SxShading copy (*source);
    // The source is destroyed before the copy is read, so the copy must own its own light objects
    // rather than pointing into the source.
    source.reset();
    ASSERT_EQ (copy.lights.size(), 2);
    EXPECT_EQ (copy.caustic, 0.4f);
    EXPECT_EQ (copy.reliefDepth, 3.0f);
    EXPECT_EQ (copy.lights[1]->lightColor, sxMakePixel (10, 20, 30, 40));
    EXPECT_EQ (copy.lights[1]->azimuth, 0.25f);
    for (const auto* light : copy.lights)
        EXPECT_FALSE (light->selected);
}

// removeAllLights must delete each light it holds, not just drop the pointers; each CountedLight
// adds one to the counter when it is destroyed.
TEST (LightingBlocks, RemovedLightsAreFreed)
{
    // The override only compiles because SxLight's destructor is virtual, which is what lets
    // deletion through a base pointer reach this destructor.
    struct CountedLight : SxLight
    {
        explicit CountedLight (int& counter) : destroyed (counter) {}
        ~CountedLight() override { ++destroyed; }
        int& destroyed;
    };
    int destroyed = 0;
    SxShading shading;
    shading.lights.add (new CountedLight (destroyed));
    shading.lights.add (new CountedLight (destroyed));
    shading.removeAllLights();
    EXPECT_EQ (destroyed, 2);
    EXPECT_TRUE (shading.lights.isEmpty());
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

    // Traced with these values, the modified elevation is 0.52 + 0.4 × (1 − 0.52) = 0.712, and
    // 0.712 × π/2 ≈ 1.118 radians.
    const auto own = light.computeDirection();
    EXPECT_NEAR (std::asin (own[2]), 0.712 * juce::MathConstants<double>::halfPi, 1e-5);
    EXPECT_NEAR (std::asin (own[2]), 1.118, 1e-3);
    // The computed direction is a unit vector, whatever the modifiers are.
    EXPECT_NEAR (std::hypot (std::hypot (own[0], own[1]), own[2]), 1.0, 1e-6);

    // prepareLights rewrites light.direction in place. Here 0.4 × (1 − 0.52) = 0.192 is scaled by
    // π/2 to ≈ 0.3016, and only then is the unscaled 0.52 added.
    shading.prepareLights (100, 100, false);
    EXPECT_NEAR (std::asin (light.direction[2]), 0.3016 + 0.52, 1e-5);

    // With the default modifiers both give the elevation times a right angle.
    light.lightElevationLowerModifier = 0.0f;
    // With the lower modifier at 0, both rules reduce to 0.4 × π/2.
    const auto plain = light.computeDirection();
    shading.prepareLights (100, 100, false);
    EXPECT_NEAR (plain[2], light.direction[2], 1e-6f);
}

// Gloss sets the highlight shape: gloss 1 gives scale 1.5 and exponent 6.25, and gloss 0 gives
// scale 3 and exponent 81. The second argument of prepare becomes finalQuality.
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

    // With a 512 by 2048 height map, prepare keeps the map pointer and sets sizeScale to 2.
    // Without a map, sizeScale stays 1.
    SxFloatMap map (512, 2048);
    SxMaterial material;
    material.prepare (&map, false);
    EXPECT_EQ (material.heightMap, &map);
    EXPECT_EQ (material.sizeScale, 2.0f);
    EXPECT_FALSE (material.finalQuality);
}

namespace
{
// A nested property set is stored as XML text under one key of its parent. If the key is missing
// or the text does not parse, an empty set is returned.
SxPropertySet nestedSet (const SxPropertySet& parent, const juce::String& key)
{
    SxPropertySet set;
    if (auto xml = parent.getXmlValue (key))
        set.restoreFromXml (*xml);
    return set;
}
} // namespace

TEST (LightingSettings, DefaultShadingKeysAndValues)
{
    SxPropertySet parent;
    SxShading().saveToPropertySet (parent, "SxShading");
    // The keys in the order written, then the attachment counts the stored form always carries.
    auto shading = nestedSet (parent, "SxShading");
    // getAllKeys returns keys in the order saveToPropertySet wrote them, so this also checks the
    // write order. edgeIlliminate is the stored key spelled as it stands.
    EXPECT_EQ (shading.getAllProperties().getAllKeys(),
               juce::StringArray ({ "ambientLight.red", "ambientLight.green", "ambientLight.blue", "ambientLight.alpha",
                                    "caustic", "highlightWidth", "edgeIlliminate", "illuminateAsTranslucent", "lightCount",
                                    "light0", "propertyImageCount", "propertyAlphaImageCount" }));
    EXPECT_EQ (shading.getValue ("ambientLight.alpha"), "127");
    EXPECT_EQ (shading.getValue ("highlightWidth"), "0.25");
    EXPECT_EQ (shading.getValue ("edgeIlliminate"), "0");
    EXPECT_EQ (shading.getValue ("lightCount"), "1");

    // Each light is written as its own nested set under light0, light1 and so on, as counted by
    // lightCount.
    auto light = nestedSet (shading, "light0");
    const std::pair<const char*, const char*> expected[] = {
        { "lightType", "0" },          { "lightDirection.azimuth", "-0.375" }, { "lightDirection.elevation", "0.5" },
        { "lightColor.red", "255" },   { "lightColor.alpha", "127" },          { "lightStrength", "0.5" },
        { "shadowColor.red", "0" },    { "shadowColor.alpha", "255" },         { "shadowStrength", "0.6" },
        { "shadowHeight", "10" },      { "shadowRadius", "10" },               { "featherDistance", "0.375" },
        { "selected", "1" },           { "lightElevationLowerModifier", "0" }, { "lightElevationUpperModifier", "1" },
    };
    for (const auto& [key, text] : expected)
        EXPECT_EQ (light.getValue (key), text) << key;
    // The 19 comes from lightType, two direction keys, four lightColor channels, lightStrength,
    // four shadowColor channels, shadowStrength, shadowHeight, shadowRadius, featherDistance,
    // selected and the two modifiers.
    EXPECT_EQ (light.getAllProperties().size(), 19 + 2); // and the two attachment counts of the stored form
}

TEST (LightingSettings, RoundTripKeepsEveryStoredMember)
{
    // The pool light's selected flag stays false, while the default light's is true, so the round
    // trip also checks that each flag is loaded per light.
    SxShading original;
    original.ambientLight = sxMakePixel (10, 20, 30, 40);
    original.caustic = 0.75f;
    original.highlightWidth = 0.5f;
    original.edgeIlliminate = true;
    original.illuminateAsTranslucent = true;
    auto* pool = new SxLight (sxMakePixel (1, 2, 3, 4), 0.125f, 0.25f);
    pool->lightType = 1;
    pool->shadowColor = sxMakePixel (5, 6, 7, 8);
    pool->shadowHeight = 3.5f;
    pool->featherDistance = 0.2f;
    pool->lightElevationLowerModifier = 0.52f;
    original.lights.add (pool);

    SxPropertySet parent;
    original.saveToPropertySet (parent, "SxShading");
    SxShading loaded;
    // Loading replaces the list of lights rather than adding to it. The loaded shading starts with
    // its default light and ends with exactly the two stored lights.
    loaded.loadFromPropertySet (parent, "SxShading");

    EXPECT_EQ (loaded.ambientLight, original.ambientLight);
    EXPECT_EQ (loaded.caustic, 0.75f);
    EXPECT_EQ (loaded.highlightWidth, 0.5f);
    EXPECT_TRUE (loaded.edgeIlliminate && loaded.illuminateAsTranslucent);
    ASSERT_EQ (loaded.lights.size(), 2);
    EXPECT_TRUE (loaded.lights[0]->selected);
    const SxLight& light = *loaded.lights[1];
    EXPECT_EQ (light.lightType, 1);
    EXPECT_EQ (light.lightColor, sxMakePixel (1, 2, 3, 4));
    EXPECT_EQ (light.shadowColor, sxMakePixel (5, 6, 7, 8));
    EXPECT_EQ (light.azimuth, 0.125f);
    EXPECT_EQ (light.elevation, 0.25f);
    EXPECT_EQ (light.shadowHeight, 3.5f);
    EXPECT_EQ (light.featherDistance, 0.2f);
    EXPECT_EQ (light.lightElevationLowerModifier, 0.52f);
    EXPECT_FALSE (light.selected);
}

// When the stored text is valid XML, lightCount alone sets how many lights there are. A missing or
// negative count gives none, and a huge count is capped at maxLoadedLights even though no light
// keys exist. When the stored text is absent or unreadable, the shading keeps its default single
// light.
TEST (LightingSettings, LightCountDecidesTheLights)
{
    const auto loadInto = [] (SxShading& shading, const juce::String& storedText)
    {
        SxPropertySet parent;
        // An empty text leaves the key unset, which is the case where nothing is stored.
        if (storedText.isNotEmpty())
            parent.setValue ("SxShading", storedText);
        shading.loadFromPropertySet (parent, "SxShading");
        return shading.lights.size();
    };
    // caustic is always written, so the set is valid, non-empty XML even when no lightCount key is
    // added.
    const auto setWith = [] (const char* key, const juce::String& value)
    {
        SxPropertySet set;
        set.setFloat ("caustic", 0.5f);
        if (key != nullptr)
            set.setValue (key, value);
        return set.createXmlText();
    };

    struct Case
    {
        const char* name;
        juce::String stored;
        int lights;
    };
    const Case cases[] = {
        { "count 0", setWith ("lightCount", "0"), 0 },
        { "count missing", setWith (nullptr, {}), 0 },
        { "count negative", setWith ("lightCount", "-3"), 0 },
        { "count from damaged data", setWith ("lightCount", "2000000000"), SxShading::maxLoadedLights },
        { "no value under the key", {}, 1 },
        { "value that is not XML", "lightCount=3", 1 },
    };
    for (const auto& c : cases)
    {
        SxShading shading;
        EXPECT_EQ (loadInto (shading, c.stored), c.lights) << c.name;
    }
}

TEST (LightingSettings, LightReadsMissingAndDamagedKeys)
{
    SxPropertySet stored;
    // Damaged channels are clamped and truncated to whole bytes: red 300 becomes 255, green −7
    // becomes 0, blue 12.9 becomes 12, and the missing alpha becomes 0.
    stored.setValue ("lightColor.red", "300");
    stored.setValue ("lightColor.green", "-7");
    stored.setValue ("lightColor.blue", "12.9");
    stored.setValue ("selected", "0.5");
    SxPropertySet parent;
    parent.setValue ("light", stored.createXmlText());

    SxLight light;
    light.loadFromPropertySet (parent, "light");
    EXPECT_EQ (light.lightColor, sxMakePixel (0, 255, 0, 12));
    // The text "0.5" under selected reads as true.
    EXPECT_TRUE (light.selected);
    // A key missing inside an existing nested set gets its reading fallback, not the constructor
    // value. Elevation and strength become 0, and the upper modifier becomes 1.
    EXPECT_EQ (light.elevation, 0.0f);
    EXPECT_EQ (light.lightStrength, 0.0f);
    EXPECT_EQ (light.lightElevationUpperModifier, 1.0f);

    SxLight untouched;
    // When the nested set itself is absent, loading changes nothing, so elevation keeps its
    // constructed 0.5.
    untouched.loadFromPropertySet (parent, "missing");
    EXPECT_EQ (untouched.elevation, 0.5f);
}
