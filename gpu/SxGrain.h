#pragma once

#include "core/SxWorkerThread.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class SxImageAlphaByte;

// Paper grain: a row-by-row fractal value noise (seven octaves) written into an 8-bit map.

// Fills the whole map with grain values 0..255: the upper half on a GenerateGrainThread, the lower
// half on the calling thread; the worker has finished when it returns.
void generateGrain (SxImageAlphaByte* map, int seed, float grainSize, float scale);

// Fills every row of the map, its row 0 being row yOffset of the full grain.
void generateGrainRows (SxImageAlphaByte* map, int seed, float grainSize, float scale, float xOffset, float yOffset);

// The same on raw rows of one byte per pixel, rows `stride` bytes apart.
void generateGrain (uint8_t* pixels, int width, int height, int stride, int seed, float grainSize, float scale);
void generateGrainRows (uint8_t* pixels, int width, int height, int stride, int seed, float grainSize, float scale,
                        float xOffset, float yOffset);

// Adds grain − 127 to the red, green and blue of one pixel (bytes A, R, G, B) and keeps `amount` of
// that change: amount 0 leaves the pixel, 1 takes the grained pixel.
void addGrainToPixel (uint32_t* pixel, const uint8_t* grain, float amount);

// Fills its band of a grain map on its own thread.
class GenerateGrainThread : public SxWorkerThread
{
public:
    GenerateGrainThread (uint8_t* pixels, int width, int height, int stride, int seed, float grainSize, float scale,
                         float xOffset, float yOffset);
    ~GenerateGrainThread() override;

    void run() override;

private:
    uint8_t* pixels;
    int width, height, stride, seed;
    float grainSize, scale, xOffset, yOffset;

    JUCE_DECLARE_NON_COPYABLE (GenerateGrainThread)
};
