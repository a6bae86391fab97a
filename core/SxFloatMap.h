#pragma once

#include "core/SxBoundingBox.h"

#include <utility>

class SxImageAlphaByte;

// A plain single-channel float map (height and depth maps): width x height floats, row stride
// width. No reference count: its holder destroys it.
class SxFloatMap
{
public:
    SxFloatMap() noexcept = default;
    SxFloatMap (int width, int height);
    // A view over someone else's floats; not freed by this map.
    SxFloatMap (float* externalValues, int width, int height) noexcept;
    SxFloatMap (const SxFloatMap& other);
    SxFloatMap (SxFloatMap&& other) noexcept;
    SxFloatMap& operator= (const SxFloatMap& other);
    SxFloatMap& operator= (SxFloatMap&& other) noexcept;
    ~SxFloatMap();

    float* getValues() const noexcept { return values; }
    float* getLinePointer (int y) const noexcept { return values + (size_t) y * (size_t) width; }
    float getValue (int x, int y) const noexcept { return (x >= 0 && y >= 0 && x < width && y < height) ? values[(size_t) y * (size_t) width + (size_t) x] : 0.0f; }
    void setValue (int x, int y, float v) noexcept { if (x >= 0 && y >= 0 && x < width && y < height) values[(size_t) y * (size_t) width + (size_t) x] = v; }
    int getWidth() const noexcept  { return width; }
    int getHeight() const noexcept { return height; }
    size_t getNumValues() const noexcept { return (size_t) width * (size_t) height; }

    // Frees the values (when owned) and takes w x h new zero values.
    void reallocate (int newWidth, int newHeight);
    void fill (float v) noexcept;

    void copyFrom (const SxFloatMap& src) noexcept;
    void copyRectFrom (const SxFloatMap& src, float sx0, float sy0, float sx1, float sy1, float dx, float dy) noexcept;
    void copyRectFrom (const SxFloatMap& src, SxBoundingBox srcBox, float dx, float dy) noexcept
    { copyRectFrom (src, srcBox.x0, srcBox.y0, srcBox.x1, srcBox.y1, dx, dy); }
    void setFromAlphaImage (const SxImageAlphaByte& alpha) noexcept;
    void shiftToNonNegative() noexcept;
    // (smallest, largest), starting from (65535, -65535).
    std::pair<float, float> getRange() const noexcept;

    float* values = nullptr;
    int width = 0, height = 0;
    bool ownsValues = false;

private:
    void release() noexcept;
};
