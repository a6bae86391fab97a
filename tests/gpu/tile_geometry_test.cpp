// The tile arithmetic of the tiled GPU drivers, as pure functions.
#include <gtest/gtest.h>

#include "gpu/TileGeometry.h"

#include <vector>

namespace
{
// A linear search by column and row that returns nullptr when no tile matches. Callers assert
// non-null before dereferencing.
const ResizeTile* findTile (const ResizePlan& plan, int column, int row)
{
    for (const auto& t : plan.tiles)
        if (t.column == column && t.row == row)
            return &t;
    return nullptr;
}

// Every output pixel is written by exactly one tile's core, and every tile's source holds what bilinear
// sampling of its core needs.
void expectPlanCovers (const ResizePlan& plan, int sw, int sh, int tw, int th)
{
    // One counter per output pixel, in row-major order (index y * tw + x).
    std::vector<int> hits ((size_t) (tw * th), 0);
    for (const auto& t : plan.tiles)
    {
        ASSERT_FALSE (t.source.isEmpty());
        ASSERT_FALSE (t.core.isEmpty());
        EXPECT_TRUE (t.output.contains (t.core));
        // Rectangles use inclusive corners, so the whole source picture is 0 to sw - 1.
        EXPECT_TRUE ((TileRect { 0, 0, (float) sw - 1, (float) sh - 1 }).contains (t.source));
        for (int y = (int) t.core.y0; y <= (int) t.core.y1; ++y)
            for (int x = (int) t.core.x0; x <= (int) t.core.x1; ++x)
                ++hits[(size_t) (y * tw + x)];

        // This maps the output pixels first..last to the source pixels bilinear sampling reads.
        // The centre of pixel o lands at (o + 0.5) * k - 0.5. Its floor is the left neighbour and
        // floor + 1 the right one, clamped to 0..length - 1. Example: k = 0.25 and core 1920..3839
        // need 479..960, which fits inside the source 460..979.
        auto needed = [] (float first, float last, double k, int length) {
            return std::make_pair (std::max (0.0, std::floor ((first + 0.5) * k - 0.5)),
                                   std::min (length - 1.0, std::floor ((last + 0.5) * k - 0.5) + 1));
        };
        const auto nx = needed (t.core.x0, t.core.x1, (double) sw / tw, sw);
        const auto ny = needed (t.core.y0, t.core.y1, (double) sh / th, sh);
        EXPECT_GE (nx.first, t.source.x0);
        EXPECT_LE (nx.second, t.source.x1);
        EXPECT_GE (ny.first, t.source.y0);
        EXPECT_LE (ny.second, t.source.y1);
    }
    // Every output pixel must be hit exactly once. The failure message decodes the flat index back
    // to x, y.
    for (size_t i = 0; i < hits.size(); ++i)
        ASSERT_EQ (hits[i], 1) << "output pixel " << i % (size_t) tw << "," << i / (size_t) tw;
}
} // namespace

// Margins read as left, top, right, bottom, and an edge of the picture gets 0. Example: column 2
// at tileSize 2000 spans 3975..4499, which is 4000 - 25 clipped to width 4500, with margins {25,
// 0, 0, 25}.
TEST (TileGeometry, TileRectanglesGrowByTheOverlapAndClip)
{
    struct Case
    {
        int tileSize;
        float w, h;
        int column, row, overlap;
        TileRect rect;
        TileMargins margins;
    };
    const Case cases[] = {
        { 2000, 4500, 3000, 0, 0, 25, { 0, 0, 2024, 2024 }, { 0, 0, 25, 25 } },
        { 2000, 4500, 3000, 2, 0, 25, { 3975, 0, 4499, 2024 }, { 25, 0, 0, 25 } },
        { 2000, 4096, 3000, 1, 0, 30, { 1970, 0, 4029, 2029 }, { 30, 0, 30, 30 } },
        { 2000, 1500, 1000, 0, 0, 0, { 0, 0, 1499, 999 }, { 0, 0, 0, 0 } },
        { 1920, 4000, 4000, 1, 1, 80, { 1840, 1840, 3919, 3919 }, { 80, 80, 80, 80 } },
    };
    for (const auto& c : cases)
    {
        TileMargins margins;
        const auto rect = getTileRect (c.tileSize, c.w, c.h, c.column, c.row, c.overlap, margins);
        EXPECT_EQ (rect, c.rect) << c.w << "x" << c.h << " tile " << c.column << "," << c.row;
        EXPECT_EQ (margins, c.margins) << c.w << "x" << c.h << " tile " << c.column << "," << c.row;
    }

    int columns = 0, rows = 0;
    // 4096 / 2000 rounds up to 3 columns, and 3000 / 2000 rounds up to 2 rows.
    getTileCounts (2000, 4096, 3000, columns, rows);
    EXPECT_EQ (columns, 3);
    EXPECT_EQ (rows, 2);
}

TEST (TileGeometry, ResizePlansKeepTheGridOfTheExamples)
{
    // Shrinking 3000 x 2000 by half: 2 x 1 tiles, no overlap; tile (1, 0) reads 2000-2999, writes 1000-1499.
    const auto half = planTiledResize (3000, 2000, 1500, 1000);
    ASSERT_EQ (half.columns, 2);
    ASSERT_EQ (half.rows, 1);
    const auto* right = findTile (half, 1, 0);
    ASSERT_NE (right, nullptr);
    EXPECT_EQ (right->source, (TileRect { 2000, 0, 2999, 1999 }));
    EXPECT_EQ (right->output, (TileRect { 1000, 0, 1499, 999 }));
    EXPECT_EQ (right->core, right->output);
    expectPlanCovers (half, 3000, 2000, 1500, 1000);

    // Enlarging 1000 x 1000 four times: 3 x 3 tiles; (1, 1) renders with an 80-pixel overlap and keeps its core.
    const auto four = planTiledResize (1000, 1000, 4000, 4000);
    // The middle output 1840..3919 is its core 1920..3839 widened by 80 pixels on each side.
    ASSERT_EQ (four.columns, 3);
    ASSERT_EQ (four.rows, 3);
    const auto* middle = findTile (four, 1, 1);
    ASSERT_NE (middle, nullptr);
    EXPECT_EQ (middle->output, (TileRect { 1840, 1840, 3919, 3919 }));
    EXPECT_EQ (middle->margins, (TileMargins { 80, 80, 80, 80 }));
    EXPECT_EQ (middle->source, (TileRect { 460, 460, 979, 979 }));
    EXPECT_EQ (middle->core, (TileRect { 1920, 1920, 3839, 3839 }));
    expectPlanCovers (four, 1000, 1000, 4000, 4000);

    // The same size takes the shrinking rule with whole tiles.
    const auto same = planTiledResize (4500, 2100, 4500, 2100);
    EXPECT_EQ (same.columns, 3);
    EXPECT_EQ (same.rows, 2);
    expectPlanCovers (same, 4500, 2100, 4500, 2100);
}

TEST (TileGeometry, EveryTileHasTheSourceItNeeds)
{
    // 4000 -> 1999 wide would leave the last column with an empty source; unequal axis scales, odd sizes
    // and small tiles must cover the target once, with every source inside the picture.
    struct Case
    {
        int sw, sh, tw, th, tile, overlap;
    };
    const Case cases[] = {
        { 4000, 300, 1999, 150, 2000, 20 }, { 4000, 1000, 2000, 2000, 2000, 20 }, { 101, 67, 301, 29, 16, 2 },
        { 640, 480, 97, 1203, 50, 1 },      { 7, 5, 600, 1, 400, 3 },             { 333, 333, 333, 333, 10, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.sw << "x" << c.sh << " -> " << c.tw << "x" << c.th << " tile " << c.tile);
        // Passes an explicit tile size and overlap instead of the defaults.
        const auto plan = planTiledResize (c.sw, c.sh, c.tw, c.th, { c.tile, c.overlap });
        ASSERT_TRUE (plan.isValid());
        expectPlanCovers (plan, c.sw, c.sh, c.tw, c.th);
        for (const auto& t : plan.tiles)
        {
            // Every source span stays within a tile, its two overlaps and two more pixels. For
            // tile 16 with overlap 2, that is at most 22.
            EXPECT_LE (t.source.getWidth(), c.tile + 2 * c.overlap + 2);
            EXPECT_LE (t.source.getHeight(), c.tile + 2 * c.overlap + 2);
        }
    }
}

TEST (TileGeometry, PlansRefuseWhatTilesCannotHold)
{
    EXPECT_FALSE (planTiledResize (0, 10, 10, 10).isValid());
    EXPECT_FALSE (planTiledResize (10, 10, 0, 10).isValid());
    EXPECT_FALSE (planTiledResize (10, 10, 10, -3).isValid());
    // A tile size of 0 is refused even though the sizes themselves are fine.
    EXPECT_FALSE (planTiledResize (10, 10, 10, 10, { 0, 20 }).isValid());
    EXPECT_FALSE (planTiledResize (10, 10, 1000, 10).isValid());  // scale 100 > 2000 / 21
    EXPECT_TRUE (planTiledResize (10, 10, 950, 10).isValid());    // scale 95
    EXPECT_FALSE (planTiledResize (10000, 10, 4, 10).isValid());  // scale 0.0004 < 1 / 2000
    EXPECT_TRUE (planTiledResize (10000, 10, 5, 10).isValid());
}

TEST (TileGeometry, TileCoresAreCopiedIntoThePicture)
{
    // A 6 x 5 picture; a tile covering (1, 1)-(5, 4) with margins (1, 1, 2, 0) holds its own coordinates.
    const int w = 6, h = 5;
    // The picture starts zeroed, so byte 0 equal to 1 marks exactly the pixels the copy wrote.
    std::vector<juce::uint8> image ((size_t) (w * h * 4), 0);
    const TileRect rect { 1, 1, 5, 4 };
    const int tw = rect.getWidth(), th = rect.getHeight();
    std::vector<juce::uint8> tile ((size_t) (tw * th * 4));
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
        {
            auto* p = &tile[(size_t) ((y * tw + x) * 4)];
            // Each tile pixel stores 1, then its own 1-based x and y, then 9.
            p[0] = 1, p[1] = (juce::uint8) (x + 1), p[2] = (juce::uint8) (y + 1), p[3] = 9;
        }
    // Margins {1, 1, 2, 0} trim the rectangle 1..5 x 1..4 to the core x 2..3, y 2..4, which is
    // what inCore tests.
    copyTileIntoPixels (image.data(), w, h, tile.data(), tw * 4, rect, { 1, 1, 2, 0 });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto* p = &image[(size_t) ((y * w + x) * 4)];
            const bool inCore = x >= 2 && x <= 3 && y >= 2 && y <= 4;
            EXPECT_EQ (p[0], inCore ? 1 : 0) << x << "," << y;
            if (inCore)
            {
                // Picture column x is tile column x - 1, whose stored value is x - 1 + 1.
                EXPECT_EQ (p[1], x - 1 + 1);
                EXPECT_EQ (p[2], y - 1 + 1);
            }
        }

    // A whole tile partly outside the picture is clipped rather than written past its end.
    std::vector<juce::uint8> small ((size_t) (w * h * 4), 0);
    std::vector<juce::uint8> big (8 * 8 * 4, 7);
    // An 8 x 8 block of 7s is placed at (3, 2) with extents running past the 6 x 5 picture. Corner
    // (5, 4) receives 7, while (2, 2), left of the block, stays 0.
    copyRowsIntoPixels (small.data(), w, h, big.data(), 8 * 4, 3, 2, 10, 9);
    EXPECT_EQ (small[(size_t) ((4 * w + 5) * 4)], 7);
    EXPECT_EQ (small[(size_t) ((2 * w + 2) * 4)], 0);
}
