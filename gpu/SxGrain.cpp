/*
 * Generates a one-byte-per-pixel grain map from fractal value noise and adds grain to packed
 * pixels. generateGrainRows does the work. For each octave it works out every column's lattice
 * cell and smoothed fraction once. Then, for each row, it hashes two lattice rows, interpolates
 * four corners bilinearly and sums the weighted octaves into an int that is scaled down to a byte.
 * generateGrain splits a map into two bands with the same seed and size, hands the upper band to a
 * GenerateGrainThread and fills the lower band itself at a y offset, so the two bands form one
 * field.
 */
#include "gpu/SxGrain.h"

#include "core/SxBoundingBox.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxFractalNoise.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Cubic ease 3t^2 - 2t^3 of the in-cell fraction: 0, 0.5 and 1 map to themselves, and the slope is
// flat at both ends, so cell borders show no creases.
double smoothStep (double t) noexcept { return t * t * (3.0 - 2.0 * t); }

// Both bands of generateGrain build their noise here from the same seed, which lets the lower band
// continue the upper one.
SxFractalNoise makeGrainNoise (int seed)
{
    SxFractalNoise noise (seed);
    noise.setScale (5.0f);
    noise.setSize (20.0f);
    noise.setOctaveCount (7);
    noise.setPersistence (0.75f);
    return noise;
}

// A cell coordinate that stays inside the int range whatever the offsets.
int cellOf (double v) noexcept
{
    return sxTruncToInt (v);
}
} // namespace

void generateGrainRows (uint8_t* pixels, int width, int height, int stride, int seed, float grainSize, float scale,
                        float xOffset, float yOffset)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;

    // Cell size per unit of octave frequency: grainSize 15 at scale 1, or 30 at scale 0.5, gives
    // 1.0, so an octave's step equals its frequency.
    const double cellDivisor = (double) (grainSize / 15.0f * scale);
    if (! (cellDivisor > 0.0) || ! std::isfinite (cellDivisor))
    {
        // No lattice without a positive cell size: neutral grain, which adds nothing to a pixel.
        for (int y = 0; y < height; ++y)
            std::memset (pixels + (size_t) y * (size_t) stride, 127, (size_t) width);
        return;
    }

    const auto noise = makeGrainNoise (seed);
    const float s = noise.seed;
    const int octaves = noise.octaveCount;

    // The column side of the lattice is the same for every row: cell, smoothed fraction and whether
    // the next column moves on to another cell, worked out once per octave.
    std::vector<double> steps ((size_t) octaves);
    std::vector<int> cells ((size_t) (octaves * width));
    std::vector<double> smooth (cells.size());
    std::vector<uint8_t> advances (cells.size());
    for (int j = 0; j < octaves; ++j)
    {
        // Lattice units per pixel for this octave: (x + xOffset) times step is the lattice
        // coordinate, its integer part is the cell and its fraction feeds smoothStep.
        const double step = (double) noise.octaveFrequency[j] / cellDivisor;
        steps[(size_t) j] = step;
        for (int x = 0; x < width; ++x)
        {
            const double fx = ((double) x + (double) xOffset) * step;
            const int ix = cellOf (fx);
            const size_t at = (size_t) (j * width + x);
            cells[at] = ix;
            smooth[at] = smoothStep (fx - ix);
            // 1 when the next column's cell index is larger, which tells the row loop to carry the
            // right corners over to the left.
            advances[at] = cellOf ((double) (x + 1) * step) > ix ? 1 : 0;
        }
    }

    // One accumulator per column, cleared each row and summed over all octaves before it becomes a
    // byte.
    std::vector<int> acc ((size_t) width);

    for (int y = 0; y < height; ++y)
    {
        std::fill (acc.begin(), acc.end(), 0);

        for (int j = 0; j < octaves; ++j)
        {
            const double w = noise.octaveWeight[j];
            const double fy = ((double) y + (double) yOffset) * steps[(size_t) j];
            const int iy = cellOf (fy);
            const double sy = smoothStep (fy - iy);
            const int r0 = latticeRowHash (s, iy), r1 = latticeRowHash (s, iy + 1);

            const int* cell = cells.data() + (size_t) j * (size_t) width;
            const double* sxs = smooth.data() + (size_t) j * (size_t) width;
            const uint8_t* advance = advances.data() + (size_t) j * (size_t) width;

            // Only the right-hand corners are hashed per column; the left ones carry over.
            double leftTop = latticeHash (r0), leftBottom = latticeHash (r1);

            for (int x = 0; x < width; ++x)
            {
                const int ix = cell[x];
                const double sx = sxs[x];
                const double rightTop = latticeHash (r0 ^ (ix + 1)), rightBottom = latticeHash (r1 ^ (ix + 1));

                // Top and bottom edges are blended across by sx, each truncated to int, then
                // blended down by sy.
                const int top = (int) ((rightTop - leftTop) * sx + leftTop);
                const int bottom = (int) ((rightBottom - leftBottom) * sx + leftBottom);
                const double n = (bottom - top) * sy + top;
                // Each octave's weighted value is added and truncated at once, so the fraction is
                // dropped per octave.
                acc[(size_t) x] = (int) (n * w + acc[(size_t) x]);

                if (advance[x] != 0)
                {
                    leftTop = rightTop;
                    leftBottom = rightBottom;
                }
            }
        }

        auto* row = pixels + (size_t) y * (size_t) stride;
        for (int x = 0; x < width; ++x)
            row[x] = (uint8_t) std::clamp ((int) (acc[(size_t) x] / 257.0), 0, 255);
    }
}

GenerateGrainThread::GenerateGrainThread (uint8_t* pixelsToFill, int w, int h, int rowStride, int grainSeed,
                                          float size, float grainScale, float xOff, float yOff)
    : SxWorkerThread ("GenerateGrainThread"),
      pixels (pixelsToFill), width (w), height (h), stride (rowStride), seed (grainSeed),
      grainSize (size), scale (grainScale), xOffset (xOff), yOffset (yOff)
{
}

GenerateGrainThread::~GenerateGrainThread()
{
    // The band belongs to the caller's map: never leave while still writing into it.
    join();
}

void GenerateGrainThread::run()
{
    generateGrainRows (pixels, width, height, stride, seed, grainSize, scale, xOffset, yOffset);
}

void generateGrain (uint8_t* pixels, int width, int height, int stride, int seed, float grainSize, float scale)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;

    // The upper band takes the floor of half: height 5 gives the worker 2 rows and the caller 3
    // rows, which start at grain row 2; height 1 starts no thread.
    const int upperRows = height / 2;
    auto* lower = pixels + (size_t) upperRows * (size_t) stride;

    GenerateGrainThread worker (pixels, width, upperRows, stride, seed, grainSize, scale, 0.0f, 0.0f);
    const bool started = upperRows > 0 && worker.startThread();

    // A yOffset equal to the band's first row makes the lower rows read the lattice at their place
    // in the whole map.
    generateGrainRows (lower, width, height - upperRows, stride, seed, grainSize, scale, 0.0f, (float) upperRows);

    if (started)
        worker.join();
    else if (upperRows > 0)
        worker.run(); // no thread to be had: the caller fills the upper half too
}

void addGrainToPixel (uint32_t* pixel, const uint8_t* grain, float amount)
{
    // Grain 127 is neutral: 140 adds 13 to each colour channel and 100 takes 27 away.
    const int g = (int) *grain - 127;
    const uint32_t before = *pixel;
    uint32_t grained = before & 0xffu;
    // Shifts 8, 16 and 24 are red, green and blue; each sum is clamped, so red 250 with grain 140
    // becomes 255 instead of spilling into green.
    for (int shift = 8; shift < 32; shift += 8)
        grained |= (uint32_t) std::clamp ((int) ((before >> shift) & 0xffu) + g, 0, 255) << shift;

    juce::uint32 mixed = grained;
    mixPixels (mixed, 1.0f - amount, before);
    // Alpha stays as it was: mixing it with itself could round it down by one.
    *pixel = (mixed & ~0xffu) | (before & 0xffu);
}

void generateGrain (SxImageAlphaByte* map, int seed, float grainSize, float scale)
{
    if (map != nullptr)
        generateGrain (map->getData(), map->getWidth(), map->getHeight(), map->getWidth(), seed, grainSize, scale);
}

void generateGrainRows (SxImageAlphaByte* map, int seed, float grainSize, float scale, float xOffset, float yOffset)
{
    if (map != nullptr)
        generateGrainRows (map->getData(), map->getWidth(), map->getHeight(), map->getWidth(), seed, grainSize, scale,
                           xOffset, yOffset);
}
