/*
 * A per-thread 48-bit linear congruential generator and the reproducible helpers built on it.
 * seedRandom fixes the calling thread's state, randomFloat advances it, and seededRandomFloat
 * overwrites it from two integers so its result ignores earlier draws. makeJitteredGrid and
 * makeColorVariationCurves set the state themselves, so their output depends only on their
 * arguments, but they leave the thread's sequence changed for whoever draws next.
 * systemRandomFloat uses the framework's shared generator under a lock instead.
 */
#include "gpu/SxRandom.h"

#include <algorithm>
#include <cmath>

namespace
{
struct GeneratorState
{
    int64_t state = 0;
    bool seeded = false;
};

// Per thread: renders on different threads must not interleave their draws.
thread_local GeneratorState generator;

constexpr int64_t stateMask = (int64_t (1) << 48) - 1;

// Advances the state modulo 2^48 in unsigned arithmetic, so the product wraps instead of
// overflowing a signed value. It then scales the top 32 of the 48 bits by 2^-32. Example: state 0
// becomes 11, whose top 32 bits are 0, giving 0.
float step (int64_t& state)
{
    state = (int64_t) (((uint64_t) state * 0x5DEECE66DULL + 11) & (uint64_t) stateMask);
    const auto bits = (uint32_t) (state >> 16);
    // float (bits) rounds the largest values up to 2^32, which would give exactly 1.
    return std::min ((float) bits * (1.0f / 4294967296.0f), 0.9999999f);
}
} // namespace

void seedRandom (int seed)
{
    generator.state = (int64_t) seed;
    generator.seeded = true;
}

float randomFloat()
{
    if (! generator.seeded)
    {
        juce::Random clockSeeded;
        clockSeeded.setSeedRandomly();
        generator.state = clockSeeded.getSeed();
        generator.seeded = true;
    }
    return step (generator.state);
}

float seededRandomFloat (int a, int b)
{
    const auto ua = (uint32_t) a, ub = (uint32_t) b;
    // Products and sums wrap modulo 2^32 as unsigned values; the xor of one term from a and one
    // from b makes the state depend on both.
    const uint32_t mixed = ((ua + 4660u) * (ua + 18862u)) ^ ((ub + 60138u) * (ub + 43981u));
    generator.state = (int64_t) mixed;
    return step (generator.state);
}

float systemRandomFloat()
{
    // The framework's system generator is one shared object without a lock of its own.
    static juce::SpinLock lock;
    const juce::SpinLock::ScopedLockType scoped (lock);
    const auto bits = (uint32_t) juce::Random::getSystemRandom().nextInt();
    return std::min ((float) bits * (1.0f / 4294967296.0f), 0.9999999f);
}

void makeJitteredGrid (std::vector<juce::Point<float>>& points, int width, int height, int spacing, int seed)
{
    points.clear();
    seedRandom (seed);
    if (spacing < 1 || width < 0 || height < 0)
        return;

    const auto d = (float) spacing;
    // Example: width 100 and spacing 30 give int (3.33 + 2) = 5 columns at x0 = 0, 30, 60, 90 and
    // 120, the last past the width.
    const auto columns = (int) ((float) width / d + 2.0f);
    const auto rows = (int) ((float) height / d + 2.0f);
    points.reserve ((size_t) columns * (size_t) rows);

    for (int i = 0; i < rows; ++i)
    {
        const auto y0 = (float) i * d;
        for (int k = 0; k < columns; ++k)
        {
            const auto x0 = (float) k * d;
            // Each point draws x and then y, row by row, so a seed reproduces its points only
            // while this order stays. The offset lies in [-d / 2, d / 2), and the cast truncates
            // towards zero.
            const auto x = (int) (randomFloat() * d - d * 0.5f + x0);
            const auto y = (int) (randomFloat() * d - d * 0.5f + y0);
            points.emplace_back ((float) x, (float) y);
        }
    }
}

void makeColorVariationCurves (int seed, float redAmount, float greenAmount, float blueAmount,
                               std::vector<uint8_t>& redCurve, std::vector<uint8_t>& greenCurve,
                               std::vector<uint8_t>& blueCurve)
{
    const float q0 = seededRandomFloat (0, seed);
    const float q1 = seededRandomFloat (1, seed);
    const float q2 = seededRandomFloat (2, seed);

    // q in [0, 1) maps to [-0.35, 0.35); with an amount of 1 the mid-tone shift reaches about
    // ±44.8 levels.
    const float offsets[3] = { (q0 * 0.7f - 0.35f) * (redAmount * 128.0f),
                               (q1 * 0.7f - 0.35f) * (greenAmount * 128.0f),
                               (q2 * 0.7f - 0.35f) * (blueAmount * 128.0f) };
    std::vector<uint8_t>* curves[3] = { &redCurve, &greenCurve, &blueCurve };

    for (int c = 0; c < 3; ++c)
    {
        auto& curve = *curves[c];
        curve.resize (256);
        for (int i = 0; i < 256; ++i)
        {
            // A raised-cosine bump, largest at mid grey, zero at both ends.
            const double w = i <= 127 ? (1.0 - std::cos (juce::MathConstants<double>::pi * i / 128.0)) / 2.0
                                      : 1.0 - (1.0 - std::cos (juce::MathConstants<double>::pi * (i - 127) / 128.0)) / 2.0;
            // w is 0 at i = 0 and at i = 255 (1 - (1 - cos pi) / 2 = 0), so black and white keep
            // their values whatever the offset.
            const double value = i + (double) offsets[c] * w;
            // Clamped before the truncation: a huge amount must not overflow the int.
            curve[(size_t) i] = (uint8_t) (std::isfinite (value) ? (int) juce::jlimit (0.0, 255.0, value) : i);
        }
    }
}

void makeColorVariationCurves (int seed, std::vector<uint8_t>& redCurve, std::vector<uint8_t>& greenCurve,
                               std::vector<uint8_t>& blueCurve, float redAmount, float greenAmount, float blueAmount)
{
    makeColorVariationCurves (seed, redAmount, greenAmount, blueAmount, redCurve, greenCurve, blueCurve);
}
