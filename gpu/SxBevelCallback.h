#pragma once

#include "gpu/SxFractalNoise.h"

// A bevel profile: turns a point of the edge ramp (value 0..1 at pixel x, y) into the final edge
// value; the caller clamps the result to 0..1. Profiles only read themselves, so one may serve
// several threads. The base profile keeps the ramp.
class SxBevelCallback
{
public:
    virtual ~SxBevelCallback() = default;
    virtual float evaluate (float value, float x, float y, float scale) const;
};

// A hard cut at the ramp's reach: everything the ramp touches becomes opaque.
class SxBevelStraight : public SxBevelCallback
{
public:
    float evaluate (float value, float x, float y, float scale) const override;
};

// Torn paper: the ramp is compared with a fractal noise whose coarseness follows noiseScale.
class SxBevelRip : public SxBevelCallback
{
public:
    SxFractalNoise noise;
    float noiseScale;

protected:
    SxBevelRip (const SxFractalNoise& edgeNoise, float edgeNoiseScale);

    // The noise at the pixel, its lattice stretched by the render scale and the noise scale.
    float noiseAt (float x, float y, float scale) const;

    // 1 where the ramp is full, 0 where it is empty, else whether the ramp beats the noise; a ramp
    // exactly at the noise keeps the paper only when keepWhereEqual is set.
    float tear (float value, float x, float y, float scale, bool keepWhereEqual) const;
};

// Keeps the paper where the ramp exceeds the noise (cuts where they are equal).
class SxBevelRipInside : public SxBevelRip
{
public:
    SxBevelRipInside (const SxFractalNoise& edgeNoise, float edgeNoiseScale);
    float evaluate (float value, float x, float y, float scale) const override;
};

// Cuts the paper where the noise exceeds the ramp (keeps where they are equal).
class SxBevelRipOutside : public SxBevelRip
{
public:
    SxBevelRipOutside (const SxFractalNoise& edgeNoise, float edgeNoiseScale);
    float evaluate (float value, float x, float y, float scale) const override;
};
