#pragma once

// Internal helpers shared by the buffer classes' pixel loops.

#include "core/SxBoundingBox.h"
#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace sxpixels
{
// w x h pixels of `perPixel` zeroed elements, or null for none; a negative or oversized request is
// refused before anything is allocated.
template <typename T>
T* allocateZeroedPixels (int w, int h, size_t perPixel)
{
    if (! sxIsValidImageSize (w, h))
        throw std::bad_alloc();
    const size_t count = (size_t) w * (size_t) h * perPixel;
    return count > 0 ? new T[count]() : nullptr;
}

// An inclusive integer rectangle; empty when x1 < x0 or y1 < y0.
struct IntRect
{
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool isEmpty() const noexcept { return x1 < x0 || y1 < y0; }
};

// The rows and columns an area names, truncated toward zero; a null area is the whole buffer.
// The result is then limited to [0, width) x [0, height), so that an area that strays outside
// can never read or write past a buffer.
inline IntRect areaRows (const SxBoundingBox* area, int width, int height) noexcept
{
    IntRect r;
    if (area == nullptr)
        r = { 0, 0, width - 1, height - 1 };
    else
        r = { sxTruncToInt (area->x0), sxTruncToInt (area->y0), sxTruncToInt (area->x1), sxTruncToInt (area->y1) };
    r.x0 = std::max (r.x0, 0);
    r.y0 = std::max (r.y0, 0);
    r.x1 = std::min (r.x1, width - 1);
    r.y1 = std::min (r.y1, height - 1);
    return r;
}

inline IntRect limitTo (IntRect r, int width, int height) noexcept
{
    r.x0 = std::max (r.x0, 0);
    r.y0 = std::max (r.y0, 0);
    r.x1 = std::min (r.x1, width - 1);
    r.y1 = std::min (r.y1, height - 1);
    return r;
}

// The clipped rectangle copy shared by the colour, 8-bit and float buffers. Elements of
// `elementBytes` bytes; the source rectangle (sx0, sy0)..(sx1, sy1) lands with its top-left
// corner at (dx, dy), limited to both buffers.
inline void clippedRectCopy (unsigned char* dst, int dstWidth, int dstHeight,
                             const unsigned char* src, int srcWidth, int srcHeight, size_t elementBytes,
                             float sx0, float sy0, float sx1, float sy1, float dx, float dy) noexcept
{
    if (dst == nullptr || src == nullptr)
        return;

    const std::int64_t tx = sxTruncToInt (dx), ty = sxTruncToInt (dy);
    const std::int64_t ox = sxTruncToInt ((float) tx - sx0), oy = sxTruncToInt ((float) ty - sy0);

    const std::int64_t c0 = std::max ({ ox, tx, std::int64_t (0) });
    const std::int64_t c1 = std::min ({ ox + srcWidth - 1, std::int64_t (dstWidth - 1), std::int64_t (sxTruncToInt ((float) ox + sx1)) });
    const std::int64_t r0 = std::max ({ oy, ty, std::int64_t (0) });
    const std::int64_t r1 = std::min ({ oy + srcHeight - 1, std::int64_t (dstHeight - 1), std::int64_t (sxTruncToInt ((float) oy + sy1)) });
    if (c1 < c0 || r1 < r0)
        return;

    const size_t dstStride = (size_t) dstWidth * elementBytes, srcStride = (size_t) srcWidth * elementBytes;
    if (dstWidth == srcWidth && dstHeight == srcHeight && ox == 0 && oy == 0
        && c0 == 0 && r0 == 0 && c1 == dstWidth - 1 && r1 == dstHeight - 1)
    {
        std::memmove (dst, src, dstStride * (size_t) dstHeight);
        return;
    }

    const size_t rowBytes = (size_t) (c1 - c0 + 1) * elementBytes;
    for (std::int64_t row = r0; row <= r1; ++row)
        std::memmove (dst + (size_t) row * dstStride + (size_t) c0 * elementBytes,
                      src + (size_t) (row - oy) * srcStride + (size_t) (c0 - ox) * elementBytes, rowBytes);
}

// Copies the common top-left part of two buffers (a block copy when they match).
inline void overlapCopy (unsigned char* dst, int dstWidth, int dstHeight,
                         const unsigned char* src, int srcWidth, int srcHeight, size_t elementBytes) noexcept
{
    if (dst == nullptr || src == nullptr || dst == src)
        return;
    if (dstWidth == srcWidth && dstHeight == srcHeight)
    {
        std::memcpy (dst, src, (size_t) dstWidth * (size_t) dstHeight * elementBytes);
        return;
    }
    const int w = std::min (dstWidth, srcWidth), h = std::min (dstHeight, srcHeight);
    for (int y = 0; y < h; ++y)
        std::memcpy (dst + (size_t) y * (size_t) dstWidth * elementBytes,
                     src + (size_t) y * (size_t) srcWidth * elementBytes, (size_t) w * elementBytes);
}
} // namespace sxpixels
