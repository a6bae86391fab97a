/*
 * Tests SxPlacement, a transform with a selection flag and cached corners. It covers copies and
 * saving to or loading from a nested SxPropertySet under a key, with a picture size and a mode. It
 * also covers geometric queries between placements and boxes. The pixel tests check soft-edged
 * coverage, colour painted through a stretched mask into SxImageRgbaBytes, and mask accumulation
 * into SxImageAlphaByte, where repeated strokes unite rather than add. makePlacement and
 * storeNested come from GeometryTestSupport.
 */
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPlacement.h"
#include "core/SxPropertySet.h"

#include "tests/core/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;


    SxBoundingBox box (float x0, float y0, float x1, float y1)
    {
        SxBoundingBox b;
        b.x0 = x0; b.y0 = y0; b.x1 = x1; b.y1 = y1;
        return b;
    }

    // Rebuilds the nested set from the XML stored under the key; a missing key gives an empty set.
    SxPropertySet nestedOf (SxPropertySet& parent, const juce::String& key)
    {
        SxPropertySet nested;
        std::unique_ptr<juce::XmlElement> xml (parent.getXmlValue (key));
        if (xml != nullptr)
            nested.restoreFromXml (*xml);
        return nested;
    }
}

TEST (Placement, DefaultAndCopies)
{
    SxPlacement p;
    EXPECT_FALSE (p.isSelected);
    EXPECT_EQ (p.corners[3], juce::Point<float> (50, 50)); // corners already updated

    p.isSelected = true;
    SxPlacement copy (p);
    // A copy carries the selection flag along with the transform.
    EXPECT_TRUE (copy.isSelected);

    SxTransform moved;
    moved.center = { 7, 8 };
    copy = moved; // a transform assigned to a placement keeps the flag
    EXPECT_TRUE (copy.isSelected);
    EXPECT_EQ (copy.center, juce::Point<float> (7, 8));
}

TEST (Placement, SaveNormalisesToAThousandInModeOne)
{
    // Centre 400, 300 with scale 200, 100, in a 2000 x 1000 picture.
    auto p = makePlacement (400, 300, 200, 100, 0.5);
    p.isSelected = true;
    SxPropertySet parent;
    p.saveToPropertySet (parent, "tile", 2000, 1000, 1);

    auto nested = nestedOf (parent, "tile");
    // In mode 1 each axis is stored on a scale of 1000: 400 of 2000 becomes 200, 300 of 1000 stays
    // 300, and scale 200, 100 becomes 100, 100.
    EXPECT_EQ (nested.getDoubleValue ("origImageSize.x", -1), 2000.0);
    EXPECT_EQ (nested.getDoubleValue ("transform.center.x", -1), 200.0);
    EXPECT_EQ (nested.getDoubleValue ("transform.center.y", -1), 300.0);
    EXPECT_EQ (nested.getDoubleValue ("transform.scale.x", -1), 100.0);
    EXPECT_EQ (nested.getDoubleValue ("transform.scale.y", -1), 100.0);
    EXPECT_TRUE (nested.getBoolValue ("isSelected", false));

    SxPlacement loaded;
    loaded.loadFromPropertySet (parent, "tile", 2000, 1000, 1);
    EXPECT_EQ (loaded.center, p.center);
    EXPECT_EQ (loaded.scale, p.scale);
    EXPECT_NEAR (loaded.orientation, 0.5, 1.0e-6);
    EXPECT_TRUE (loaded.isSelected);
    EXPECT_EQ (loaded.corners[0], p.corners[0]); // corners updated by the load
}

TEST (Placement, LoadFitsAndCentresFromTheStoredPictureSize)
{
    auto p = makePlacement (300, 200, 120, 60);
    SxPropertySet parent;
    p.saveToPropertySet (parent, "tile", 1200, 800, 4);

    SxPlacement loaded;
    loaded.loadFromPropertySet (parent, "tile", 600, 600, 2); // any mode but 1
    // Fitting the stored 1200 x 800 into 600 x 600 uses the smaller factor, 0.5, so scale 120, 60
    // becomes 60, 30 and the centre becomes 150, 100. The height used is 400 of 600, so y shifts
    // by 100 to centre it.
    EXPECT_EQ (loaded.scale, juce::Point<float> (60, 30));
    EXPECT_EQ (loaded.center, juce::Point<float> (150, 100 + 100));
}

TEST (Placement, WorkingSizeRoundTripAndFullSizeAndBack)
{
    auto p = makePlacement (321.25f, 654.5f, 150.75f, 75.5f, 0.3);
    SxPropertySet parent;
    p.saveToPropertySet (parent, "tile", 1200, 900, 0);

    SxPlacement working;
    working.loadFromPropertySet (parent, "tile", 1200, 900, 0);
    EXPECT_EQ (working.center, p.center);
    EXPECT_EQ (working.scale, p.scale);

    SxPlacement full;
    // Mode 0 scales with the picture: 1200 x 900 to 4800 x 3600 is a factor of 4, so 321.25
    // becomes 1285.
    full.loadFromPropertySet (parent, "tile", 4800, 3600, 0);
    EXPECT_NEAR (full.center.x, 321.25f * 4, 1.0e-2f);
    EXPECT_NEAR (full.scale.y, 75.5f * 4, 1.0e-2f);

    SxPropertySet fullSet;
    full.saveToPropertySet (fullSet, "tile", 4800, 3600, 0);
    SxPlacement back;
    // Saving at full size and loading back at working size must return the first values to within
    // 0.01.
    back.loadFromPropertySet (fullSet, "tile", 1200, 900, 0);
    EXPECT_NEAR (back.center.x, p.center.x, 0.01f);
    EXPECT_NEAR (back.center.y, p.center.y, 0.01f);
    EXPECT_NEAR (back.scale.x, p.scale.x, 0.01f);
    EXPECT_NEAR (back.orientation, 0.3, 1.0e-6);
}

TEST (Placement, MissingOrDamagedValuesReadAsZero)
{
    SxPlacement absent;
    absent.isSelected = true;
    // With no stored values everything reads zero and the selection flag is cleared, even though
    // it was set before.
    absent.loadFromPropertySet (SxPropertySet(), "tile", 1200, 800, 0);
    EXPECT_EQ (absent.center, juce::Point<float> (0, 0));
    EXPECT_EQ (absent.scale, juce::Point<float> (0, 0));
    EXPECT_FALSE (absent.isSelected);
    EXPECT_EQ (absent.hitTest (0, 0, true), 0.0f); // no NaN mapping from the zero size

    SxPropertySet nested;
    nested.setString ("origImageSize.x", "1e-40");
    nested.setString ("origImageSize.y", "800");
    nested.setString ("transform.center.x", "nan");
    nested.setString ("transform.center.y", "1e999");
    nested.setString ("transform.scale.x", "50");
    nested.setString ("transform.scale.y", "-inf");
    nested.setString ("transform.orientation", "inf");
    nested.setString ("isSelected", "7");
    SxPropertySet parent;
    // A tiny stored width and non-finite values; the test only requires that the flag reads true
    // and every derived value stays finite.
    storeNested (parent, "tile", nested);

    SxPlacement damaged;
    damaged.loadFromPropertySet (parent, "tile", 1200, 800, 0);
    EXPECT_TRUE (damaged.isSelected);
    for (auto& c : damaged.corners)
        EXPECT_TRUE (std::isfinite (c.x) && std::isfinite (c.y));
    EXPECT_TRUE (std::isfinite (damaged.orientation));
    EXPECT_TRUE (std::isfinite (damaged.invTopLength) && std::isfinite (damaged.invSideScale));
}

TEST (Placement, IntersectsTable)
{
    struct Case { SxPlacement a, b; bool overlap; };
    const Case cases[] = {
        { makePlacement (50, 50, 100, 100), makePlacement (50, 50, 100, 100), true },          // identical
        { makePlacement (50, 50, 100, 100), makePlacement (50, 50, 10, 10), true },            // contained
        { makePlacement (50, 50, 100, 100), makePlacement (90, 90, 40, 40), true },            // corner overlap
        { makePlacement (50, 50, 100, 100), makePlacement (50, 50, 100, 100, pi / 4), true },  // eight crossings
        { makePlacement (50, 50, 100, 100), makePlacement (250, 50, 100, 100), false },        // apart
        { makePlacement (50, 50, 100, 20), makePlacement (150, 50, 100, 20), false },          // side by side
    };
    for (auto& c : cases)
        EXPECT_EQ (c.a.intersects (c.b), c.overlap) << c.b.center.toString() << " " << c.b.scale.toString();
}

TEST (Placement, OverlapBounds)
{
    auto a = makePlacement (50, 50, 100, 100);

    // The placement spans 0 to 100 on both axes, so its overlap with itself is the same box.
    const auto same = a.getOverlapBounds (a);
    EXPECT_NEAR (same.x0, 0.0f, 1.0e-3f);
    EXPECT_NEAR (same.y0, 0.0f, 1.0e-3f);
    EXPECT_NEAR (same.x1, 100.0f, 1.0e-3f);
    EXPECT_NEAR (same.y1, 100.0f, 1.0e-3f);

    // The other spans 70 to 110 across and 60 to 100 down, so the shared part is 70 to 100 and 60
    // to 100.
    const auto corner = a.getOverlapBounds (makePlacement (90, 80, 40, 40));
    EXPECT_NEAR (corner.x0, 70.0f, 1.0e-3f);
    EXPECT_NEAR (corner.y0, 60.0f, 1.0e-3f);
    EXPECT_NEAR (corner.x1, 100.0f, 1.0e-3f);
    EXPECT_NEAR (corner.y1, 100.0f, 1.0e-3f);

    // Turned 45 degrees about the same centre: the overlap is an octagon inside the square.
    const auto octagon = a.getOverlapBounds (makePlacement (50, 50, 100, 100, pi / 4));
    EXPECT_NEAR (octagon.x0, 0.0f, 1.0e-2f);
    EXPECT_NEAR (octagon.x1, 100.0f, 1.0e-2f);

    // Apart, or only sharing an edge at a turned angle: the empty box.
    for (auto other : { makePlacement (300, 300, 50, 50),
                        makePlacement (50, 150, 100, 100),
                        makePlacement (50 + 100 * (float) std::cos (0.3), 50 - 100 * (float) std::sin (0.3), 100, 100, 0.3) })
    {
        auto turned = a;
        // When the other is turned, this one is turned by 0.3 too. The third case's centre then
        // sits one side length, 100, along the direction (cos 0.3, -sin 0.3), so the two share
        // only an edge.
        if (other.orientation != 0.0)
        {
            turned.orientation = 0.3;
            turned.updateCorners();
        }
        const auto b = turned.getOverlapBounds (other);
        // The empty result is an inverted box from 50000 down to -50000.
        EXPECT_EQ (b.x0, 50000.0f);
        EXPECT_EQ (b.y0, 50000.0f);
        EXPECT_EQ (b.x1, -50000.0f);
        EXPECT_EQ (b.y1, -50000.0f);
    }
}

TEST (Placement, IntersectsBoxTable)
{
    struct Case { SxPlacement p; SxBoundingBox b; bool overlap; };
    // In the bar case no corner of either shape lies inside the other, so only edge crossings can
    // find the overlap.
    const Case cases[] = {
        { makePlacement (50, 50, 100, 100), box (90, 90, 200, 200), true },              // a corner in the box
        { makePlacement (50, 50, 100, 100), box (10, 10, 20, 20), true },                // box inside
        { makePlacement (50, 50, 100, 100, pi / 4), box (0, 0, 100, 100), true },        // eight crossings
        { makePlacement (50, 50, 300, 20), box (40, 0, 60, 100), true },                 // a bar through the box
        { makePlacement (50, 50, 100, 100), box (200, 200, 300, 300), false },
        { makePlacement (50, 50, 100, 100), box (0, 0, 0, 0), false },                   // an all-zero box is empty
    };
    for (auto& c : cases)
        EXPECT_EQ (c.p.intersectsBox (c.b), c.overlap) << c.b.x0 << "," << c.b.y0;
}

TEST (PlacementPixels, CoverageHasASoftEdgeAndUnites)
{
    auto p = makePlacement (5.5f, 5.5f, 4, 4); // spans 3.5 .. 7.5
    SxImageAlphaByte target (12, 12);
    // The expected row is symmetric about the centre 5.5: 127 at pixels 3 and 8 on either side of
    // four full pixels, and 63 where both soft edges meet.
    p.accumulateCoverage (target);

    const int expectedRow[] = { 0, 0, 0, 127, 255, 255, 255, 255, 127, 0, 0, 0 };
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ (target.getValue (x, 5), expectedRow[x]) << x;
    EXPECT_EQ (target.getValue (3, 3), 63); // both edges: a quarter

    p.accumulateCoverage (target); // union: never lower, saturates
    // Union adds the new value scaled by what is left: 127 + 127 × 128 / 255 gives 190, and 255
    // stays 255.
    EXPECT_EQ (target.getValue (3, 5), 190);
    EXPECT_EQ (target.getValue (5, 5), 255);
}

TEST (PlacementPixels, ColourThroughMaskAndMaskUnion)
{
    auto p = makePlacement (4, 4, 4, 4); // pixels 2 .. 5
    SxImageAlphaByte halves (2, 1);
    // A 2 x 1 mask, opaque on the left and zero on the right, stretched over the item's four
    // pixels.
    halves.setValue (0, 0, 255);

    SxImageRgbaBytes picture (10, 10);
    const auto red = sxMakePixel (255, 255, 0, 0);
    p.drawColourThroughMask (picture, halves, red, nullptr, 1.0f);
    // Bytes run A, R, G, B, so pixel 2's byte 0 is alpha and pixel 3's byte 1 is red.
    EXPECT_EQ (picture.getLinePointer (3)[2 * 4], 255); // left half: opaque red
    EXPECT_EQ (picture.getLinePointer (3)[3 * 4 + 1], 255);
    EXPECT_EQ (picture.getLinePointer (3)[4 * 4], 0);   // right half masked out
    EXPECT_EQ (picture.getLinePointer (1)[2 * 4], 0);   // outside the item

    // A clip box beside the picture paints nothing and reaches no memory outside it.
    SxImageRgbaBytes other (10, 10);
    const SxBoundingBox offPicture (-100, -100, -50, -50);
    p.drawColourThroughMask (other, halves, red, &offPicture, 1.0f);
    EXPECT_EQ (other.getLinePointer (3)[2 * 4], 0);

    SxImageAlphaByte shape (1, 1), coverage (10, 10);
    shape.setValue (0, 0, 200);
    p.accumulateMask (coverage, shape, 0.5f);
    // Shape 200 at strength 0.5 gives 100; the second stroke unites as 100 + 100 × 155 / 255,
    // giving 160.
    EXPECT_EQ (coverage.getValue (3, 3), 100);
    p.accumulateMask (coverage, shape, 0.5f);
    EXPECT_EQ (coverage.getValue (3, 3), 160);
    EXPECT_EQ (coverage.getValue (6, 3), 0);
}
