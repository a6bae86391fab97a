#include "gpu/SxBevelCallback.h"

#include <cmath>

float SxBevelCallback::evaluate (float value, float, float, float) const
{
    return value;
}

float SxBevelStraight::evaluate (float value, float, float, float) const
{
    // Written so that a value that is not a number counts as touched.
    return value <= 0.0f ? 0.0f : 1.0f;
}

SxBevelRip::SxBevelRip (const SxFractalNoise& edgeNoise, float edgeNoiseScale)
    : noise (edgeNoise), noiseScale (edgeNoiseScale)
{
}

float SxBevelRip::noiseAt (float x, float y, float scale) const
{
    // A divisor that is not positive (a zero scale from a bad setting) would give infinite
    // coordinates, so it counts as 1.
    const float usedScale = scale > 0.0f && std::isfinite (scale) ? scale : 1.0f;
    const float usedNoiseScale = noiseScale > 0.0f && std::isfinite (noiseScale) ? noiseScale : 1.0f;
    const float divisor = usedNoiseScale * 12.0f;
    return noise.getValue (x / usedScale / divisor + 100.0f, y / usedScale / divisor + 100.0f);
}

SxBevelRipInside::SxBevelRipInside (const SxFractalNoise& edgeNoise, float edgeNoiseScale)
    : SxBevelRip (edgeNoise, edgeNoiseScale)
{
}

float SxBevelRip::tear (float value, float x, float y, float scale, bool keepWhereEqual) const
{
    if (value >= 1.0f)
        return 1.0f;
    if (value <= 0.0f)
        return 0.0f;
    const float n = noiseAt (x, y, scale);
    const bool keep = keepWhereEqual ? ! (n > value) : value > n;
    return keep ? 1.0f : 0.0f;
}

float SxBevelRipInside::evaluate (float value, float x, float y, float scale) const
{
    return tear (value, x, y, scale, false);
}

SxBevelRipOutside::SxBevelRipOutside (const SxFractalNoise& edgeNoise, float edgeNoiseScale)
    : SxBevelRip (edgeNoise, edgeNoiseScale)
{
}

float SxBevelRipOutside::evaluate (float value, float x, float y, float scale) const
{
    return tear (value, x, y, scale, true);
}
