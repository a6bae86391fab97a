/*
 * Checks medianFilter against a slow sliding-histogram reference over random, binary and
 * hand-drawn images; the filter writes the per-channel median of a square window of radius r
 * around each pixel. Edge pixels are repeated outside the image, and channels are interleaved and
 * filtered one at a time. A radius of 0 or below copies the input. The alpha and RGBA image
 * wrappers are checked too, including in-place use and a destination of another size.
 */
#include <gtest/gtest.h>

#include "core/SxMedianFilter.h"

#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <random>
#include <vector>

namespace
{
// Reference: a 256-bin histogram per window, slid along each row; borders repeat the edge pixels.
std::vector<uint8_t> bruteForceMedian (const std::vector<uint8_t>& image, int width, int height, int channels, int r)
{
    std::vector<uint8_t> out (image.size());
    // Reads with both coordinates clamped into the image, which repeats the edge pixels wherever a
    // window hangs over the border.
    auto at = [&] (int x, int y, int c) {
        return image[((size_t) std::clamp (y, 0, height - 1) * (size_t) width + (size_t) std::clamp (x, 0, width - 1)) * (size_t) channels + (size_t) c];
    };
    // Index of the median in the sorted window. The window has (2r+1)^2 = 4r^2 + 4r + 1 values, so
    // the middle one has 2r^2 + 2r values below it; for r = 1 that is 4 of 9.
    const int half = 2 * r * r + 2 * r;
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y)
        {
            int histogram[256] = {};
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    ++histogram[at (dx, y + dy, c)];
            for (int x = 0; x < width; ++x)
            {
                // Slides the window one column right: the column leaving at x - r - 1 is removed
                // and the one entering at x + r is added, both clamped.
                if (x > 0)
                    for (int dy = -r; dy <= r; ++dy)
                    {
                        --histogram[at (x - r - 1, y + dy, c)];
                        ++histogram[at (x + r, y + dy, c)];
                    }
                int sum = 0, v = 0;
                // Stops at the first value whose running count passes half. With r = 1 and window
                // counts {0: 5, 255: 4}, the sum reaches 5 > 4 at value 0.
                while ((sum += histogram[v]) <= half)
                    ++v;
                out[((size_t) y * (size_t) width + (size_t) x) * (size_t) channels + (size_t) c] = (uint8_t) v;
            }
        }
    return out;
}

std::vector<uint8_t> randomMask (size_t size, unsigned seed, bool binary)
{
    std::mt19937 generator (seed);
    std::vector<uint8_t> mask (size);
    for (auto& v : mask)
        v = binary ? (generator() % 3 == 0 ? 255 : 0) : (uint8_t) generator();
    return mask;
}

std::vector<uint8_t> filtered (const std::vector<uint8_t>& image, int width, int height, int channels, int r)
{
    // Prefilled with 0x5A so that any pixel the filter fails to write makes the comparison fail.
    std::vector<uint8_t> out (image.size(), 0x5A);
    medianFilter (image.data(), out.data(), width, height, channels, r);
    return out;
}
} // namespace

TEST (SxMedianFilter, EqualsBruteForceAcrossStripes)
{
    // Wider than one stripe of 481 column histograms for every radius, with stripes that end on
    // both branches of the last-stripe rule.
    struct Case { int width, height, radius; bool binary; };
    for (const auto& c : { Case { 1100, 90, 0, false }, Case { 1100, 90, 1, false }, Case { 1100, 90, 2, true },
                           Case { 1100, 90, 7, false }, Case { 1100, 90, 40, true }, Case { 963, 83, 40, false },
                           Case { 1443, 20, 7, false }, Case { 482, 9, 1, true } })
    {
        const auto mask = randomMask ((size_t) (c.width * c.height), (unsigned) (c.width + c.radius), c.binary);
        EXPECT_EQ (filtered (mask, c.width, c.height, 1, c.radius), bruteForceMedian (mask, c.width, c.height, 1, c.radius))
            << c.width << "x" << c.height << " radius " << c.radius;
    }
}

TEST (SxMedianFilter, FourChannelsAreFilteredIndependently)
{
    for (int r : { 1, 2, 3, 6 })
    {
        const auto image = randomMask ((size_t) (530 * 24 * 4), (unsigned) r, false);
        EXPECT_EQ (filtered (image, 530, 24, 4, r), bruteForceMedian (image, 530, 24, 4, r)) << r;
    }
}

TEST (SxMedianFilter, ImagesSmallerThanTheWindowRepeatTheirEdges)
{
    for (auto [w, h, r] : { std::tuple { 5, 3, 4 }, std::tuple { 1, 1, 2 }, std::tuple { 700, 2, 3 }, std::tuple { 2, 40, 5 } })
    {
        const auto image = randomMask ((size_t) (w * h), 77, false);
        EXPECT_EQ (filtered (image, w, h, 1, r), bruteForceMedian (image, w, h, 1, r)) << w << "x" << h << " r " << r;
    }
}

TEST (SxMedianFilter, ShapesAndEdgeCases)
{
    // A 3x3 white block on black becomes a plus: its corners have only four white neighbours.
    std::vector<uint8_t> block (7 * 7, 0);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x)
            block[(size_t) (y * 7 + x)] = 255;
    std::vector<uint8_t> plus (7 * 7, 0);
    for (int i : { 2 * 7 + 3, 3 * 7 + 2, 3 * 7 + 3, 3 * 7 + 4, 4 * 7 + 3 })
        plus[(size_t) i] = 255;
    EXPECT_EQ (filtered (block, 7, 7, 1, 1), plus);

    // A lone white pixel disappears; radius 0 and negative radii keep the image.
    std::vector<uint8_t> dot (5 * 5, 0);
    dot[12] = 255;
    EXPECT_EQ (filtered (dot, 5, 5, 1, 1), std::vector<uint8_t> (25, 0));
    EXPECT_EQ (filtered (dot, 5, 5, 1, 0), dot);
    EXPECT_EQ (filtered (dot, 5, 5, 1, -3), dot);

    // Uniform stays uniform.
    const std::vector<uint8_t> uniform (600 * 50, 93);
    EXPECT_EQ (filtered (uniform, 600, 50, 1, 9), uniform);

    // Filtering in place reads the unfiltered picture.
    auto inPlace = block;
    medianFilter (inPlace.data(), inPlace.data(), 7, 7, 1, 1);
    EXPECT_EQ (inPlace, plus);
}

// The alpha wrapper resizes the 2x3 destination to the source's 7x7 before filtering. (2,3) is an
// edge middle of the block with six white pixels in its window, and (2,2) is a corner with four.
TEST (SxMedianFilter, BuffersAndAMismatchedDestination)
{
    SxImageAlphaByte source (7, 7), destination (2, 3);
    for (int y = 2; y <= 4; ++y)
        for (int x = 2; x <= 4; ++x)
            source.setValue (x, y, 255);
    medianFilterAlphaImage (source, destination, 1);
    ASSERT_EQ (destination.getWidth(), 7);
    ASSERT_EQ (destination.getHeight(), 7);
    EXPECT_EQ (destination.getValue (3, 3), 255);
    EXPECT_EQ (destination.getValue (2, 3), 255);
    EXPECT_EQ (destination.getValue (2, 2), 0);

    SxImageRgbaBytes colour (520, 9);
    // A single pixel in a 520-wide image, filtered in place through the RGBA wrapper, is outvoted
    // in every channel by its eight black neighbours.
    colour.setPixel (0xff0000ffu, 100, 4);
    medianFilterRgbaImage (colour, colour, 1);
    EXPECT_EQ (colour.getPixel (100, 4), 0u);
}
