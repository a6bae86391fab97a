#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Small numeric guards shared by the geometry classes. Stored settings and fuzzed input can carry
// NaN, infinities or absurd magnitudes; these keep them from turning into undefined conversions.
namespace sxgeom
{
    // NaN and infinities become 0: a damaged stored coordinate must not poison later arithmetic.
    inline float finiteOr0 (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
    inline double finiteOr0 (double v) noexcept { return std::isfinite (v) ? v : 0.0; }

    // A parsed number narrowed to float; NaN, infinities and values beyond float's range give 0.
    inline float toFiniteFloat (double v) noexcept
    {
        return std::isfinite (v) && std::abs (v) <= (double) std::numeric_limits<float>::max() ? (float) v : 0.0f;
    }

    // Truncation to 64 bits with the magnitude capped: the integer segment crossing multiplies
    // coordinates three times over, and 2^40 keeps those products inside 128-bit arithmetic.
    inline int64_t truncToInt64Capped (float v) noexcept
    {
        constexpr float cap = 1099511627776.0f; // 2^40
        if (std::isnan (v))
            return 0;
        if (v >= cap)
            return (int64_t) cap;
        if (v <= -cap)
            return -(int64_t) cap;
        return (int64_t) v;
    }
}
