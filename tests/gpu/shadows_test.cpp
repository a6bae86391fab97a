// Drop shadows: the offset rule, the reach of the shadows of an area, and their drawing.
#include <gtest/gtest.h>

#include "core/SxBoundingBox.h"
#include "core/SxFloatMap.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxShading.h"

#include <cmath>
#include <memory>

namespace
{
SxShading shadingWith (std::initializer_list<SxLight> lights)
{
    SxShading s;
    s.lights.clear();
    for (const auto& l : lights)
        s.lights.add (new SxLight (l));
    return s;
}

SxLight lightAt (float azimuth, float elevation)
{
    return SxLight (sxMakePixel (255, 255, 255, 255), azimuth, elevation);
}
} // namespace

TEST (ShadowOffset, LengthFollowsElevation)
{
    struct Case { float elevation, lower, upper, expected; };
    const Case cases[] = {
        { 1.0f, 0.0f, 1.0f, 0.0f },                                     // overhead: no shadow length
        { 0.0f, 0.0f, 1.0f, std::tan (0.65f * 3.141592f * 0.5f) },     // the 0.35 floor of the lower modifier
        { 0.5f, 0.5f, 1.0f, std::tan (0.25f * 3.141592f * 0.5f) },
        { 0.0f, 0.35f, 0.36f, std::tan (0.65f * 3.141592f * 0.5f) },
        { 1.0f, 0.35f, -5.0f, 10.0f },                                  // at or below the horizon: the cap
        { 1.5f, 0.0f, 1.0f, 0.0f },                                     // past overhead never points at the light
    };
    for (const auto& c : cases)
    {
        SxLight l = lightAt (0.0f, c.elevation);
        l.lightElevationLowerModifier = c.lower;
        l.lightElevationUpperModifier = c.upper;
        EXPECT_NEAR (SxShading::getShadowLength (l), c.expected, 1e-5f) << c.elevation << " " << c.lower << " " << c.upper;
        EXPECT_LE (SxShading::getShadowLength (l), 10.0f);
    }
}

TEST (ShadowOffset, DirectionAndClampedIndex)
{
    const SxShading s = shadingWith ({ lightAt (0.0f, 0.0f), lightAt (0.25f, 0.0f) });
    const float t = SxShading::getShadowLength (*s.lights[0]);

    juce::Point<float> p (5.0f, 5.0f);
    s.getShadowOffset (0.0f, 2.0f, p);
    EXPECT_NEAR (p.x, 2.0f * t, 1e-4f);
    EXPECT_NEAR (p.y, 0.0f, 1e-4f);

    s.getShadowOffset (1.0f, 2.0f, p);
    EXPECT_NEAR (p.x, 0.0f, 1e-4f);
    EXPECT_NEAR (p.y, 2.0f * t, 1e-4f);

    // Indices outside the list read its last (or first) light instead of memory past it.
    for (float index : { 7.0f, 1.0e12f, std::nanf ("") , -3.0f })
    {
        s.getShadowOffset (index, 2.0f, p);
        const auto expected = s.getShadowOffset (index > 1.0f ? 1 : 0, 2.0f);
        EXPECT_EQ (p, expected) << index;
    }

    const SxShading none = shadingWith ({});
    none.getShadowOffset (0.0f, 2.0f, p);
    EXPECT_EQ (p, juce::Point<float>());
}

TEST (ShadowBounds, GrowsAwayFromTheLight)
{
    SxFloatMap relief (200, 100);
    SxLight l = lightAt (0.0f, 0.0f); // light on the +x side: shadows fall towards -x
    l.shadowHeight = 10.0f;
    l.shadowRadius = 0.0f;
    const SxShading s = shadingWith ({ l });
    const float t = SxShading::getShadowLength (l);

    const SxBoundingBox b = s.getShadowBounds ({ 100.0f, 40.0f, 120.0f, 60.0f }, &relief, 1.0f, 1.0f);
    const float margin = (float) (int) (3.0f * 1.125f + 4.0f);
    EXPECT_EQ (b.x0, (float) (int) (100.0f - 10.0f * t) - margin);
    EXPECT_EQ (b.x1, 120.0f + margin); // the object itself stays inside
    EXPECT_EQ (b.y0, 40.0f - margin);
    EXPECT_EQ (b.y1, 61.0f + margin);

    // Raised points throw further, by heightScale x 10 x reliefDepth per unit.
    relief.fill (2.0f);
    const SxBoundingBox raised = s.getShadowBounds ({ 100.0f, 40.0f, 120.0f, 60.0f }, &relief, 1.0f, 1.0f);
    EXPECT_EQ (raised.x0, (float) (int) (100.0f - 10.0f * t - 2.0f * 10.0f * t) - margin);

    // Clipped to the relief.
    const SxBoundingBox edge = s.getShadowBounds ({ 0.0f, 0.0f, 10.0f, 10.0f }, &relief, 1.0f, 1.0f);
    EXPECT_EQ (edge.x0, 0.0f);
    EXPECT_EQ (edge.y0, 0.0f);
}

TEST (ShadowBounds, NoLightsAndEmptyAreas)
{
    SxFloatMap relief (50, 40);
    const SxShading none = shadingWith ({});
    EXPECT_EQ (none.getShadowBounds ({ -5.0f, 3.0f, 20.0f, 100.0f }, &relief, 1.0f, 1.0f), SxBoundingBox (0.0f, 3.0f, 20.0f, 39.0f));

    const SxShading one = shadingWith ({ lightAt (0.1f, 0.3f) });
    const SxBoundingBox whole (0.0f, 0.0f, 49.0f, 39.0f);
    EXPECT_EQ (one.getShadowBounds ({ 0.0f, 0.0f, 0.0f, 0.0f }, &relief, 1.0f, 1.0f), whole);
    EXPECT_EQ (one.getShadowBounds (SxBoundingBox::empty, &relief, 1.0f, 1.0f), whole);
}
