/*
 * Tests the paper grain generator and its use on pixels. generateGrain must give the same bytes as
 * a single generateGrainRows pass. A row offset must continue the same pattern, and stride bytes
 * past the width must stay untouched. A non-positive scale gives the neutral value 127 everywhere.
 * addGrainToPixel adds the grain minus 127, scaled by the amount, to each colour channel with
 * clamping.
 */
#include <gtest/gtest.h>

#include "gpu/SxGrain.h"

#include "core/SxImageAlphaByte.h"

#include <cstring>

#include <set>
#include <vector>

namespace
{
// One generateGrainRows call with stride equal to width and offsets 0, 0 serves as the reference
// the other tests compare against.
std::vector<uint8_t> grainOnOneThread (int width, int height, int seed, float grainSize, float scale)
{
    std::vector<uint8_t> map ((size_t) (width * height), 0);
    generateGrainRows (map.data(), width, height, width, seed, grainSize, scale, 0.0f, 0.0f);
    return map;
}
} // namespace

TEST (SxGrain, TwoThreadsGiveTheOneThreadGrainBitForBit)
{
    struct Case { int width, height, seed; float grainSize, scale; };
    // Heights of 1 and 2 leave almost no rows to split, and one case uses a negative seed.
    for (const auto& c : { Case { 301, 217, 35535 * 3, 1.8f, 1.0f }, Case { 64, 2, 7, 1.8f, 0.25f },
                           Case { 90, 1, 65535, 4.0f, 2.0f }, Case { 33, 121, -2232, 0.6f, 1.0f } })
    {
        std::vector<uint8_t> split ((size_t) (c.width * c.height), 0);
        generateGrain (split.data(), c.width, c.height, c.width, c.seed, c.grainSize, c.scale);
        EXPECT_EQ (split, grainOnOneThread (c.width, c.height, c.seed, c.grainSize, c.scale)) << c.width << "x" << c.height;
    }
}

TEST (SxGrain, GrainHasTextureAndDependsOnTheSeed)
{
    const auto a = grainOnOneThread (200, 100, 1, 1.8f, 1.0f);
    const auto b = grainOnOneThread (200, 100, 2, 1.8f, 1.0f);
    EXPECT_NE (a, b);
    EXPECT_EQ (a, grainOnOneThread (200, 100, 1, 1.8f, 1.0f));
    std::set<uint8_t> values (a.begin(), a.end());
    EXPECT_GT (values.size(), 30u);
}

TEST (SxGrain, RowOffsetContinuesTheSameGrain)
{
    const int width = 50, height = 40;
    const auto whole = grainOnOneThread (width, height, 99, 1.8f, 1.0f);
    std::vector<uint8_t> tail ((size_t) (width * 15));
    // The last argument starts at row 25, so these 15 rows must equal rows 25 to 39 of the whole
    // map.
    generateGrainRows (tail.data(), width, 15, width, 99, 1.8f, 1.0f, 0.0f, 25.0f);
    EXPECT_TRUE (std::equal (tail.begin(), tail.end(), whole.begin() + width * 25));
}

TEST (SxGrain, StrideLeavesTheGapAlone)
{
    std::vector<uint8_t> map (10 * 6, 0xEE);
    // Width 7 with stride 10 leaves columns 7 to 9 of each row, still 0xEE, outside the written
    // area.
    generateGrain (map.data(), 7, 6, 10, 5, 1.8f, 1.0f);
    for (int y = 0; y < 6; ++y)
        for (int x = 7; x < 10; ++x)
            EXPECT_EQ (map[(size_t) (y * 10 + x)], 0xEE);
}

TEST (SxGrain, NoPositiveCellSizeGivesNeutralGrain)
{
    for (float scale : { 0.0f, -1.0f })
    {
        const auto map = grainOnOneThread (9, 4, 3, 1.8f, scale);
        // Every byte must be 127, the value that adds nothing to a pixel.
        EXPECT_EQ (std::set<uint8_t> (map.begin(), map.end()), std::set<uint8_t> { 127 });
    }
}

TEST (SxGrain, GrainOnAPixel)
{
    struct Case { uint8_t grain; float amount; uint8_t argbBefore[4]; uint8_t argbAfter[4]; };
    // Grain 177 adds 50, so red 10 becomes 60, green 100 becomes 150 and blue 250 clamps at 255.
    // Grain 27 subtracts 100. In every case the first byte, alpha, is unchanged.
    const Case cases[] = {
        { 127, 1.0f, { 200, 10, 100, 250 }, { 200, 10, 100, 250 } },  // neutral grain
        { 177, 1.0f, { 200, 10, 100, 250 }, { 200, 60, 150, 255 } },  // +50, blue clamped
        { 27, 1.0f, { 9, 10, 100, 250 }, { 9, 0, 0, 150 } },          // -100, clamped at 0
        { 177, 0.0f, { 200, 10, 100, 250 }, { 200, 10, 100, 250 } },  // no amount, no change
        { 177, 0.5f, { 255, 10, 100, 250 }, { 255, 35, 125, 252 } },  // half way
    };
    for (const auto& c : cases)
    {
        uint32_t pixel = 0;
        std::memcpy (&pixel, c.argbBefore, 4);
        addGrainToPixel (&pixel, &c.grain, c.amount);
        uint8_t after[4];
        std::memcpy (after, &pixel, 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (after[i], c.argbAfter[i]) << "grain " << (int) c.grain << " amount " << c.amount << " byte " << i;
    }
}

TEST (SxGrain, FillsAnAlphaBuffer)
{
    SxImageAlphaByte map (40, 31);
    generateGrain (&map, 2232, 1.8f, 0.5f);
    const auto expected = grainOnOneThread (40, 31, 2232, 1.8f, 0.5f);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), map.getData()));
    // A null buffer must be accepted; the call only has to return.
    generateGrain (nullptr, 1, 1.8f, 1.0f);
}

TEST (SxGrain, PatternStaysTheSameAcrossVersions)
{
    // Stored settings must give the same paper: pin a checksum of a small grain map.
    const auto map = grainOnOneThread (97, 61, 35535, 1.8f, 0.7f);
    // This is FNV-1a over every byte, so the pinned value changes if any byte of the grain map
    // changes.
    uint64_t checksum = 1469598103934665603ull;
    for (auto v : map)
        checksum = (checksum ^ v) * 1099511628211ull;
    EXPECT_EQ (checksum, 12166716473549317380ull);
}
