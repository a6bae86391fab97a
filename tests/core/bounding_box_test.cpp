/*
 * Tests SxBoundingBox as an inclusive-edged box given as left, top, right, bottom. The default box
 * is a sentinel with inverted far edges that grows from the first added point. The tests cover
 * intersection by clamping, aspect-preserving fit and cover, and rescalePoint's modes. They also
 * cover fillPolygon, which closes the vertex list and fills the interior into an alpha mask,
 * staying inside the mask for huge or NaN coordinates.
 */
#include "core/SxBoundingBox.h"
#include "core/SxImageAlphaByte.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (BoundingBox, EmptyAndAllZeroBoxes)
{
    const SxBoundingBox sentinel;
    // The default box is the sentinel: left and top 50000, right and bottom -50000.
    EXPECT_EQ (SxBoundingBox (50000, 50000, -50000, -50000), sentinel);
    EXPECT_TRUE (sentinel.isEmpty());

    SxBoundingBox zero (0, 0, 0, 0);
    EXPECT_TRUE (zero.isEmpty());
    EXPECT_FALSE (zero.contains (0, 0));
    // Expanding an empty box leaves it unchanged, even though all its edges are zero.
    zero.expand (3);
    EXPECT_EQ (SxBoundingBox (0, 0, 0, 0), zero);
    // Worked case: the all-zero box is not the sentinel, so adding (5, 5) grows it to (0, 0, 5, 5)
    // instead of starting a new box at (5, 5).
    zero.addPoint (5, 5);   // addPoint sees only the sentinel as empty
    EXPECT_EQ (SxBoundingBox (0, 0, 5, 5), zero);

    SxBoundingBox grown;
    grown.addPoint (3, 4);
    EXPECT_EQ (SxBoundingBox (3, 4, 3, 4), grown);
    grown.addBox ({ -1, 6, 2, 9 });
    // Union with (-1, 6, 2, 9): left min(3, -1) = -1, top stays 4, right stays 3, bottom max(4, 9)
    // = 9.
    EXPECT_EQ (SxBoundingBox (-1, 4, 3, 9), grown);
    // Edges are inclusive: (3, 9) is on the corner, and 3.01 is just outside.
    EXPECT_TRUE (grown.contains (3, 9));
    EXPECT_FALSE (grown.contains (3.01f, 9));
}

TEST (BoundingBox, IntersectWithClampsEachSide)
{
    SxBoundingBox box;
    // The sentinel takes the other box as it is.
    box.intersectWith ({ 0, 0, 99, 99 });
    EXPECT_EQ (SxBoundingBox (0, 0, 99, 99), box);

    SxBoundingBox apart (10, 10, 20, 20);
    apart.intersectWith ({ 30, 30, 40, 40 });
    // Each coordinate is clamped into the other box's span, so disjoint boxes collapse to a point:
    // right 20 and left 10 both become 30.
    EXPECT_EQ (SxBoundingBox (30, 30, 30, 30), apart);

    SxBoundingBox overlapping (-5, 10, 50, 120);
    overlapping.intersectWith (0, 0, 99, 99);
    // Clamping (-5, 10, 50, 120) into 0 to 99 moves only -5 to 0 and 120 to 99.
    EXPECT_EQ (SxBoundingBox (0, 10, 50, 99), overlapping);
}

TEST (BoundingBox, IntersectsComparesTruncatedEdges)
{
    // Edges are truncated before comparing, so 10.9 counts as 10 and touches the first box's right
    // edge; 11 does not.
    EXPECT_TRUE (SxBoundingBox (0, 0, 10, 10).intersects ({ 10.9f, 0, 20, 10 }));
    EXPECT_FALSE (SxBoundingBox (0, 0, 10, 10).intersects ({ 11, 0, 20, 10 }));
    EXPECT_FALSE (SxBoundingBox().intersects ({ 0, 0, 10, 10 }));
    EXPECT_FALSE (SxBoundingBox (0, 0, 10, 10).intersects ({ 5, 5, 4, 8 }));   // negative extent
}

TEST (BoundingBox, FitAndCoverKeepingAspect)
{
    SxBoundingBox fit (0, 0, 400, 200);
    fit.fitKeepingAspect ({ 0, 0, 100, 100 });
    // 400 by 200 scaled by 0.25 is 100 by 50, centred down the target: top (100 - 50) / 2 = 25,
    // bottom 75.
    EXPECT_EQ (SxBoundingBox (0, 25, 100, 75), fit);

    SxBoundingBox tall (10, 10, 110, 410);
    tall.fitKeepingAspect ({ 50, 50, 150, 150 });   // placed from the origin, not the target's corner
    // 100 by 400 scaled by 0.25 is 25 by 100, centred across 100 from 0: left 37.5 truncates to 37
    // and right 62.5 to 62.
    EXPECT_EQ (SxBoundingBox (37, 0, 62, 100), tall);

    SxBoundingBox flat (0, 0, 0, 50);
    flat.fitKeepingAspect ({ 0, 0, 100, 100 });
    // A zero-width box cannot be scaled and is left as it was.
    EXPECT_EQ (SxBoundingBox (0, 0, 0, 50), flat);

    SxBoundingBox cover (0, 0, 399, 199);
    cover.coverKeepingAspect ({ 0, 0, 99, 99 });
    // With inclusive edges, 0 to 399 by 0 to 199 is 400 by 200. Halved to 200 by 100 to cover 100
    // by 100, it is centred from -50 to 149 across.
    EXPECT_EQ (SxBoundingBox (-50, 0, 149, 99), cover);
}

TEST (BoundingBox, RescalePointModes)
{
    struct Case { int mode; float newW, newH, x, y; };
    // Point (100, 50) in 200 by 100, to 400 by 400. Mode 1 scales x by 2 and y by 4; mode 2 uses
    // the larger factor, 4, for both; mode 3 the smaller, 2. Mode 4 scales per axis in both sizes
    // shown, and mode 9 leaves the point unchanged.
    const Case cases[] = {
        { 1, 400, 400, 200, 200 }, { 2, 400, 400, 400, 200 }, { 3, 400, 400, 200, 100 },
        { 4, 400, 400, 200, 200 }, { 4, 400, 300, 200, 150 }, { 9, 400, 400, 100, 50 },
    };
    for (const auto& c : cases)
    {
        juce::Point<float> p (100, 50);
        rescalePoint (p, { c.newW, c.newH }, { 200, 100 }, c.mode);
        EXPECT_EQ (juce::Point<float> (c.x, c.y), p) << "mode " << c.mode << " to " << c.newW << "x" << c.newH;
    }
}

namespace
{
// Counts nonzero mask bytes, so a fill with any value shows up.
int countSet (const SxImageAlphaByte& m)
{
    int n = 0;
    for (size_t i = 0; i < m.getNumBytes(); ++i)
        n += m.data[i] != 0;
    return n;
}
} // namespace

TEST (PolygonFill, SquareFillsInteriorAndClosesThePolygon)
{
    SxImageAlphaByte mask (32, 32);
    std::vector<juce::Point<float>> square { { 10, 10 }, { 20, 10 }, { 20, 20 }, { 10, 20 } };
    fillPolygon (square, mask, 200);

    // fillPolygon appends the first vertex to close the outline, making four vertices five.
    ASSERT_EQ (5u, square.size());
    EXPECT_EQ (juce::Point<float> (10, 10), square.back());
    // Rows 10 to 19 and columns 11 to 19 get the value: the bottom row y = 20 and the left edge
    // column x = 10 stay unset.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ ((y >= 10 && y <= 19 && x >= 11 && x <= 19) ? 200 : 0, mask.getValue (x, y)) << x << "," << y;

    // Already closed: nothing appended.
    fillPolygon (square, mask, 1);
    EXPECT_EQ (5u, square.size());
}

TEST (PolygonFill, SlopedEdgesAndDegenerateInput)
{
    // A triangle with one vertical and one sloped edge: row y spans x = 0 .. y exclusive of edges.
    SxImageAlphaByte mask (12, 12);
    std::vector<juce::Point<float>> triangle { { 0, 0 }, { 10, 10 }, { 0, 10 } };
    fillPolygon (triangle, mask, 255);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ ((y < 10 && x >= 1 && x <= y - 1) ? 255 : 0, mask.getValue (x, y)) << x << "," << y;

    SxImageAlphaByte flat (8, 8);
    std::vector<juce::Point<float>> line { { 0, 3 }, { 7, 3 }, { 4, 3.5f } };
    fillPolygon (line, flat, 9);
    // Three nearly collinear points enclose no pixel centre, so nothing is set.
    EXPECT_EQ (0, countSet (flat));

    std::vector<juce::Point<float>> none;
    fillPolygon (none, flat, 9);
    // An empty list is not closed by appending anything.
    EXPECT_TRUE (none.empty());
}

TEST (PolygonFill, HugeAndNaNCoordinatesStayBounded)
{
    // Far vertices must neither allocate per row of their range nor leave the mask.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    SxImageAlphaByte mask (16, 16);
    std::vector<juce::Point<float>> wild { { -1.0e9f, -1.0e9f }, { 1.0e9f, -1.0e9f }, { 1.0e9f, 1.0e9f }, { -1.0e9f, 1.0e9f } };
    fillPolygon (wild, mask, 7);
    // A square far larger than the mask fills every one of its 256 pixels.
    EXPECT_EQ (16 * 16, countSet (mask));

    SxImageAlphaByte other (16, 16);
    std::vector<juce::Point<float>> withNaN { { nan, 2 }, { 10, nan }, { 12, 12 }, { 2, 14 } };
    fillPolygon (withNaN, other, 7);
    // Only reaching this line is checked: NaN vertices must not write outside the mask or hang.
    SUCCEED();
}
