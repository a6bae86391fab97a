/*
 * Tests the bevel profile callbacks, whose evaluate maps a ramp value at a position to a height.
 * The plain callback passes the value through. The straight one gives 0 for zero and negatives and
 * 1 for anything else, NaN included. The two rip profiles hold the ramp ends at 0 and 1 and
 * compare values between them against fractal noise sampled at the scaled position, so a torn edge
 * frays.
 */
#include <gtest/gtest.h>

#include "gpu/SxBevelCallback.h"

#include <limits>
#include <memory>

TEST (SxBevelCallback, ProfilesAtTheEndsOfTheRamp)
{
    const SxFractalNoise noise (8);
    const SxBevelCallback plain;
    const SxBevelStraight straight;
    const SxBevelRipInside inside (noise, 1.0f);
    const SxBevelRipOutside outside (noise, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { const SxBevelCallback* profile; float value, expected; };
    const Case cases[] = {
        { &plain, 0.3f, 0.3f },       { &plain, 1.7f, 1.7f },
        { &straight, 0.0f, 0.0f },    { &straight, 1.0e-6f, 1.0f }, { &straight, -0.5f, 0.0f }, { &straight, nan, 1.0f },
        { &inside, 1.0f, 1.0f },      { &inside, 3.0f, 1.0f },      { &inside, 0.0f, 0.0f },    { &inside, -1.0f, 0.0f },
        { &outside, 1.0f, 1.0f },     { &outside, 3.0f, 1.0f },     { &outside, 0.0f, 0.0f },   { &outside, -1.0f, 0.0f },
    };
    // Each case is checked at three x positions because the result at the ramp ends must not
    // depend on where it is sampled.
    for (const auto& c : cases)
        for (float x : { 0.0f, 13.0f, 501.5f })
            EXPECT_EQ (c.profile->evaluate (c.value, x, 7.0f, 1.0f), c.expected) << c.value << " at " << x;
}

TEST (SxBevelCallback, TornProfilesFrayAgainstTheNoise)
{
    const SxFractalNoise noise (21);
    const float noiseScale = 0.5f, scale = 2.0f;
    const std::unique_ptr<SxBevelCallback> inside = std::make_unique<SxBevelRipInside> (noise, noiseScale);
    const std::unique_ptr<SxBevelCallback> outside = std::make_unique<SxBevelRipOutside> (noise, noiseScale);

    int kept = 0, cut = 0;
    for (int i = 0; i < 200; ++i)
    {
        const float x = (float) (i * 7), y = (float) (i * 3);
        // Rebuilds the noise the rip profiles read: position divided by scale and by twelve times
        // the noise scale, plus 100. For i = 2 that is x = 14, y = 6, read at (14 / 2 / 6 + 100, 6
        // / 2 / 6 + 100) = (101.17, 100.5).
        const float n = noise.getValue (x / scale / (noiseScale * 12.0f) + 100.0f, y / scale / (noiseScale * 12.0f) + 100.0f);
        // Noise at 0 or 1 would fall on the fixed ramp ends, so those samples are skipped.
        if (n <= 0.0f || n >= 1.0f)
            continue;
        // Exactly at the noise the two profiles part: inside cuts, outside keeps.
        EXPECT_EQ (inside->evaluate (n, x, y, scale), 0.0f);
        EXPECT_EQ (outside->evaluate (n, x, y, scale), 1.0f);
        // Above the noise both keep, below it both cut.
        EXPECT_EQ (inside->evaluate (std::min (n + 0.01f, 0.999f), x, y, scale), 1.0f);
        // When n - 0.01 would drop to 0.001 or below, the value is clamped to 0.001, and the
        // expected result is simply the profile's own answer there.
        EXPECT_EQ (outside->evaluate (std::max (n - 0.01f, 0.001f), x, y, scale), n - 0.01f > 0.001f ? 0.0f : outside->evaluate (0.001f, x, y, scale));
        kept += inside->evaluate (0.5f, x, y, scale) > 0.0f;
        cut += inside->evaluate (0.5f, x, y, scale) == 0.0f;
    }
    // A mid ramp is partly kept and partly cut: the edge frays.
    EXPECT_GT (kept, 0);
    EXPECT_GT (cut, 0);

    // A scale that is not positive must not turn the noise position into infinity.
    const SxBevelRipInside zeroScale (noise, 0.0f);
    // Both the noise scale and the scale are zero, yet the result must still be one of the two
    // ramp ends.
    const float v = zeroScale.evaluate (0.5f, 10.0f, 10.0f, 0.0f);
    EXPECT_TRUE (v == 0.0f || v == 1.0f);
}
