#pragma once

#include <cstdint>

// Four fixed permutations of 0..255 behind the lattice hash.
extern const uint8_t latticePermutations[4][256];

// A 16-bit hash of an integer lattice coordinate (only its low 16 bits matter): two table lookups
// per byte through four fixed permutations, no multiplication.
inline int latticeHash (int k) noexcept
{
    const auto low = (unsigned) k & 255u, high = ((unsigned) k >> 8) & 255u;
    return latticePermutations[3][latticePermutations[0][low] ^ high] * 256
         + latticePermutations[2][latticePermutations[1][high] ^ low];
}

// The seed as the integer the hashes mix in (wrapped, not undefined, for any float).
int latticeSeed (float seed) noexcept;

// The hash that starts a lattice row: int(H(int(seed) XOR row) + seed).
int latticeRowHash (float seed, int row) noexcept;

// Seeded fractal value noise, sampled at any position. The rip-edge bevels and the crease code read
// it; it is a plain value, private to its user, and getValue only reads.
struct SxFractalNoise
{
    static constexpr int maxOctaves = 8;

    explicit SxFractalNoise (int seed = 0);

    void setOctaveCount (int count); // clamped to 0..8
    void setScale (float newScale);
    void setPersistence (float newPersistence);
    void setSize (float newSize);
    void setSeed (int newSeed);      // does not rebuild the octave table

    // Rebuilds the octave sizes, weights and frequencies from size, scale, persistence and count.
    void updateOctaves();

    // The noise at (x, y), in 0..1.
    float getValue (float x, float y) const noexcept;

    float seed = 0.0f;
    float persistence = 0.5f;
    float size = 10.0f;
    float scale = 1.0f;
    int32_t octaveSize[maxOctaves] = {};
    float octaveWeight[maxOctaves] = {};
    float octaveFrequency[maxOctaves] = {};
    int32_t octaveCount = 4;
};
