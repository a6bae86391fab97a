/*
 * Checks segment geometry. It covers intersection with truncated ends and rounded results, huge
 * and NaN coordinates, the nudge that keeps geometry finite for axis-parallel or zero-length
 * segments, distances to points and segments, extension to a box, segments built from placement
 * edges, and saving to property sets.
 */
#include "core/SxPlacement.h"
#include "core/SxPropertySet.h"
#include "core/SxSegment.h"

#include "tests/core/GeometryTestSupport.h"

#include <gtest/gtest.h>

TEST (Segment, CrossingsTable)
{
    struct Case { SxSegment a, b; bool crosses; juce::Point<float> at; };
    // Crossings come back rounded, so (1.5,0.5) becomes (2,1). In the last case the ends are
    // truncated to (0,0)-(10,10) and (0,10)-(10,0) first, so the crossing is (5,5).
    const Case cases[] = {
        { { 0, 0, 10, 10 }, { 0, 10, 10, 0 }, true, { 5, 5 } },
        { { 0, 0, 3, 1 }, { 0, 1, 3, 0 }, true, { 2, 1 } },         // (1.5, 0.5) rounded half away from zero
        { { 0, 0, -3, -1 }, { 0, -1, -3, 0 }, true, { -2, -1 } },   // and on the negative side
        { { 0, 0, 10, 0 }, { 0, 1, 10, 1 }, false, {} },            // parallel
        { { 0, 0, 10, 0 }, { 5, 0, 15, 0 }, false, {} },            // collinear
        { { 0, 0, 10, 0 }, { 10, 0, 10, 10 }, true, { 10, 0 } },    // touching ends count
        { { 0, 0, 10, 0 }, { 5, 1, 5, 10 }, false, {} },            // would cross if longer
        { { 0.9f, 0.9f, 10.7f, 10.2f }, { 0.2f, 10.9f, 10.1f, 0.5f }, true, { 5, 5 } }, // ends truncated first
    };
    for (auto& c : cases)
    {
        // The -99 sentinel shows whether intersect wrote the point.
        juce::Point<float> at { -99, -99 };
        EXPECT_EQ (c.a.intersect (c.b, at), c.crosses) << c.a.mPt1.toString() << " " << c.b.mPt1.toString();
        if (c.crosses)
        {
            EXPECT_EQ (at, c.at);
        }
    }
}

TEST (Segment, HugeCoordinatesDoNotOverflow)
{
    // Products of 3e20 coordinates, 9e40, exceed the float range, yet the crossing must come out
    // as (0,0).
    SxSegment a (-3.0e20f, -3.0e20f, 3.0e20f, 3.0e20f), b (-3.0e20f, 3.0e20f, 3.0e20f, -3.0e20f);
    juce::Point<float> at;
    EXPECT_TRUE (a.intersect (b, at));
    EXPECT_EQ (at, juce::Point<float> (0, 0));

    SxSegment n (std::nanf (""), 0, 5, 5);
    // With a NaN end, the only requirement is that the call completes.
    EXPECT_NO_FATAL_FAILURE (n.intersect (b, at));
}

TEST (Segment, UpdateGeometryNudgesAxisParallelSegments)
{
    SxSegment vertical (5, 0, 5, 10);
    // Equal x values make the end's x be moved by 0.01, so the length stays close to 10.
    vertical.updateGeometry();
    EXPECT_EQ (vertical.mPt2, juce::Point<float> (5.01f, 10));
    EXPECT_NEAR (vertical.length, 10.0, 1.0e-4);
    EXPECT_NEAR (vertical.unitY, 1.0, 1.0e-5);

    SxSegment point (3, 3, 3, 3);
    point.updateGeometry();
    // A zero-length segment is moved on both axes, so invLength is finite and positive.
    EXPECT_EQ (point.mPt2, juce::Point<float> (3.01f, 3.01f));
    EXPECT_GT (point.invLength, 0.0);
}

TEST (Segment, Distances)
{
    SxSegment s (0, 0, 10, 0);
    // Inside the span, the distance is the perpendicular, 3. Past an end it is measured to that
    // end: (-3,4) is 5 from (0,0), and (13,4) is 5 from (10,0).
    EXPECT_DOUBLE_EQ (s.distanceToPoint (5, 3), 3.0);
    EXPECT_DOUBLE_EQ (s.distanceToPoint (-3, 4), 5.0);
    EXPECT_DOUBLE_EQ (s.distanceToPoint (13, 4), 5.0);
    EXPECT_DOUBLE_EQ (SxSegment (2, 2, 2, 2).distanceToPoint (5, 6), 5.0);

    EXPECT_DOUBLE_EQ (s.distanceToSegment ({ 5, -5, 5, 5 }), 0.0);
    EXPECT_DOUBLE_EQ (s.distanceToSegment ({ 0, 4, 10, 4 }), 4.0);
    // The true gap here is 1e6, but the result is 65535.
    EXPECT_DOUBLE_EQ (s.distanceToSegment ({ 0, 1.0e6f, 1, 1.0e6f }), 65535.0);

    SxSegment diagonal (0, 0, 30, 40); // length 50, unit (0.6, 0.8)
    diagonal.updateGeometry();
    // (8,-6) has dot product 0 with the unit (0.6,0.8), so it sits straight across from the start,
    // 10 away, giving a squared distance of 100.
    EXPECT_NEAR (diagonal.distanceSquaredTo ({ 8, -6 }), 100.0, 1.0e-9);   // beside the start, across
    EXPECT_NEAR (diagonal.distanceSquaredTo ({ -3, -4 }), 25.0, 1.0e-9);   // before the start
    EXPECT_NEAR (diagonal.distanceSquaredTo ({ 33, 44 }), 25.0, 1.0e-9);   // beyond the end

    juce::Point<float> local { 8, -6 };
    // In local coordinates the point is 0 along the segment and -10 across it.
    diagonal.toLocalCoordinates (local);
    EXPECT_NEAR (local.x, 0.0f, 1.0e-5f);
    EXPECT_NEAR (local.y, -10.0f, 1.0e-5f);
}

TEST (Segment, ExtendToBoxReachesTheEdges)
{
    SxBoundingBox box;
    box.x0 = 0; box.y0 = 0; box.x1 = 100; box.y1 = 100;

    SxSegment s (40, 50, 60, 50);
    // Both ends are pushed along the line until they reach the box edges.
    s.extendToBox (box);
    EXPECT_EQ (s.mPt1, juce::Point<float> (0, 50));
    EXPECT_EQ (s.mPt2, juce::Point<float> (100, 50));

    SxSegment outside (140, 50, 160, 50);
    outside.extendToBox (box);
    // A segment lying entirely outside the box is left unchanged.
    EXPECT_EQ (outside.mPt1, juce::Point<float> (140, 50));
}

TEST (Segment, PlacementEdgesRunAroundTheOutline)
{
    SxPlacement p;
    // The edges go 0→1→3→2→0 around the outline, because the corner numbering is not cyclic.
    const std::pair<int, int> ends[] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 } };
    for (int edge = 0; edge < 4; ++edge)
    {
        const auto s = SxSegment::fromPlacementEdge (p, edge);
        EXPECT_EQ (s.mPt1, p.corners[ends[edge].first]);
        EXPECT_EQ (s.mPt2, p.corners[ends[edge].second]);
        // fromPlacementEdge leaves length at 0, so updateGeometry has to be called before the
        // length is used.
        EXPECT_EQ (s.length, 0.0);
    }
}

TEST (Segment, SaveAndLoad)
{
    SxPropertySet parent;
    SxSegment (1.5f, -2, 300, 400.25f).saveToPropertySet (parent, "crease");

    SxSegment loaded (9, 9, 9, 9);
    loaded.loadFromPropertySet (parent, "crease");
    EXPECT_EQ (loaded.mPt1, juce::Point<float> (1.5f, -2));
    EXPECT_EQ (loaded.mPt2, juce::Point<float> (300, 400.25f));

    SxSegment untouched (9, 9, 9, 9);
    // An absent key leaves the segment unchanged.
    untouched.loadFromPropertySet (parent, "absent");
    EXPECT_EQ (untouched.mPt1, juce::Point<float> (9, 9));

    // A present set with missing or non-finite values reads them as 0.
    SxPropertySet nested;
    nested.setString ("mPt1.x", "nan");
    nested.setString ("mPt1.y", "1e999");
    nested.setString ("mPt2.x", "7");
    storeNested (parent, "damaged", nested);
    loaded.loadFromPropertySet (parent, "damaged");
    // "nan" and "1e999" (which overflows float) both read as 0, and so does the missing mPt2.y.
    EXPECT_EQ (loaded.mPt1, juce::Point<float> (0, 0));
    EXPECT_EQ (loaded.mPt2, juce::Point<float> (7, 0));
}
