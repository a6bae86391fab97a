#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>

class SxFloatMap;
class SxImageRgbaBytes;
class SxShading;

// The shadow march of the woven-paper pass, shared by the GPU filter (which receives these values as
// uniforms) and by its CPU twin (which runs the same march and is the reference for the GPU).
//
// The two depth maps of a tile are normalised to bytes with the first map's smallest value and range.
// From every pixel the march steps towards the light by (displaceX, displaceY) pixels while the ray rises
// one depth step (depthScaler) per step. The surface at a position is the higher of the two layers.
// A position whose surface stands above the ray by more than closenessCheck casts shadow, fully once it
// stands closenessAccuracy depth steps beyond that; the mask value is the strongest along the path.
struct ShadowPaperMarch
{
    float smallest = 0.0f, range = 0.0f;
    float depthScaler = 0.0f;       // one depth step in 0..1 units, about 1 / 255
    int steps = 0;                  // the march length: int (1 / depthScaler), 254 or 255
    float displaceX = 0.0f, displaceY = 0.0f;
    float closenessCheck = 0.0f;    // 4 depth steps: slopes do not shadow themselves
    float closenessAccuracy = 3.0f;

    // A flat map (range 0, or a range whose step cannot be represented) has no shadow to march.
    bool isFlat() const noexcept { return steps <= 0; }

    // The march of one tile: its normalisation, and the displacement of light `lightIndex` for the
    // tile's range. `scale` is the larger side of the whole depth map / 1024.
    static ShadowPaperMarch forTile (const SxFloatMap& depth, const SxShading& shading, unsigned lightIndex,
                                     float strength, float scale);
    // The same for a tile whose first map spans smallest..largest.
    static ShadowPaperMarch forRange (float smallest, float largest, const SxShading& shading, unsigned lightIndex,
                                      float strength, float scale);

    // int (1 / ((range / 255) / range)) in single precision; 0 for a range that is not positive and finite.
    static int stepCountFor (float range) noexcept;

    // The light index clamped to the shading's list (the list must not be empty).
    static int clampLightIndex (const SxShading& shading, unsigned lightIndex) noexcept;

    // Pixels (0, d1, d2, 0) of the two maps, normalised; the image takes the first map's size and depth2
    // is read where it exists (zero beyond its edges).
    void fillDepthImage (const SxFloatMap& depth, const SxFloatMap& depth2, SxImageRgbaBytes& image) const;

    // A depth value as its byte in the tile's normalisation.
    juce::uint8 normalise (float value) const noexcept;
    // The surface the march sees from the two bytes of a pixel, in the shader's 0..1 units.
    static float surfaceOf (juce::uint8 d1, juce::uint8 d2) noexcept { return (float) std::max (d1, d2) / 255.0f; }

    // The CPU twin on a tile's surface (width x height values of surfaceOf): marches the pixels of columns
    // x0..x1 - 1 and rows y0..y1 - 1 and writes them to `destination` (the pixel of (x0, y0); rows
    // destinationStride bytes apart): with 4 bytes a pixel as the read-back holds them, with 1 byte as the
    // plain amount. Rows are split over `threads` threads.
    void marchRegion (const float* surface, int width, int height, int x0, int y0, int x1, int y1,
                      juce::uint8* destination, size_t destinationStride, int bytesPerPixel, int threads) const;

    // Runs body (firstRow, endRow) over bands of rows 0..rows - 1 on `threads` threads (the last band on
    // the caller's), joined before it returns.
    static void forEachRowBand (int rows, int threads, const std::function<void (int, int)>& body);

    // The CPU twin: the mask of a depth image in the layout the GPU reads back, rows of A, R, G, B with
    // the shadow amount in R, G and B and alpha 255. Rows are split over `threads` threads (at least 1).
    void computeMask (const SxImageRgbaBytes& depthImage, juce::uint8* tile, int threads) const;
};
