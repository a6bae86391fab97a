/*
 * Checks that a point-list line survives a round trip through a property set as one encoded block,
 * and that it still reads the older nested form. It also checks that damaged stored text loads a
 * bounded number of finite points, that the line rescales between picture sizes, and that the free
 * helpers smooth and resample it. Saving and loading use the same key, and loading accepts either
 * form under that key. Each test builds its own sets and lines, so no state is shared between
 * tests.
 */
#include "core/SxPointListLine.h"
#include "core/SxPropertySet.h"

#include "tests/core/GeometryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Decodes the base64 text stored under key back into raw bytes so a test can check the block
    // length. The EXPECT fails the calling test if the text is not valid base64.
    juce::MemoryBlock storedBlock (SxPropertySet& set, const juce::String& key)
    {
        juce::MemoryBlock block;
        EXPECT_TRUE (block.fromBase64Encoding (set.getValue (key, {})));
        return block;
    }

    // Builds stored text whose declared count can disagree with the data behind it. It writes the
    // ints first and then the floats through juce::MemoryOutputStream, and base64-encodes the
    // bytes.
    juce::String encode (const std::vector<int>& ints, const std::vector<float>& floats)
    {
        juce::MemoryOutputStream out;
        for (int i : ints) out.writeInt (i);
        for (float f : floats) out.writeFloat (f);
        return out.getMemoryBlock().toBase64Encoding();
    }
}

TEST (PointListLine, BlockHoldsCountPointsAndReferenceSize)
{
    SxPointListLine line;
    line.points = { { 1, 2 }, { 3, 4 }, { 5, 6 } };
    line.referenceWidth = line.referenceHeight = 1000;

    SxPropertySet set;
    line.saveToPropertySet (set, "with");
    // 28 bytes is a 4-byte count plus 3 points of two 4-byte floats each. The extra 8 bytes in the
    // first block match two 4-byte floats of reference size.
    EXPECT_EQ (storedBlock (set, "with").getSize(), 36u);

    // Zeroing only the height is enough to leave the whole reference size out; after loading, the
    // width reads 0 as well.
    line.referenceHeight = 0;
    line.saveToPropertySet (set, "without");
    EXPECT_EQ (storedBlock (set, "without").getSize(), 28u);

    SxPointListLine loaded;
    loaded.loadFromPropertySet (set, "with");
    EXPECT_EQ (loaded.points, line.points);
    EXPECT_EQ (loaded.referenceWidth, 1000.0f);
    EXPECT_EQ (loaded.referenceHeight, 1000.0f);

    // This reuses the object that just loaded 1000 x 1000, so reading a block without a reference
    // size must reset the width to 0 rather than keep the old value.
    loaded.loadFromPropertySet (set, "without");
    EXPECT_EQ (loaded.points.size(), 3u);
    EXPECT_EQ (loaded.referenceWidth, 0.0f);
}

TEST (PointListLine, ReadsTheFrameworkBlockTextAsStored)
{
    // Two points and a 1000 x 1000 reference size, as the framework's block encoding writes them.
    SxPropertySet set;
    // The text is fixed. Loading must give these values, and saving them again must reproduce the
    // very same text.
    set.setString ("line", "28.B........+C....P..fkCA...BL..nGQ..fdDA");
    SxPointListLine line;
    line.loadFromPropertySet (set, "line");
    EXPECT_EQ (line.points, (std::vector<juce::Point<float>> { { 1.5f, 2 }, { 300, -4 } }));
    EXPECT_EQ (line.referenceWidth, 1000.0f);

    SxPropertySet again;
    line.saveToPropertySet (again, "line");
    EXPECT_EQ (again.getValue ("line", {}), "28.B........+C....P..fkCA...BL..nGQ..fdDA");
}

TEST (PointListLine, OlderNestedFormLoadsAndKeepsReferenceSize)
{
    SxPropertySet nested;
    nested.setInt ("Count", 2);
    nested.setFloat ("Item=0ValueX", 10);
    nested.setFloat ("Item=0ValueY", 20);
    nested.setFloat ("Item=1ValueX", 30); // its y is missing and reads 0
    SxPropertySet parent;
    // The nested set goes under "line" inside parent, which is the shape the older form is read
    // from.
    storeNested (parent, "line", nested);

    SxPointListLine line;
    // The preset width and the stale point show that loading the older form replaces the points
    // but keeps the reference size, here 640.
    line.referenceWidth = 640;
    line.points = { { 9, 9 } };
    line.loadFromPropertySet (parent, "line");
    EXPECT_EQ (line.points, (std::vector<juce::Point<float>> { { 10, 20 }, { 30, 0 } }));
    EXPECT_EQ (line.referenceWidth, 640.0f);
}

TEST (PointListLine, DamagedDataIsBoundedByWhatIsPresent)
{
    struct Case { juce::String text; size_t points; };
    // A count of 1000000000 over only 4 floats must be cut to the 2 points actually present.
    // Negative counts, negative or oversized declared sizes, and text without a dot load no
    // points. NaN and infinity still make 2 points, but the loop below requires every coordinate
    // to be finite.
    const Case cases[] = {
        { encode ({ 1000000000 }, { 1, 2, 3, 4 }), 2u },        // count far beyond the bytes
        { encode ({ -5 }, { 1, 2 }), 0u },                      // negative count
        { "2000000000.AAAA", 0u },                              // declared size far beyond the text
        { "-1.AAAAAAAA", 0u },                                  // negative declared size
        { "no dot at all", 0u },
        { encode ({ 2 }, { std::nanf (""), INFINITY, 5, 6 }), 2u },
    };
    for (auto& c : cases)
    {
        SxPropertySet set;
        set.setString ("line", c.text);
        SxPointListLine line;
        line.loadFromPropertySet (set, "line");
        EXPECT_EQ (line.points.size(), c.points) << c.text;
        for (auto& p : line.points)
            EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
    }

    // A huge "Count" in the older form reads no more points than values stored.
    SxPropertySet nested;
    // With a Count of 2000000000 and no item values stored, the loader must stop early; at most 3
    // defaulted points are allowed.
    nested.setInt ("Count", 2000000000);
    SxPropertySet parent;
    storeNested (parent, "line", nested);
    SxPointListLine line;
    line.loadFromPropertySet (parent, "line");
    EXPECT_LE (line.points.size(), 3u);

    line.points = { { 1, 1 } };
    // Loading from an empty set clears points left from before.
    line.loadFromPropertySet (SxPropertySet(), "line");
    EXPECT_TRUE (line.points.empty());
}

TEST (PointListLine, RescaleBetweenPictureSizes)
{
    SxPointListLine line;
    line.points = { { 100, 50 }, { 600, 300 } };
    // Scaling 4000 x 2000 down to 1200 x 600 multiplies by 0.3, and scaling back multiplies by 1 /
    // 0.3. The point (600, 300) must return to within 1e-3.
    line.rescale (4000, 2000, 1200, 600);
    line.rescale (1200, 600, 4000, 2000);
    EXPECT_NEAR (line.points[1].x, 600.0f, 1.0e-3f);
    EXPECT_NEAR (line.points[1].y, 300.0f, 1.0e-3f);
    EXPECT_EQ (line.referenceWidth, 1200.0f);

    // A zero target size gives no usable factor, and the points must still be finite afterwards.
    line.rescale (100, 100, 0, 0); // no factor from a zero size
    EXPECT_TRUE (std::isfinite (line.points[0].x));
}

TEST (PointListLine, SmoothPolyline)
{
    std::vector<juce::Point<float>> pts { { 0, 0 }, { 10, 10 }, { 20, 0 } };
    // With factor 1 the interior point moves to the midpoint of its neighbours, (0,0) and (20,0),
    // giving (10,0); the end points stay.
    smoothPolyline (pts, 1.0f);
    EXPECT_EQ (pts, (std::vector<juce::Point<float>> { { 0, 0 }, { 10, 0 }, { 20, 0 } }));

    // Each point uses the already smoothed previous one.
    std::vector<juce::Point<float>> chain { { 0, 0 }, { 0, 8 }, { 0, 0 }, { 0, 0 } };
    // Point 1 becomes the midpoint of (0,0) and (0,0), which is 0. Point 2 then uses the smoothed
    // point 1 and also gets 0; had it used the original 8 it would get 4.
    smoothPolyline (chain, 1.0f);
    EXPECT_EQ (chain[1].y, 0.0f);
    EXPECT_EQ (chain[2].y, 0.0f);

    std::vector<juce::Point<float>> two { { 0, 0 }, { 5, 5 } };
    // Two points have no interior point, so nothing moves.
    smoothPolyline (two, 1.0f);
    EXPECT_EQ (two[1], juce::Point<float> (5, 5));
}

TEST (PointListLine, ResampleTable)
{
    using Points = std::vector<juce::Point<float>>;
    struct Case { Points in, out; };
    // All cases use spacing 10. A 30-long segment gains points at 10 and 20. Points 3 apart are
    // thinned to 0, 10 and the end point 15. A single point is written twice, and an empty line
    // stays empty.
    const Case cases[] = {
        { { { 0, 0 }, { 30, 0 } }, { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 30, 0 } } },
        { { { 0, 0 }, { 3, 0 }, { 6, 0 }, { 9, 0 }, { 12, 0 }, { 15, 0 } }, { { 0, 0 }, { 10, 0 }, { 15, 0 } } },
        { { { 7, 7 } }, { { 7, 7 }, { 7, 7 } } },
        { {}, {} },
    };
    for (auto& c : cases)
    {
        SxPointListLine line;
        line.points = c.in;
        EXPECT_EQ (resamplePolyline (line, 10.0f).points, c.out);
    }

    SxPointListLine corner;
    corner.points = { { 0, 0 }, { 25, 0 }, { 25, 12 } };
    corner.referenceWidth = 800;
    // From the emitted point (20,0), the next point lies 10 along the straight chord towards the
    // next vertex (25,12), and that chord has length 13. This gives (20 + 50/13, 120/13) =
    // (23.846, 9.231), followed by the end vertex, for 5 points in all.
    const auto out = resamplePolyline (corner, 10.0f);
    ASSERT_EQ (out.points.size(), 5u);
    EXPECT_NEAR (out.points[3].x, 23.846153f, 1.0e-4f);
    EXPECT_NEAR (out.points[3].y, 9.230769f, 1.0e-4f);
    EXPECT_EQ (out.points[4], juce::Point<float> (25, 12));
    // The reference width is carried over to the resampled line.
    EXPECT_EQ (out.referenceWidth, 800.0f);

    SxPointListLine any;
    any.points = { { 0, 0 }, { 50, 0 } };
    EXPECT_EQ (resamplePolyline (any, 0.0f).points.size(), 2u); // no spacing: nothing inserted

    SxPointListLine damaged; // a loaded line can hold any coordinates: the output stays bounded
    damaged.points = { { 0, 0 }, { 1.0e30f, 0 } };
    // A 1e30 span at spacing 10 must still give at most (1 << 18) + 1 = 262145 points.
    EXPECT_LE (resamplePolyline (damaged, 10.0f).points.size(), (1u << 18) + 1);
}
