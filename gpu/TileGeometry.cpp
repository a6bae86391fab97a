/*
 * Cuts images into square tiles for GPU work and puts the results back. The grid helpers give a
 * cell's core, the cell grown by an overlap, and the margins between them. The copy helpers write
 * only the core of a read-back tile into an RGBA byte image, clipped to its bounds.
 * planTiledResize plans each axis of a resize separately with planAxis and crosses the two lists
 * into tiles.
 */
#include "gpu/TileGeometry.h"

#include "core/SxImageRgbaBytes.h"

#include <cmath>
#include <cstring>

// Only the right and bottom edges are clipped: with tileSize 2000 and width 4500, column 2 gives x
// 4000..4499.
TileRect getTileCoreRect (int tileSize, int column, int row, float imageWidth, float imageHeight)
{
    TileRect r;
    r.x0 = (float) (tileSize * column);
    r.y0 = (float) (tileSize * row);
    r.x1 = (float) juce::jmin ((int) (imageWidth - 1), tileSize * (column + 1) - 1);
    r.y1 = (float) juce::jmin ((int) (imageHeight - 1), tileSize * (row + 1) - 1);
    return r;
}

TileRect getTileRect (int tileSize, float imageWidth, float imageHeight, int column, int row, int overlap, TileMargins& margins)
{
    TileRect r;
    // With tileSize 2000, overlap 20 and width 4500, column 1 spans 1980..4019 with margins of 20
    // and 20; column 0 starts at 0, so its left margin is 0.
    r.x0 = (float) juce::jmax (0, tileSize * column - overlap);
    r.y0 = (float) juce::jmax (0, tileSize * row - overlap);
    r.x1 = (float) juce::jmin ((int) (imageWidth - 1), tileSize * (column + 1) + overlap - 1);
    r.y1 = (float) juce::jmin ((int) (imageHeight - 1), tileSize * (row + 1) + overlap - 1);

    const auto core = getTileCoreRect (tileSize, column, row, imageWidth, imageHeight);
    margins = { core.x0 - r.x0, core.y0 - r.y0, r.x1 - core.x1, r.y1 - core.y1 };
    return r;
}

void getTileCounts (int tileSize, float width, float height, int& columns, int& rows)
{
    // Rounds up so a partial cell still counts: width 4500 with tileSize 2000 gives 3 columns, and
    // a tileSize of 0 or less gives 0.
    columns = tileSize > 0 ? (int) std::ceil (width / (float) tileSize) : 0;
    rows = tileSize > 0 ? (int) std::ceil (height / (float) tileSize) : 0;
}

void copyTileIntoPixels (juce::uint8* image, int imageWidth, int imageHeight, const juce::uint8* tile, int bytesPerRow,
                         const TileRect& rect, const TileMargins& margins)
{
    if (image == nullptr || tile == nullptr)
        return;

    const int firstRow = (int) (rect.y0 + margins.top);
    const int lastRow = juce::jmin (imageHeight - 1, (int) (rect.y1 - margins.bottom));
    const int firstColumn = (int) (rect.x0 + margins.left);
    const int lastColumn = juce::jmin (imageWidth - 1, (int) (rect.x1 - margins.right));
    // If the core starts left of the image, copying starts at column 0 and tileColumn skips as
    // many tile pixels, which keeps image and tile aligned.
    const int startColumn = juce::jmax (0, firstColumn);
    if (lastColumn < startColumn)
        return;

    const size_t rowBytes = (size_t) (lastColumn - startColumn + 1) * 4;
    const int tileColumn = (int) margins.left + (startColumn - firstColumn);
    for (int y = juce::jmax (0, firstRow); y <= lastRow; ++y)
    {
        // This is counted from firstRow even when rows above the image were skipped, so image row
        // y always reads the tile row that lies at y.
        const int tileRow = y - firstRow + (int) margins.top;
        std::memcpy (image + ((size_t) y * (size_t) imageWidth + (size_t) startColumn) * 4,
                     tile + (size_t) tileRow * (size_t) bytesPerRow + (size_t) tileColumn * 4, rowBytes);
    }
}

void copyRowsIntoPixels (juce::uint8* image, int imageWidth, int imageHeight, const juce::uint8* tile, int bytesPerRow,
                         float x0, float y0, float x1, float y1)
{
    copyTileIntoPixels (image, imageWidth, imageHeight, tile, bytesPerRow, { x0, y0, x1, y1 }, { 0, 0, 0, 0 });
}

void copyTileIntoImage (SxImageRgbaBytes& image, const juce::uint8* tile, int bytesPerRow, const TileRect& rect, const TileMargins& margins)
{
    copyTileIntoPixels ((juce::uint8*) image.getPixels(), image.width, image.height, tile, bytesPerRow, rect, margins);
}

void copyRowsIntoImage (SxImageRgbaBytes& image, const juce::uint8* tile, int bytesPerRow, float x0, float y0, float x1, float y1)
{
    copyRowsIntoPixels ((juce::uint8*) image.getPixels(), image.width, image.height, tile, bytesPerRow, x0, y0, x1, y1);
}

//==============================================================================
namespace
{
struct AxisTile
{
    // On one axis, out0..out1 is the rendered span with its overlap, core0..core1 the part kept,
    // source0..source1 the source pixels uploaded, and t0..t1 the output span's edges as fractions
    // of the source span.
    int out0, out1, core0, core1, source0, source1;
    double t0, t1;
};

// One axis of the tile grid. The cell sizes follow the enlarging and shrinking rules of the grid (an output
// overlap of 20 source pixels when enlarging, none when shrinking); the source span of each tile is then
// checked against what bilinear sampling of its core really needs, which the grid alone misses when the
// output cell is not an exact multiple of the scale (4000 -> 1999 would otherwise give an empty last cell).
std::vector<AxisTile> planAxis (int sourceLength, int targetLength, int tileSize, int overlap)
{
    std::vector<AxisTile> tiles;
    const float scale = (float) targetLength / (float) sourceLength;

    int sourceCell = 0, outputCell = 0, outputOverlap = 0, sourceOverlap = 0;
    if (scale > 1.0f)
    {
        // With tileSize 2000, overlap 20 and scale 2, the margin is 40, sourceCell is (2000 - 40)
        // / 2 = 980 and outputCell is 1960.
        const float margin = scale * (float) overlap;
        sourceCell = (int) (((float) tileSize - margin) / scale);
        outputCell = (int) ((float) sourceCell * scale);
        outputOverlap = (int) margin;
        sourceOverlap = overlap;
    }
    else
    {
        // Here tileSize / scale is at least tileSize, so the source cell is tileSize: 4000 -> 1999
        // gives sourceCell 2000 and outputCell 999.
        sourceCell = juce::jmin (tileSize, (int) ((float) tileSize / scale));
        outputCell = (int) ((float) sourceCell * scale);
    }
    // Enlarging beyond the room the margin leaves, or a cell that scales below one pixel, leaves
    // the list empty.
    if (sourceCell < 1 || outputCell < 1)
        return tiles;

    const double sourcePerTarget = (double) sourceLength / (double) targetLength;
    const int count = (int) std::ceil ((double) targetLength / outputCell);
    for (int i = 0; i < count; ++i)
    {
        AxisTile t;
        t.core0 = outputCell * i;
        t.core1 = juce::jmin (targetLength - 1, outputCell * (i + 1) - 1);
        t.out0 = juce::jmax (0, t.core0 - outputOverlap);
        t.out1 = juce::jmin (targetLength - 1, outputCell * (i + 1) + outputOverlap - 1);
        t.source0 = juce::jmax (0, sourceCell * i - sourceOverlap);
        t.source1 = juce::jmin (sourceLength - 1, sourceCell * (i + 1) + sourceOverlap - 1);

        // Pixel centres map as (x + 0.5) * k - 0.5; bilinear reads floor of that and the next pixel.
        const int needed0 = juce::jlimit (0, sourceLength - 1, (int) std::floor ((t.core0 + 0.5) * sourcePerTarget - 0.5));
        const int needed1 = juce::jlimit (0, sourceLength - 1, (int) std::floor ((t.core1 + 0.5) * sourcePerTarget - 0.5) + 1);
        // Cell 2 of 4000 -> 1999 (core 1998) gets source 4000..3999 from the grid. What sampling
        // needs is floor(1998.5 * 2.001 - 0.5) = 3998 through 3999, and that replaces it.
        if (t.source1 < t.source0 || needed0 < t.source0 || needed1 > t.source1)
        {
            t.source0 = needed0;
            t.source1 = needed1;
        }

        const double span = t.source1 - t.source0 + 1;
        // Enlarging 1000 -> 2000 as above, tile 1 renders 1920..1999 from source 960..999: t0 =
        // (960 - 960) / 40 = 0 and t1 = (1000 - 960) / 40 = 1.
        t.t0 = (t.out0 * sourcePerTarget - t.source0) / span;
        t.t1 = ((t.out1 + 1) * sourcePerTarget - t.source0) / span;
        tiles.push_back (t);
    }
    return tiles;
}
} // namespace

ResizePlan planTiledResize (int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, TiledResizeSettings settings)
{
    ResizePlan plan;
    // Any non-positive size or tile size, or a negative overlap, returns the default plan, whose
    // isValid is false.
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0 || settings.tileSize <= 0
        || settings.overlap < 0)
        return plan;

    const auto columns = planAxis (sourceWidth, targetWidth, settings.tileSize, settings.overlap);
    const auto rows = planAxis (sourceHeight, targetHeight, settings.tileSize, settings.overlap);
    if (columns.empty() || rows.empty())
        return plan;

    plan.columns = (int) columns.size();
    plan.rows = (int) rows.size();
    plan.tiles.reserve (columns.size() * rows.size());
    // Columns are the outer loop, so tile (c, r) sits at index c * rows + r.
    for (int c = 0; c < plan.columns; ++c)
        for (int r = 0; r < plan.rows; ++r)
        {
            const auto& h = columns[(size_t) c];
            const auto& v = rows[(size_t) r];
            ResizeTile tile;
            tile.column = c;
            tile.row = r;
            tile.source = { (float) h.source0, (float) v.source0, (float) h.source1, (float) v.source1 };
            tile.output = { (float) h.out0, (float) v.out0, (float) h.out1, (float) v.out1 };
            tile.core = { (float) h.core0, (float) v.core0, (float) h.core1, (float) v.core1 };
            tile.margins = { (float) (h.core0 - h.out0), (float) (v.core0 - v.out0), (float) (h.out1 - h.core1), (float) (v.out1 - v.core1) };
            tile.u0 = (float) h.t0;
            tile.u1 = (float) h.t1;
            tile.v0 = (float) v.t0;
            tile.v1 = (float) v.t1;
            plan.tiles.push_back (tile);
        }
    return plan;
}
