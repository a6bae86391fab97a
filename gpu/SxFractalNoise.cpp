/*
 * Produces seeded fractal value noise: each integer lattice corner gets a 16-bit value hashed from
 * the seed and its coordinates through the four permutation tables, corners are blended with a
 * smooth step, and up to eight octaves of growing frequency are summed with normalised weights.
 * Every setter except setSeed stores its value and rebuilds the per-octave size, weight and
 * frequency tables through updateOctaves, which getValue only reads. The sum is kept as an integer
 * and scaled to 0..1 at the end.
 */
#include "gpu/SxFractalNoise.h"

#include "core/SxBoundingBox.h"

#include <algorithm>
#include <cmath>

// Fixed forever: stored settings reproduce their pictures only while these stay as they are.
const uint8_t latticePermutations[4][256] = {
    {
         14, 189, 160, 196, 252, 105,  25, 192, 147, 184, 126,  85,  13,   8, 132,  37,
         20, 219,  60, 145,  10, 232, 138, 109,  45, 183, 240, 168,  90, 242, 116,  50,
         18, 119, 193, 114,  58, 124,  53, 175, 163,   6, 134, 201,   5,   7,  15,  46,
        103,  16, 158,  80, 229, 176, 181, 108,  44, 123,   2, 213, 154,  97, 112,  75,
        226,  32,  19, 130,  54,  82, 249, 231,  66, 244, 221, 207, 137, 253, 199, 148,
        243, 200, 230,  51, 102, 255,  11,  57, 186, 185,  29, 182,  69,  41,  48, 140,
        115, 212, 220, 165, 234,   4,  78, 125, 227, 170,  39,   0, 144, 218, 202, 156,
        241,  49, 177, 155, 151, 142, 236, 198, 190, 248, 235,  40, 122,  33,  76, 211,
        104,  93,  99, 179, 254,  30, 149,  62, 214,  56, 215, 209,  12,  64, 100, 101,
         86, 157,  84, 166,  88, 131, 135, 247,  23,  83, 222, 250, 204, 118,  59,  96,
        120, 178, 245,  73,  72,  67,  94, 238,  21, 173,  55,  52, 117, 106, 110, 217,
         65,  92,  36,  91,   9, 139, 205, 136, 224, 187, 159, 111, 107,  43,  31,  68,
        191, 239,  28,   1,  63, 153, 162,  38,  34, 164, 228,  89,  17,  47, 171, 194,
        188, 203, 146, 174, 210,  24,  26, 150,  81,  87,  70, 172, 223, 128, 206, 143,
        113, 133, 251, 152,  77,  98, 216, 129, 225, 195,  61, 121, 197,  95,  35,  22,
          3, 208, 246, 161, 141, 167, 127, 169, 180,  42, 233, 237,  27,  74,  79,  71,
    },
    {
        211,  49,  87, 153, 162, 229,  50, 233, 141, 120, 226,  10, 184, 146, 235,  61,
         32,  90, 131, 164, 112,  33, 208, 249, 181,  74,  92, 133, 176, 216,  53,  91,
         84,  27,  24, 166,  93,  81,  64,  63,  25, 137, 206, 197,  72, 147,  78, 151,
        101, 213, 159,  54, 174, 224, 110,  94, 113, 205,  41,  40, 125,  38, 240,  11,
         58, 167, 251, 243, 179, 198,  69,  86, 170,  29,  68, 175,  56, 234, 201,  21,
          5, 106, 247,   2,   8, 150,  42,  16, 187,  17, 107, 242,  23, 217,  34, 109,
        152, 199,  44,  55, 111, 143, 161, 227, 252,  77, 134, 230, 172,  96, 239,  22,
         36,  57, 163, 129, 116, 246, 169,  97,  67, 118,  47, 183, 237, 171,  60,  98,
        132, 182, 245, 119, 225,  75, 104, 108, 218, 202, 136,   9,  82, 248, 188, 223,
        228, 180,  51, 142, 140, 115, 157, 148, 191, 214,   6,   0,  30, 130, 156, 127,
         71, 155, 100, 173, 194, 255,  80,  88, 126, 165,  20,  28, 117, 189,  13, 124,
        196,  45,  89, 102, 222,  18,  83, 220, 215, 123,  76, 160, 192, 238,   4,  26,
        219, 168, 244, 200,  19, 203, 195, 231, 241, 186, 250, 105, 210,  48,  85, 158,
        236,  37,  15,  31, 122,  35,   1,  52, 221, 209,  62, 254, 144, 138, 103,  73,
        121, 212,  46, 190,  43, 185,  70, 139,  14,  95, 207, 177, 145,  99, 204,   7,
         12, 178,  65,  39,  66,   3, 253, 232,  59, 114, 193, 149, 128, 154,  79, 135,
    },
    {
        142,  36, 229, 236,  51, 185,  89, 116, 199, 192, 131, 112,  80, 182, 144, 146,
        217,  25,  43,  82,  13,  35, 253,  37, 110,  88, 160, 152,  59,  84,   6,  44,
         21, 136, 125,  63,  96, 105, 111, 165, 243, 222,  91, 235, 162,  97, 147,  77,
        127, 122, 239,  16, 245, 166, 196,  99, 213,  42,  87,  47, 151,  67, 255,  90,
        106, 204,  57,  76,  64, 233, 189, 254,  72,  60, 132,  46, 139, 241, 140, 230,
        224, 120, 212, 163,  68, 183, 198, 143, 207, 180, 159, 164, 197,  54,  83,  92,
        108, 194, 119, 232, 186, 133, 167,  61,  58,  33, 171,  73, 244,  26, 118,  22,
         50, 172, 191, 216, 153, 208, 202,  23, 100, 174, 210, 149,  45, 154,  19, 169,
        237,  79, 181, 157,  14,  31, 176,   4, 130, 114,  17,  49, 168, 219,   0,  78,
        211, 249, 225,  15, 250,  95, 193, 126,  94,  70, 178, 231,  30,  55, 156, 123,
        128, 179,  39,  28, 188, 170, 137, 184, 240, 220, 113, 200,   5, 129, 155,   2,
        190, 117, 247, 121, 251, 206, 161, 107,  65,  74,  10, 148, 215,  40, 209,  24,
         52, 221, 252,  18,  48,  98, 141,   3, 205, 228, 214,  85,  29,  75, 234,  86,
        134,  56, 124, 203, 227, 115,  11,   7,  93, 177, 135,  41, 138,  62, 102, 226,
        218, 242, 175,  34, 248, 101, 109, 104,   9,  53,  69, 187, 103,  32,   8, 238,
         38, 150, 158,  71, 173,  81,  12, 145, 223,   1, 246, 201,  27,  20,  66, 195,
    },
    {
         88,  18,  93,  91, 242, 140,   3,  66, 233, 120,  29, 105, 236,  22, 191,  39,
        146, 103, 250,  86, 161, 247, 197, 205, 200,  51, 101, 172, 180,  84, 162, 185,
        203,  67, 219, 170,  64,  25, 169, 237,  53, 245,  37, 229, 222, 216,  94, 187,
        218, 241,   6,  89,  47, 129, 160, 251, 122,  15,  90, 124,  59,  41,  98, 226,
        232,  45, 141,  68, 201, 111,  96, 248,   4, 246,  73,  82, 108, 207,  57, 113,
        240, 204,  48, 253,  92, 150, 110, 116, 143,  74, 174, 177, 213, 135, 192,  71,
        254, 198,  49, 157, 133,  33, 212, 173, 199, 106, 152,  13,  65, 119, 147, 131,
        117, 206,  63,  17, 224, 215, 149, 249,  10, 184, 220,  31, 244, 243, 138, 109,
        255, 151, 134, 125,  43, 139,  44, 231, 156,  83,  38, 112, 234,  36, 227,  95,
        225, 239,   2,  99,   1, 235,  79, 214,  69, 238,  26,  85, 123, 148, 252, 127,
        136,  58, 182,  60,  77, 175,  28, 107,  62, 163,  14,  11,  19,  46, 230,  55,
         70, 164,  40,  56, 121, 193, 154, 223,  21, 178,  52, 145,  61,  75, 128,  87,
         12, 211, 132, 190, 100, 102,   8, 189, 153,  76, 228,  16, 202, 179, 118,   9,
        115, 155, 181, 176, 166,  54, 209, 104, 208, 167,  50, 158,  81, 165,  20, 221,
         72, 130, 114,  78,  32, 195, 171,   5, 186, 168, 188, 217, 194,  97, 144, 126,
         27,  34, 159,  42, 210, 183,   7,   0, 137,  24,  80,  35,  23, 142,  30, 196,
    },
};

namespace
{
// 3t² - 2t³ has zero slope at both cell edges; t 0.25 gives 0.15625 and t 0.5 gives 0.5.
float smoothStep (float t) noexcept { return t * t * (3.0f - 2.0f * t); }

// Truncation toward zero, one less for a negative input coordinate; coordinates beyond the int
// range (or not numbers) are pinned so the conversion stays defined.
int latticeCell (float scaled, float original) noexcept
{
    const int cell = sxTruncToInt (scaled);
    // At frequency 1, x -0.3 lands in cell -1 with fraction 0.7, and x -2 exactly in cell -3 with
    // fraction 1, which still yields the corner value at -2.
    return original < 0.0f ? cell - 1 : cell;
}
} // namespace

// Non-finite seeds become 0; the clamp keeps the value inside the 64-bit range, and narrowing that
// to int is modular from C++20 on.
int latticeSeed (float seed) noexcept
{
    // Through 64 bits: a seed near the int limit rounds past it as a float.
    return std::isfinite (seed) ? (int) (int64_t) std::clamp (seed, -4.0e18f, 4.0e18f) : 0;
}

int latticeRowHash (float seed, int row) noexcept
{
    // Only the low 16 bits of seed XOR row reach the hash; adding the seed once more makes the row
    // start depend on the rest of the seed too.
    return latticeSeed ((float) latticeHash (latticeSeed (seed) ^ row) + seed);
}

SxFractalNoise::SxFractalNoise (int newSeed) : seed ((float) newSeed)
{
    // Builds the octave table for the defaults (4 octaves, size 10, scale 1, persistence 0.5) so
    // getValue works at once.
    updateOctaves();
}

void SxFractalNoise::setOctaveCount (int count)
{
    octaveCount = std::clamp (count, 0, maxOctaves);
    updateOctaves();
}

void SxFractalNoise::setScale (float newScale)
{
    scale = newScale;
    updateOctaves();
}

void SxFractalNoise::setPersistence (float newPersistence)
{
    persistence = newPersistence;
    updateOctaves();
}

void SxFractalNoise::setSize (float newSize)
{
    size = newSize;
    updateOctaves();
}

void SxFractalNoise::setSeed (int newSeed)
{
    seed = (float) newSeed;
}

void SxFractalNoise::updateOctaves()
{
    // The tables hold eight octaves; a size or scale that is not positive has no meaningful lattice
    // and would divide by zero, so the defaults stand in for it.
    octaveCount = std::clamp (octaveCount, 0, maxOctaves);
    const float usedSize = size > 0.0f && std::isfinite (size) ? size : 10.0f;
    const float usedScale = scale > 0.0f && std::isfinite (scale) ? scale : 1.0f;

    // Capping size over scale at 1e6 keeps the int conversions below inside the int range, even
    // after eight growths by 1.97.
    const float r = std::min (usedSize / usedScale, 1.0e6f);
    int i = std::max (2, (int) r);
    // int(r) never exceeds r, so ratio differs from 1 only when r is below 2 and i is raised to 2;
    // size 3, scale 2 gives r 1.5, ratio 0.75 and frequency 2 / 3 * 0.75 = 0.5.
    const float ratio = (float) i > r ? r / (float) i : 1.0f;

    float b = 1.0f, sum = 0.0f;
    for (int j = 0; j < maxOctaves; ++j)
    {
        // Unused octaves are zeroed so the tables never keep values from an earlier, larger count.
        if (j >= octaveCount)
        {
            octaveSize[j] = 0;
            octaveWeight[j] = 0.0f;
            octaveFrequency[j] = 0.0f;
            continue;
        }
        octaveSize[j] = i;
        octaveWeight[j] = b;
        // With the defaults the octaves have sizes 10, 19, 37, 72, frequencies 1, 1.9, 3.7, 7.2
        // and weights 1, 0.5, 0.25, 0.125 before normalising.
        octaveFrequency[j] = (float) i / usedSize * ratio;
        sum += b;
        const int c = (int) ((float) i * 1.97f);
        // The fallback of one more keeps the size growing whenever truncating i * 1.97 would not.
        i = c > i ? c : i + 1;
        // The factor equals the persistence in exact arithmetic, so each octave weighs persistence
        // times the previous one.
        b *= (persistence - 0.5f) + 0.5f;
    }

    // The defaults' sum 1.875 turns the weights into about 0.533, 0.267, 0.133 and 0.067; with no
    // octaves, or weights that cancel under negative persistence, the sum is zero and they stay as
    // they are.
    if (sum != 0.0f)
        for (int j = 0; j < octaveCount; ++j)
            octaveWeight[j] /= sum;
}

float SxFractalNoise::getValue (float x, float y) const noexcept
{
    int acc = 0;

    for (int j = 0; j < octaveCount; ++j)
    {
        const float f = octaveFrequency[j], w = octaveWeight[j];
        const float fx = f * x, fy = f * y;
        const int ix = latticeCell (fx, x), iy = latticeCell (fy, y);
        // Pinned far-out coordinates leave a fraction outside 0..1; the lattice cell edge stands in.
        const float tx = std::clamp (fx - (float) ix, 0.0f, 1.0f), ty = std::clamp (fy - (float) iy, 0.0f, 1.0f);

        // Corner values come from the row hashes of iy and iy + 1, each XORed with ix or ix + 1
        // and hashed again, giving 0..65535.
        const int r0 = latticeRowHash (seed, iy);
        const int r1 = latticeRowHash (seed, iy + 1);
        const auto c00 = (float) latticeHash (r0 ^ ix), c10 = (float) latticeHash (r0 ^ (ix + 1));
        const auto c01 = (float) latticeHash (r1 ^ ix), c11 = (float) latticeHash (r1 ^ (ix + 1));

        const float sx = smoothStep (tx), sy = smoothStep (ty);
        const float top = (c10 - c00) * sx + c00;
        const float bottom = (c11 - c01) * sx + c01;
        const float n = (bottom - top) * sy + top;
        // The total is truncated to int after each octave, dropping any fraction below one unit
        // each time.
        acc = (int) (n * w + (float) acc);
    }

    // 65537 / 2^32 maps the 16-bit range onto 0..1: 65535 * 65537 is 2^32 - 1, just below 1.
    return (float) ((double) acc * 65537.0 / 4294967296.0);
}
