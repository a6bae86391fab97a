/*
 * Tests the fractal value noise. The setters rebuild per-octave size, frequency and weight tables,
 * and the tests check those tables and the clamping of bad settings. They also check the exact
 * value at the origin, and the range, determinism and smoothness of getValue. A last test checks
 * how widely latticeHash spreads its values.
 */
#include <gtest/gtest.h>

#include "gpu/SxFractalNoise.h"

#include <cmath>
#include <limits>
#include <set>

TEST (SxFractalNoise, OctaveTableOfTheDocumentedExample)
{
    SxFractalNoise noise (3);
    noise.setSize (20.0f);
    noise.setScale (5.0f);
    noise.setPersistence (0.75f);
    noise.setOctaveCount (7);

    // Each frequency is the octave size divided by 20, for example 13 / 20 = 0.65. Each weight is
    // 0.75 times the one before, normalised: 1 / (1 + 0.75 + ... + 0.75^6) = 1 / 3.466 = 0.2885.
    const int sizes[] = { 4, 7, 13, 25, 49, 96, 189 };
    const float frequencies[] = { 0.2f, 0.35f, 0.65f, 1.25f, 2.45f, 4.8f, 9.45f };
    const float weights[] = { 0.2885f, 0.2164f, 0.1623f, 0.1217f, 0.0913f, 0.0685f, 0.0513f };
    float sum = 0.0f;
    for (int j = 0; j < 7; ++j)
    {
        EXPECT_EQ (noise.octaveSize[j], sizes[j]) << j;
        EXPECT_NEAR (noise.octaveFrequency[j], frequencies[j], 1.0e-5f) << j;
        EXPECT_NEAR (noise.octaveWeight[j], weights[j], 1.0e-4f) << j;
        sum += noise.octaveWeight[j];
    }
    EXPECT_NEAR (sum, 1.0f, 1.0e-6f);
}

TEST (SxFractalNoise, SizeBelowTwoCellsStretchesTheFirstOctave)
{
    SxFractalNoise noise (0);
    noise.setScale (10.0f); // r = 1: the first octave is 2 cells, frequency scaled by 1/2
    EXPECT_EQ (noise.octaveSize[0], 2);
    // That is a frequency of 2 / 10 x 0.5 = 0.1.
    EXPECT_NEAR (noise.octaveFrequency[0], 2.0f / 10.0f * 0.5f, 1.0e-7f);
}

TEST (SxFractalNoise, BadSettingsAreContained)
{
    SxFractalNoise noise (9);
    noise.setOctaveCount (12);
    // Counts above 8 clamp to 8 and negative counts to 0. With no octaves, getValue returns 0.
    EXPECT_EQ (noise.octaveCount, 8);
    noise.setOctaveCount (-3);
    EXPECT_EQ (noise.octaveCount, 0);
    EXPECT_EQ (noise.getValue (1.5f, 2.5f), 0.0f);

    noise.setOctaveCount (4);
    // Zero, negative and NaN scales must still leave every frequency positive and finite.
    for (float scale : { 0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        noise.setScale (scale);
        for (int j = 0; j < 4; ++j)
            EXPECT_TRUE (std::isfinite (noise.octaveFrequency[j]) && noise.octaveFrequency[j] > 0.0f) << scale;
    }
    // Huge and infinite coordinates must still give a value inside 0 to 1.
    const float v = noise.getValue (1.0e30f, -std::numeric_limits<float>::infinity());
    EXPECT_GE (v, 0.0f);
    EXPECT_LE (v, 1.0f);
}

TEST (SxFractalNoise, ValueAtOriginUsesTheOriginCornerOfEveryOctave)
{
    for (int seed : { 0, 5, -17, 100000 })
    {
        const SxFractalNoise noise (seed);
        // At (0, 0) every octave reads the corner H(int(H(si) + s)).
        const int corner = latticeHash (latticeRowHash ((float) seed, 0));
        int acc = 0;
        for (int j = 0; j < noise.octaveCount; ++j)
            acc = (int) ((float) corner * noise.octaveWeight[j] + (float) acc);
        EXPECT_FLOAT_EQ (noise.getValue (0.0f, 0.0f), (float) (acc * 65537.0 / 4294967296.0)) << seed;
        // The weights sum to 1, so the total stays within a few units of the corner value.
        EXPECT_NEAR (noise.getValue (0.0f, 0.0f), corner / 65535.0f, 4.0f / 65535.0f) << seed;
    }
}

TEST (SxFractalNoise, ValuesAreSmoothDeterministicAndInRange)
{
    const SxFractalNoise a (11), b (11), c (12);
    std::set<int> distinct;
    int differentSeed = 0;
    for (int i = 0; i < 400; ++i)
    {
        // The 20 x 20 grid spans x from -30 to 40.3 and y from -25 to 30.1, so it crosses zero on
        // both axes.
        const float x = (float) (i % 20) * 3.7f - 30.0f, y = (float) (i / 20) * 2.9f - 25.0f;
        const float v = a.getValue (x, y);
        ASSERT_GE (v, 0.0f);
        ASSERT_LE (v, 1.0f);
        EXPECT_EQ (v, b.getValue (x, y));
        differentSeed += v != c.getValue (x, y);
        distinct.insert ((int) (v * 100.0f));
        // Value noise is continuous: a tiny step moves it only a little, also across zero.
        EXPECT_NEAR (a.getValue (x + 0.001f, y), v, 0.01f);
    }
    EXPECT_GT (distinct.size(), 20u);
    // Seed 12 must differ from seed 11 at more than 350 of the 400 points.
    EXPECT_GT (differentSeed, 350);
    EXPECT_NEAR (a.getValue (-0.0001f, 3.0f), a.getValue (0.0001f, 3.0f), 0.01f);
}

TEST (SxFractalNoise, LatticeHashUsesTheLow16BitsAndSpreadsValues)
{
    EXPECT_EQ (latticeHash (0x12345), latticeHash (0x2345));
    EXPECT_EQ (latticeHash (-1), latticeHash (0xFFFF));
    std::set<int> values;
    // A random function on 65536 inputs hits about 1 - 1/e of them, about 41400, so 39000 leaves
    // some slack.
    for (int k = 0; k < 65536; ++k)
        values.insert (latticeHash (k));
    // About as many distinct values as a random function would give (63 %).
    EXPECT_GT (values.size(), 39000u);
}
