#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class SxImageRgbaBytes;

// Inclusive pixel rectangle with whole-number float corners, as the tiled GPU drivers cut their work.
struct TileRect
{
    float x0 = 0, y0 = 0, x1 = -1, y1 = -1;

    int getWidth() const { return (int) x1 - (int) x0 + 1; }
    int getHeight() const { return (int) y1 - (int) y0 + 1; }
    bool isEmpty() const { return x1 < x0 || y1 < y0; }
    bool contains (const TileRect& other) const
    {
        return other.x0 >= x0 && other.y0 >= y0 && other.x1 <= x1 && other.y1 <= y1;
    }
    bool operator== (const TileRect& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

// How far a tile's rectangle extends beyond its core on each side. Starts as the empty box.
struct TileMargins
{
    float left = 50000, top = 50000, right = -50000, bottom = -50000;

    bool operator== (const TileMargins& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The tile (column, row) of a grid of tileSize cells, grown by overlap on every side and clipped to the image.
TileRect getTileRect (int tileSize, float imageWidth, float imageHeight, int column, int row, int overlap, TileMargins& margins);
// The same cell without overlap, clipped to the image.
TileRect getTileCoreRect (int tileSize, int column, int row, float imageWidth, float imageHeight);
void getTileCounts (int tileSize, float width, float height, int& columns, int& rows);

// Copies the core of a read-back tile (the pixels of rect, bytesPerRow apart) into the image.
void copyTileIntoImage (SxImageRgbaBytes& image, const juce::uint8* tile, int bytesPerRow, const TileRect& rect, const TileMargins& margins);
// Copies a whole tile into the image at (x0, y0).
void copyRowsIntoImage (SxImageRgbaBytes& image, const juce::uint8* tile, int bytesPerRow, float x0, float y0, float x1, float y1);

// The same on raw A, R, G, B pixels of an image of imageWidth x imageHeight; both clip to the image.
void copyTileIntoPixels (juce::uint8* image, int imageWidth, int imageHeight, const juce::uint8* tile, int bytesPerRow,
                         const TileRect& rect, const TileMargins& margins);
void copyRowsIntoPixels (juce::uint8* image, int imageWidth, int imageHeight, const juce::uint8* tile, int bytesPerRow,
                         float x0, float y0, float x1, float y1);

//==============================================================================
// One tile of a tiled resize: the source pixels uploaded, the output pixels rendered, and the part of them
// (the core) that lands in the result.
struct ResizeTile
{
    int column = 0, row = 0;
    TileRect source;
    TileRect output;
    TileMargins margins;
    TileRect core;
    // Texture coordinates, within the source tile, of the output rectangle's outer edges. Sampling through
    // them gives every tile exactly the mapping of the whole picture, so no seams appear between tiles.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

struct ResizePlan
{
    int columns = 0, rows = 0;
    std::vector<ResizeTile> tiles;
    bool isValid() const { return columns > 0 && rows > 0; }
};

struct TiledResizeSettings
{
    int tileSize = 2000;
    // Source pixels by which enlarging tiles overlap their neighbours (the output overlap is this times the scale).
    int overlap = 20;
};

// Cuts a resize of sourceWidth x sourceHeight to targetWidth x targetHeight into tiles of at most tileSize
// pixels a side (plus the enlarging overlap). Each axis follows its own scale. Returns an empty plan when a
// size is not positive or a scale is beyond what tiles of that size can hold (enlarging above
// tileSize / (overlap + 1), shrinking below 1 / tileSize).
ResizePlan planTiledResize (int sourceWidth, int sourceHeight, int targetWidth, int targetHeight,
                            TiledResizeSettings settings = {});
