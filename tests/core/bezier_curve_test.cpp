/*
 * Tests SxBezierCurve: how many samples flatten appends, how getSegment takes control points from
 * neighbouring anchors' handles, and how closing adds a segment back to the first point. Saving
 * and loading through SxPropertySet, rescaling, and a damaged point count are checked too.
 */
#include "core/SxBezierCurve.h"
#include "core/SxPropertySet.h"

#include "tests/core/GeometryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    SxBezierCurve twoPointCurve (bool closed)
    {
        SxBezierCurve curve;
        curve.closed = closed;
        // Each point is anchor, first handle, second handle: point 0 is (0, 0) with handles (-5,
        // 0) and (5, 0), and point 1 is (100, 0) with handles (95, 0) and (105, 10).
        curve.points = { { { 0, 0 }, { -5, 0 }, { 5, 0 } }, { { 100, 0 }, { 95, 0 }, { 105, 10 } } };
        return curve;
    }
}

TEST (BezierCurve, FlattenCounts)
{
    struct Case { SxBezierCurve curve; float steps; size_t count; };
    SxBezierCurve single;
    single.points = { { { 3, 4 }, { 3, 4 }, { 3, 4 } } };

    // With 4 steps each segment gives 5 samples. A closed two-point curve has two segments, 10
    // samples, and an open one has a single segment. A lone point still gives 5, and an empty
    // curve gives none.
    const Case cases[] = {
        { twoPointCurve (true), 4, 10 },   // two pieces of five samples
        { twoPointCurve (false), 4, 5 },
        { twoPointCurve (false), 0, 2 },   // a count that is not positive samples the ends
        { twoPointCurve (false), -3, 2 },
        { twoPointCurve (false), std::nanf (""), 2 },
        { single, 4, 5 },
        { SxBezierCurve(), 4, 0 },
    };
    for (auto& c : cases)
    {
        // The sentinel point checks that flatten appends rather than clears, hence count + 1
        // below.
        std::vector<juce::Point<float>> out { { -1, -1 } }; // flatten appends
        c.curve.flatten (c.steps, out);
        EXPECT_EQ (out.size(), c.count + 1) << c.steps;
    }
}

TEST (BezierCurve, SegmentsFollowHandlesAndCloseBack)
{
    auto curve = twoPointCurve (true);
    const auto first = curve.getSegment (0);
    // A segment runs from a point's second handle to the next point's first handle.
    EXPECT_EQ (first.C1, juce::Point<float> (5, 0));
    EXPECT_EQ (first.C2, juce::Point<float> (95, 0));
    EXPECT_EQ (first.pointAt (1.0), juce::Point<float> (100, 0));

    const auto closing = curve.getSegment (1);
    // The closing segment goes from point 1's second handle back to point 0's first handle and
    // ends at point 0's anchor.
    EXPECT_EQ (closing.C1, juce::Point<float> (105, 10));
    EXPECT_EQ (closing.C2, juce::Point<float> (-5, 0));
    EXPECT_EQ (closing.pointAt (1.0), juce::Point<float> (0, 0));

    // An open curve closes its flattened outline only when told to.
    std::vector<juce::Point<float>> out;
    curve.closed = true;
    curve.points[1].mAnchor = { 100, 50 };
    curve.flatten (2, out);
    // With closed set, the closing segment's last sample is the first anchor, so the outline ends
    // where it began.
    EXPECT_EQ (out.front(), out.back());
}

TEST (BezierCurve, SaveLoadAndRescale)
{
    auto curve = twoPointCurve (true);
    curve.positivePath = false;
    SxPropertySet set;
    curve.saveToPropertySet (set, "outline");

    SxBezierCurve loaded;
    loaded.loadFromPropertySet (set, "outline");
    EXPECT_TRUE (loaded.closed);
    EXPECT_FALSE (loaded.positivePath);
    ASSERT_EQ (loaded.points.size(), 2u);
    EXPECT_EQ (loaded.points[1].mHandle2, juce::Point<float> (105, 10));

    SxBezierCurve untouched = twoPointCurve (false);
    // A missing key leaves the curve as it was rather than clearing it.
    untouched.loadFromPropertySet (set, "absent");
    EXPECT_EQ (untouched.points.size(), 2u);

    EXPECT_EQ (loaded.rescale ({ 200, 100 }, { 100, 100 }), 2);
    // The new size comes first: from 100 by 100 to 200 by 100, x doubles and y stays, so (105, 10)
    // becomes (210, 10) and (-5, 0) becomes (-10, 0).
    EXPECT_EQ (loaded.points[1].mHandle2, juce::Point<float> (210, 10));
    EXPECT_EQ (loaded.points[0].mHandle1, juce::Point<float> (-10, 0));
}

TEST (BezierCurve, DamagedPointCountIsCappedByStoredValues)
{
    SxPropertySet nested;
    nested.setBool ("Closed", true);
    nested.setInt ("PointCount", 2000000000);
    nested.setFloat ("0mAnchor.x", 4);
    SxPropertySet parent;
    storeNested (parent, "outline", nested);

    SxBezierCurve curve;
    curve.loadFromPropertySet (parent, "outline");
    // Only one point's value is stored, so a count of two billion must not become two billion
    // points; point 0 still gets its stored anchor.
    EXPECT_LE (curve.points.size(), 8u);
    ASSERT_FALSE (curve.points.empty());
    EXPECT_EQ (curve.points[0].mAnchor.x, 4.0f);
}
