#include <gtest/gtest.h>

#include "gpu/SxRandom.h"

#include <cmath>
#include <thread>

TEST (SxRandom, SeedOneGivesTheDocumentedFirstValue)
{
    seedRandom (1);
    EXPECT_EQ (randomFloat(), 384748.0f / 4294967296.0f);
}

TEST (SxRandom, NegativeSeedIsSignExtended)
{
    // Seed -1 starts from 2^48 - 1: next state = ((2^48 - 1) * 0x5DEECE66D + 11) mod 2^48.
    seedRandom (-1);
    const uint64_t mask = (uint64_t (1) << 48) - 1;
    const uint64_t expectedState = (mask * 0x5DEECE66DULL + 11) & mask;
    EXPECT_EQ (randomFloat(), (float) (uint32_t) (expectedState >> 16) / 4294967296.0f);
}

TEST (SxRandom, NeverReturnsOne)
{
    // This seed's first draw has upper bits 4294967226, which a float rounds up to 2^32.
    seedRandom (-2107660061);
    EXPECT_EQ (randomFloat(), 0.9999999f);
}

TEST (SxRandom, SeededValueDoesNotDependOnHistory)
{
    const float first = seededRandomFloat (3, 77);
    seedRandom (999);
    for (int i = 0; i < 10; ++i)
        randomFloat();
    EXPECT_EQ (seededRandomFloat (3, 77), first);
    EXPECT_NE (seededRandomFloat (4, 77), first);
}

TEST (SxRandom, SequenceIsPerThreadAndRepeats)
{
    seedRandom (42);
    std::vector<float> here;
    for (int i = 0; i < 5; ++i)
        here.push_back (randomFloat());

    std::vector<float> there;
    std::thread other ([&there] {
        seedRandom (42);
        for (int i = 0; i < 5; ++i)
            there.push_back (randomFloat());
    });
    // Drawing here meanwhile must not disturb the other thread's sequence.
    seedRandom (7);
    for (int i = 0; i < 1000; ++i)
        randomFloat();
    other.join();
    EXPECT_EQ (here, there);
}

TEST (SxRandom, SystemValuesStayBelowOne)
{
    for (int i = 0; i < 1000; ++i)
    {
        const float v = systemRandomFloat();
        EXPECT_GE (v, 0.0f);
        EXPECT_LT (v, 1.0f);
    }
}

TEST (SxRandom, JitteredGridHasRowsOfJitteredPoints)
{
    std::vector<juce::Point<float>> points;
    makeJitteredGrid (points, 100, 50, 20, 5);
    ASSERT_EQ (points.size(), 28u);

    // Row by row: 7 columns of 4 rows, each within half a spacing of its grid position.
    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto column = (float) (i % 7), row = (float) (i / 7);
        EXPECT_LE (std::abs (points[i].x - column * 20.0f), 10.0f) << i;
        EXPECT_LE (std::abs (points[i].y - row * 20.0f), 10.0f) << i;
        EXPECT_EQ (points[i].x, std::trunc (points[i].x));
    }

    // The first point comes from the first two draws after seeding.
    seedRandom (5);
    const float rx = randomFloat(), ry = randomFloat();
    EXPECT_EQ (points[0].x, (float) (int) (rx * 20.0f - 10.0f));
    EXPECT_EQ (points[0].y, (float) (int) (ry * 20.0f - 10.0f));

    std::vector<juce::Point<float>> again;
    makeJitteredGrid (again, 100, 50, 20, 5);
    EXPECT_EQ (points, again);

    makeJitteredGrid (again, 100, 50, 0, 5);
    EXPECT_TRUE (again.empty());
}

TEST (SxRandom, ColourCurvesShiftMidTonesOnly)
{
    seedRandom (1); // an unseeded generator would reseed from the clock at the next randomFloat
    std::vector<uint8_t> red, green, blue;
    makeColorVariationCurves (17, 0.0f, 1.0f, 40.0f, red, green, blue);
    ASSERT_EQ (red.size(), 256u);
    ASSERT_EQ (green.size(), 256u);
    ASSERT_EQ (blue.size(), 256u);

    for (int i = 0; i < 256; ++i)
        EXPECT_EQ (red[(size_t) i], i);
    for (auto* curve : { &green, &blue })
    {
        EXPECT_EQ ((*curve)[0], 0);
        EXPECT_EQ ((*curve)[255], 255);
    }

    // The generator ends in the state of the third draw, and the offset follows the formula.
    const float q1 = seededRandomFloat (1, 17);
    const double greenOffset = (q1 * 0.7f - 0.35f) * 128.0f;
    EXPECT_EQ (green[127], (uint8_t) (int) (127 + greenOffset * ((1.0 - std::cos (juce::MathConstants<double>::pi * 127 / 128.0)) / 2.0)));

    seededRandomFloat (2, 17);
    const float afterCurves = randomFloat();
    std::vector<uint8_t> r2, g2, b2;
    makeColorVariationCurves (17, r2, g2, b2, 0.0f, 1.0f, 40.0f);
    EXPECT_EQ (randomFloat(), afterCurves);
    EXPECT_EQ (g2, green);
    EXPECT_EQ (b2, blue);
}
