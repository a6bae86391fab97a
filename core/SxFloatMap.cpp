/*
 * A width x height float map that either owns its values or views memory supplied by the caller;
 * ownsValues decides whether release frees them. Copy construction and copy assignment always
 * allocate owned storage, then copy through the sxpixels helpers, treating each float as a pixel
 * of sizeof (float) bytes. Moves hand over the pointer and the ownership flag and leave the source
 * empty and non-owning.
 */
#include "core/SxFloatMap.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPixelLoops.h"

#include <new>

using namespace sxpixels;

SxFloatMap::SxFloatMap (int w, int h)
{
    reallocate (w, h);
}

// Nothing is allocated and this map never frees these values, so the caller must keep them alive
// for as long as the map is used.
SxFloatMap::SxFloatMap (float* externalValues, int w, int h) noexcept
    : values (externalValues), width (w), height (h), ownsValues (false)
{
}

// A copy of a view becomes an owned, independent copy rather than a second view of the same
// memory.
SxFloatMap::SxFloatMap (const SxFloatMap& other)
{
    reallocate (other.width, other.height);
    copyFrom (other);
}

SxFloatMap::SxFloatMap (SxFloatMap&& other) noexcept
    : values (other.values), width (other.width), height (other.height), ownsValues (other.ownsValues)
{
    // The source is left empty and non-owning, so its destructor frees nothing.
    other.values = nullptr;
    other.width = other.height = 0;
    other.ownsValues = false;
}

SxFloatMap& SxFloatMap::operator= (const SxFloatMap& other)
{
    if (this != &other)
    {
        reallocate (other.width, other.height);
        copyFrom (other);
    }
    return *this;
}

SxFloatMap& SxFloatMap::operator= (SxFloatMap&& other) noexcept
{
    if (this != &other)
    {
        // This map's own values are freed first (when owned) before the other's pointer is taken.
        release();
        values = other.values;
        width = other.width;
        height = other.height;
        ownsValues = other.ownsValues;
        other.values = nullptr;
        other.width = other.height = 0;
        other.ownsValues = false;
    }
    return *this;
}

SxFloatMap::~SxFloatMap()
{
    release();
}

void SxFloatMap::release() noexcept
{
    if (ownsValues)
        delete[] values;
    values = nullptr;
    ownsValues = false;
}

void SxFloatMap::reallocate (int newWidth, int newHeight)
{
    // The new block is obtained before the old one is released, so if allocation throws, the map
    // keeps its old values and size.
    float* fresh = allocateZeroedPixels<float> (newWidth, newHeight, 1);
    release();
    values = fresh;
    width = newWidth;
    height = newHeight;
    ownsValues = true;
}

void SxFloatMap::fill (float v) noexcept
{
    const size_t count = getNumValues();
    for (size_t i = 0; i < count; ++i)
        values[i] = v;
}

void SxFloatMap::copyFrom (const SxFloatMap& src) noexcept
{
    // Both maps' sizes are handed to overlapCopy, so source and destination may differ in size.
    overlapCopy (reinterpret_cast<unsigned char*> (values), width, height,
                 reinterpret_cast<const unsigned char*> (src.values), src.width, src.height, sizeof (float));
}

void SxFloatMap::copyRectFrom (const SxFloatMap& src, float sx0, float sy0, float sx1, float sy1, float dx, float dy) noexcept
{
    clippedRectCopy (reinterpret_cast<unsigned char*> (values), width, height,
                     reinterpret_cast<const unsigned char*> (src.values), src.width, src.height, sizeof (float),
                     sx0, sy0, sx1, sy1, dx, dy);
}

void SxFloatMap::setFromAlphaImage (const SxImageAlphaByte& alpha) noexcept
{
    // Only the overlapping area is converted, and values outside it are unchanged; a byte of 255
    // becomes 1.0 and a byte of 128 becomes about 0.502.
    const int w = std::min (width, alpha.width), h = std::min (height, alpha.height);
    for (int y = 0; y < h; ++y)
    {
        float* out = getLinePointer (y);
        const juce::uint8* in = alpha.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            out[x] = (float) in[x] / 255.0f;
    }
}

void SxFloatMap::shiftToNonNegative() noexcept
{
    const size_t count = getNumValues();
    float smallest = 0.0f;
    for (size_t i = 0; i < count; ++i)
        smallest = std::min (smallest, values[i]);
    // Example: values {-2, 1, 3} shift by 2 to {0, 3, 5}; a map with no negatives, or an empty
    // one, is left untouched.
    if (smallest < 0.0f)
        for (size_t i = 0; i < count; ++i)
            values[i] -= smallest;
}

std::pair<float, float> SxFloatMap::getRange() const noexcept
{
    // An empty map returns (65535, -65535) as it is, and a map whose values all exceed 65535
    // reports 65535 as its smallest.
    float smallest = 65535.0f, largest = -65535.0f;
    const size_t count = getNumValues();
    for (size_t i = 0; i < count; ++i)
    {
        smallest = std::min (smallest, values[i]);
        largest = std::max (largest, values[i]);
    }
    return { smallest, largest };
}
