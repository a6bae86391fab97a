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

namespace
{
// A transparent picture holding an opaque red square.
std::unique_ptr<SxImageRgbaBytes> squarePicture (int w, int h, int x0, int y0, int size)
{
    auto p = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            p->setPixel (sxMakePixel (255, 200, 0, 0), x, y);
    return p;
}

// Centre of the shadow's alpha outside the object, along x.
double shadowCentreX (const SxImageRgbaBytes& p)
{
    double sum = 0.0, weight = 0.0;
    for (int y = 0; y < p.getHeight(); ++y)
        for (int x = 0; x < p.getWidth(); ++x)
        {
            const juce::uint32 v = p.getPixel (x, y);
            if ((v >> 8) == (sxMakePixel (0, 200, 0, 0) >> 8))
                continue; // the object
            sum += (double) (v & 255) * x;
            weight += (double) (v & 255);
        }
    return weight > 0.0 ? sum / weight : -1.0;
}
} // namespace

TEST (RenderShadows, FlatReliefShiftsTheSilhouetteAwayFromTheLight)
{
    for (bool supersample : { false, true })
        for (float scale : { 1.0f, 1.5f })
        {
            SxLight l = lightAt (0.0f, 0.0f); // light towards +x
            l.shadowRadius = 0.0f;            // blur radius 3 x scale: sharp enough to supersample
            l.shadowHeight = 12.0f;
            l.shadowStrength = 1.0f;
            const SxShading s = shadingWith ({ l });
            const float shift = 12.0f * scale * SxShading::getShadowLength (l);
            ASSERT_GT (shift, 16.0f);

            auto picture = squarePicture (120, 60, 70, 25, 10);
            SxFloatMap relief (120, 60);
            s.renderShadows (picture.get(), nullptr, &relief, scale, 1.0f, supersample);

            // Stamps are whole pixels of the silhouette map: within a pixel at the mask's resolution.
            EXPECT_NEAR (shadowCentreX (*picture), 74.5 - shift, supersample ? 0.5 : 1.0) << supersample << " " << scale;
            EXPECT_EQ (picture->getPixel (74, 29), sxMakePixel (255, 200, 0, 0));
            EXPECT_EQ (picture->getPixel (100, 29) & 255, 0u); // nothing towards the light
            juce::uint32 darkest = 0;
            for (int x = 0; x < 70; ++x)
                darkest = std::max (darkest, picture->getPixel (x, 29) & 255);
            EXPECT_EQ (darkest, 255u); // full strength inside the blurred silhouette
        }
}

TEST (RenderShadows, OverheadLightShowsOnlyASoftRim)
{
    SxLight l = lightAt (0.3f, 1.0f);
    l.shadowRadius = 4.0f;
    const SxShading s = shadingWith ({ l });
    auto picture = squarePicture (80, 80, 30, 30, 20);
    SxFloatMap relief (80, 80);
    relief.fill (3.0f); // heights do not matter without a shadow length
    s.renderShadows (picture.get(), nullptr, &relief, 1.0f, 1.0f, false);

    const int left = (int) (picture->getPixel (28, 40) & 255), right = (int) (picture->getPixel (51, 40) & 255);
    EXPECT_GT (left, 0);
    EXPECT_NEAR (left, right, 40);
    EXPECT_EQ (picture->getPixel (10, 40) & 255, 0u);
    EXPECT_EQ (picture->getPixel (70, 40) & 255, 0u);
}

TEST (RenderShadows, CoveredPixelsNeverChangeAndShadowsAccumulate)
{
    SxLight l = lightAt (0.125f, 0.2f);
    l.shadowStrength = 0.5f;
    l.shadowRadius = 2.0f;
    const SxShading one = shadingWith ({ l });
    const SxShading two = shadingWith ({ l, l });
    const SxShading none = shadingWith ({});

    // An opaque object with soft edges, a relief with noise, an explicit mask.
    SxImageAlphaByte mask (64, 64);
    SxFloatMap relief (64, 64);
    SxImageRgbaBytes base (64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const int d = std::max (std::abs (x - 40), std::abs (y - 40));
            const int m = d < 8 ? 255 : (d < 12 ? 255 - (d - 7) * 50 : 0);
            mask.setValue (x, y, (juce::uint8) m);
            relief.setValue (x, y, (float) ((x * 7 + y * 13) % 5) * 0.3f);
            base.setPixel (sxMakePixel (m, (x * 3) & 255, y, 99), x, y);
        }

    auto render = [&] (const SxShading& s) {
        auto p = std::make_unique<SxImageRgbaBytes> (base);
        s.renderShadows (p.get(), &mask, &relief, 1.0f, 1.0f, true);
        return p;
    };
    const auto a = render (one), b = render (two), c = render (none);

    int shadowed = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            ASSERT_EQ (c->getPixel (x, y), base.getPixel (x, y));
            if (mask.getValue (x, y) == 255)
            {
                ASSERT_EQ (a->getPixel (x, y), base.getPixel (x, y));
                ASSERT_EQ (b->getPixel (x, y), base.getPixel (x, y));
            }
            else if (mask.getValue (x, y) == 0 && (a->getPixel (x, y) & 255) > 20)
            {
                ++shadowed;
                EXPECT_GT (b->getPixel (x, y) & 255, a->getPixel (x, y) & 255) << x << "," << y; // darker where they overlap
            }
        }
    EXPECT_GT (shadowed, 50);
}
