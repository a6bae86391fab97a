/*
 * Checks placements and transforms. It covers corner layout and pixel bounds, mapping to and from
 * the unit square, soft hit-testing, handle points and handle drags, and rescaling between picture
 * sizes and between frames. makePlacement builds each placement from centre, size and orientation,
 * and positions are compared within small tolerances.
 */
#include "core/SxPlacement.h"
#include "core/SxTransform.h"

#include "tests/core/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;


    // Checks each coordinate separately against the tolerance.
    void expectNear (juce::Point<float> actual, juce::Point<float> expected, float tolerance = 1.0e-3f)
    {
        EXPECT_NEAR (actual.x, expected.x, tolerance);
        EXPECT_NEAR (actual.y, expected.y, tolerance);
    }
}

TEST (Transform, DefaultCornersAndBounds)
{
    SxTransform t;
    // The default item is centred on 0 with size 100. Corners 0 and 1 share x = -50 and differ in
    // y.
    t.updateCorners();
    expectNear (t.corners[0], { -50, -50 });
    expectNear (t.corners[1], { -50, 50 });
    expectNear (t.corners[2], { 50, -50 });
    expectNear (t.corners[3], { 50, 50 });

    const auto b = t.getBounds();
    EXPECT_EQ (b.x0, -50.0f);
    EXPECT_EQ (b.y0, -50.0f);
    // On the pixel grid the bounds end one pixel before 50.
    EXPECT_EQ (b.x1, 49.0f);
    EXPECT_EQ (b.y1, 49.0f);
}

TEST (Transform, QuarterTurnPutsCornerZeroBelowLeft)
{
    auto p = makePlacement (0, 0, 100, 50, pi / 2);
    // Corner 0 has offset (-50,-25). With c = 0 and s = 1 the frame formula gives (-25, 50).
    expectNear (p.corners[0], { -25, 50 });

    // The frame formula: offset (dx, dy) lies at (cx + dx c + dy s, cy - dx s + dy c).
    auto q = makePlacement (10, 20, 100, 50, 0.3);
    const float c = (float) std::cos (0.3), s = (float) std::sin (0.3);
    // Corner 3 has offset (+50, +25) from the centre.
    expectNear (q.corners[3], { 10 + 50 * c + 25 * s, 20 - 50 * s + 25 * c });
}

TEST (Transform, BoundsOfAnItemAtNegativeCoordinatesEndAtMinusOne)
{
    auto p = makePlacement (-100, -100, 20, 20);
    const auto b = p.getBounds();
    EXPECT_EQ (b.x0, -110.0f);
    EXPECT_EQ (b.x1, -1.0f);
    EXPECT_EQ (b.y1, -1.0f);
}

TEST (Transform, UnitSquareMappingRoundTrips)
{
    auto p = makePlacement (300, 200, 120, 80, 0.7);
    for (auto uv : { juce::Point<float> (0, 0), { 1, 1 }, { 0.25f, 0.75f }, { 0.5f, 0.5f } })
        expectNear (p.mapToUnitSquare (p.mapFromUnitSquare (uv)), uv, 1.0e-4f);

    float x = p.corners[2].x, y = p.corners[2].y;
    // Corner 2 maps to (1,0), so u runs along the width and v along the height.
    p.mapToUnitSquare (x, y);
    EXPECT_NEAR (x, 1.0f, 1.0e-4f);
    EXPECT_NEAR (y, 0.0f, 1.0e-4f);
}

TEST (Transform, ZeroSizeGivesAFiniteMappingThatHoldsNothing)
{
    for (auto size : { juce::Point<float> (0, 0), { 0, 50 }, { 50, 0 } })
    {
        auto p = makePlacement (10, 10, size.x, size.y, 0.4);
        // Zero width or height must still give a finite u,v, and no hit.
        const auto uv = p.mapToUnitSquare ({ 10, 10 });
        EXPECT_TRUE (std::isfinite (uv.x) && std::isfinite (uv.y));
        EXPECT_FALSE (p.hasArea());
        EXPECT_EQ (p.hitTest (10, 10, true), 0.0f);
        EXPECT_EQ (p.hitTest (10, 10, false), 0.0f);
    }
}

TEST (Transform, SoftHitTestFallsOffOverOnePixel)
{
    auto p = makePlacement (50, 50, 100, 100); // spans 0..100
    struct Case { float x, y; bool soft; float expected; };
    // Outside an edge the soft test falls off linearly over one pixel, so -0.5 gives 0.5. On a
    // diagonal the two fall-offs multiply: 0.5 * 0.5 = 0.25.
    const Case cases[] = {
        { 50, 50, true, 1.0f },      // inside
        { -0.5f, 50, true, 0.5f },   // half a pixel left of the left edge
        { -2, 50, true, 0.0f },      // two pixels out
        { 100, 50, false, 0.0f },    // the far edge counts as outside
        { 100, 50, true, 0.0f },
        { 100.25f, 50, true, 0.75f },
        { -0.5f, -0.5f, true, 0.25f }, // diagonal: both fall-offs multiply
        { -0.5f, 50, false, 0.0f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (p.hitTest (c.x, c.y, c.soft), c.expected, 1.0e-4f) << c.x << ", " << c.y;

    // containsPoint accepts -0.5, which the soft test weights at 0.5, but rejects -2.
    EXPECT_TRUE (p.containsPoint ({ -0.5f, 50 }));
    EXPECT_FALSE (p.containsPoint ({ -2, 50 }));
}

TEST (Transform, HandlePoints)
{
    auto p = makePlacement (0, 0, 100, 50);
    // Handles 0–3 are the corners, 4–5 the top and bottom edge midpoints, and 6–7 the left and
    // right edge midpoints.
    const juce::Point<float> expected[] = { { -50, -25 }, { -50, 25 }, { 50, -25 }, { 50, 25 },
                                            { 0, -25 }, { 0, 25 }, { -50, 0 }, { 50, 0 } };
    for (int i = 0; i < 8; ++i)
        expectNear (p.getHandlePoint (i), expected[i]);
}

TEST (Transform, ConstrainedCornerDragKeepsRatioAndOppositeCorner)
{
    auto p = makePlacement (100, 100, 100, 50, 0.5);
    const auto corner0 = p.corners[0];
    const float s = (float) std::sin (0.5), c = (float) std::cos (0.5);
    // Under the frame formula the width axis of a turn by 0.5 is (cos, -sin).
    const juce::Point<float> widthAxis { c, -s };

    // Moving corner 3 out by 20 along the width with the constraint on gives width 120. The height
    // follows the 2:1 ratio to 60, and corner 0 stays put.
    p.dragHandle (3, p.corners[3] + widthAxis * 20.0f, true, { 1, 1 });
    p.updateCorners();
    EXPECT_NEAR (p.scale.x, 120.0f, 1.0e-3f);
    EXPECT_NEAR (p.scale.y, 60.0f, 1.0e-3f);
    expectNear (p.corners[0], corner0, 2.0e-3f);
}

TEST (Transform, HandleDragsTable)
{
    struct Case { int handle; juce::Point<float> to; bool constrain; juce::Point<float> size, centre; };
    // A 100 x 50 item centred at (0, 0), unrotated, minimum 10 x 10.
    const Case cases[] = {
        { 7, { 60, 0 }, true, { 120, 50 }, { 0, 0 } },      // edge, symmetric about the centre
        { 7, { 60, 0 }, false, { 110, 50 }, { 5, 0 } },     // edge, left edge stays
        { 4, { 0, -35 }, false, { 100, 60 }, { 0, -5 } },   // top edge up, bottom stays
        { 6, { 40, 0 }, false, { 10, 50 }, { 45, 0 } },     // dragged past the right edge: minimum
        { 6, { 0, 0 }, true, { 10, 50 }, { 0, 0 } },        // constrained edge never below minimum
        { 0, { -60, -35 }, false, { 110, 60 }, { -5, -5 } }, // corner 0, corner 3 stays
        { 1, { -70, 25 }, true, { 120, 60 }, { -10, 5 } },  // constrained: the larger proposal wins
        { 9, { 500, 500 }, false, { 100, 50 }, { 0, 0 } },  // no such handle
    };
    for (auto& c : cases)
    {
        auto p = makePlacement (0, 0, 100, 50);
        p.dragHandle (c.handle, c.to.x, c.to.y, c.constrain, 10, 10);
        expectNear (p.scale, c.size);
        expectNear (p.center, c.centre);
    }
}

TEST (Transform, RescaleTakesNewSizeFirstAndRoundTrips)
{
    SxTransform t;
    t.center = { 100, 50 };
    t.scale = { 40, 20 };
    // From 200 x 100 to 400 x 400 the axis factors are 2 and 4. Centre (100,50) becomes (200,200),
    // and the size 40 x 20 becomes 80 x 80.
    t.rescale ({ 400, 400 }, { 200, 100 }, 1);
    expectNear (t.center, { 200, 200 });
    expectNear (t.scale, { 80, 80 });

    // Working copy (longer side 1200) to the full-size photo and back, in every mode.
    for (int mode = 1; mode <= 4; ++mode)
    {
        SxTransform r;
        r.center = { 321.5f, 654.25f };
        r.scale = { 150, 75 };
        r.rescale ({ 4000, 3000 }, { 1200, 900 }, mode);
        r.rescale ({ 1200, 900 }, { 4000, 3000 }, mode);
        expectNear (r.center, { 321.5f, 654.25f }, 0.01f);
        // Mode 4 is checked only for the centre round trip.
        if (mode != 4)
            expectNear (r.scale, { 150, 75 }, 0.01f);
    }
}

TEST (Transform, RescaleBetweenFramesFollowsTheFrame)
{
    SxPlacement frameA = makePlacement (100, 100, 200, 100);
    SxPlacement frameB = makePlacement (500, 300, 400, 50, pi / 2);

    auto p = makePlacement (150, 125, 20, 10);
    // Frame A spans x 0..200 and y 50..150, so p's centre is at (0.75, 0.75) and its size is 0.1 x
    // 0.1 of the frame. In B that becomes 40 x 5 and takes on B's quarter turn.
    p.rescaleBetween (frameB, frameA);
    expectNear (p.scale, { 40, 5 });
    EXPECT_NEAR (p.orientation, pi / 2, 1.0e-6);
    // (u, v) = (0.75, 0.75) in A; the same point of B.
    expectNear (p.center, frameB.mapFromUnitSquare ({ 0.75f, 0.75f }), 1.0e-3f);

    // A flat source frame leaves sizes finite.
    auto q = makePlacement (150, 125, 20, 10);
    // A zero-size source frame must still leave the centre, the size and the corners finite.
    q.rescaleBetween (frameB, makePlacement (0, 0, 0, 0));
    EXPECT_TRUE (std::isfinite (q.scale.x) && std::isfinite (q.center.x) && std::isfinite (q.corners[3].y));
}

TEST (Transform, RemapBetweenTransformsCarriesAPlacementIntoAnotherFrame)
{
    auto frame = makePlacement (100, 100, 200, 200);
    auto p = makePlacement (120, 90, 60, 20, 0.25);

    auto same = p;
    // Remapping into the same frame must keep the centre, size and orientation within tolerance.
    same.remapBetweenTransforms (frame, frame);
    expectNear (same.center, p.center, 0.01f);
    expectNear (same.scale, p.scale, 0.05f);
    EXPECT_NEAR (same.orientation, 0.25, 1.0e-3);

    // Doubling the frame about its top-left corner doubles the placement.
    auto bigger = makePlacement (200, 200, 400, 400);
    auto grown = p;
    grown.remapBetweenTransforms (bigger, frame);
    // frame spans 0..200 and bigger spans 0..400, so everything doubles about the origin.
    expectNear (grown.center, p.center * 2.0f, 0.02f);
    expectNear (grown.scale, p.scale * 2.0f, 0.1f);
    EXPECT_NEAR (grown.orientation, 0.25, 1.0e-3);

    // A tall item takes the other branch of the orientation rule.
    auto tall = makePlacement (100, 100, 20, 60, -0.4);
    auto tallSame = tall;
    tallSame.remapBetweenTransforms (frame, frame);
    EXPECT_NEAR (tallSame.orientation, -0.4, 1.0e-3);
    expectNear (tallSame.scale, tall.scale, 0.05f);
}
