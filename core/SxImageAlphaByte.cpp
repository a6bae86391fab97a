/*
 * Implements the single-channel byte buffer: allocation, handing data from one buffer to another,
 * conversion from colour buffers and to framework images, copies, fills, content bounds and
 * mixing. Every allocation goes through allocateZeroed, which gets the new bytes before freeing
 * the old ones, so if that allocation throws the old data survives. Whole-buffer and rectangle
 * copies are handed to the shared pixel loops with a pixel size of one byte.
 */
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPixelLoops.h"

#include <new>

using namespace sxpixels;

SxImageAlphaByte::SxImageAlphaByte() = default;

SxImageAlphaByte::SxImageAlphaByte (int w, int h)
{
    allocateZeroed (w, h);
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageRgbaBytes& rgba)
{
    setFromAlphaChannel (rgba);
}

SxImageAlphaByte::SxImageAlphaByte (const SxImageAlphaByte& other)
    : SxSmartPtr()
{
    // Takes the other's size first, so the copy that follows covers the whole buffer.
    allocateZeroed (other.width, other.height);
    copyPixelsFrom (other);
}

SxImageAlphaByte::~SxImageAlphaByte()
{
    delete[] data;
}

SxImageAlphaByte* SxImageAlphaByte::clone() const
{
    return new SxImageAlphaByte (*this);
}

void SxImageAlphaByte::allocateZeroed (int w, int h)
{
    juce::uint8* fresh = allocateZeroedPixels<juce::uint8> (w, h, 1);
    delete[] data;
    data = fresh;
    width = w;
    height = h;
}

void SxImageAlphaByte::reallocate (int newWidth, int newHeight)
{
    allocateZeroed (newWidth, newHeight);
}

void SxImageAlphaByte::takeDataFrom (SxImageAlphaByte& other) noexcept
{
    // Without this guard the buffer would free its own data and then keep the freed pointer.
    if (&other == this)
        return;
    delete[] data;
    data = other.data;
    width = other.width;
    height = other.height;
    other.data = nullptr;
    other.width = other.height = 0;
}

juce::Image SxImageAlphaByte::toImage() const
{
    // A framework image needs at least one pixel each way, so an empty buffer yields a cleared 1 x
    // 1 image.
    juce::Image image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
    if (width == 0 || height == 0)
        return image;
    juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* in = getLinePointer (y);
        juce::uint8* out = bitmap.getLinePointer (y);
        // Steps by the bitmap's pixel stride, since the framework image may not pack its pixels
        // tightly.
        for (int x = 0; x < width; ++x, out += bitmap.pixelStride)
        {
            out[0] = out[1] = out[2] = in[x];
            out[3] = 255;
        }
    }
    return image;
}

void SxImageAlphaByte::copyPixelsFrom (const SxImageAlphaByte& src) noexcept
{
    overlapCopy (data, width, height, src.data, src.width, src.height, 1);
}

void SxImageAlphaByte::copyRectFrom (const SxImageAlphaByte& src, float sx0, float sy0, float sx1, float sy1, float dx, float dy) noexcept
{
    clippedRectCopy (data, width, height, src.data, src.width, src.height, 1, sx0, sy0, sx1, sy1, dx, dy);
}

void SxImageAlphaByte::setFromAlphaChannel (const SxImageRgbaBytes& rgba)
{
    // Takes the first byte of each 4-byte colour pixel as the alpha value.
    allocateZeroed (rgba.width, rgba.height);
    const size_t count = getNumBytes();
    for (size_t i = 0; i < count; ++i)
        data[i] = rgba.pixels[i * 4];
}

void SxImageAlphaByte::setFromGrey (const SxImageRgbaBytes& rgba)
{
    allocateZeroed (rgba.width, rgba.height);
    const size_t count = getNumBytes();
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint8* p = rgba.pixels + i * 4;
        // The three bytes after the first are averaged with truncation: 10, 20 and 31 give 61 / 3
        // = 20.
        data[i] = (juce::uint8) ((p[1] + p[2] + p[3]) / 3);
    }
}

void SxImageAlphaByte::fill (juce::uint8 v) noexcept
{
    // A buffer with no data is left alone.
    if (data != nullptr)
        std::memset (data, v, getNumBytes());
}

void SxImageAlphaByte::clear() noexcept
{
    fill (0);
}

void SxImageAlphaByte::fillRect (float x0, float y0, float x1, float y1, juce::uint8 v) noexcept
{
    // Callers clip first; the limit here only keeps a stray call inside the buffer.
    const SxBoundingBox box { x0, y0, x1, y1 };
    // The rows and columns come back clipped to the buffer and inclusive; an empty result means
    // nothing to fill.
    const auto r = areaRows (&box, width, height);
    if (r.isEmpty())
        return;
    for (int y = r.y0; y <= r.y1; ++y)
        std::memset (getLinePointer (y) + r.x0, v, (size_t) (r.x1 - r.x0 + 1));
}

SxBoundingBox SxImageAlphaByte::getContentBounds() const noexcept
{
    // Starting the minimum at the size and the maximum at 0 means that when no byte exceeds 200
    // the box comes back reversed, as (width, height, 0, 0).
    int minX = width, minY = height, maxX = 0, maxY = 0;
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* row = getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            if (row[x] > 200)
            {
                minX = std::min (minX, x);
                maxX = std::max (maxX, x);
                minY = std::min (minY, y);
                maxY = std::max (maxY, y);
            }
        }
    }
    return { (float) minX, (float) minY, (float) maxX, (float) maxY };
}

void mixAlphaImages (SxImageAlphaByte& dst, float amount, const SxImageAlphaByte& src) noexcept
{
    // amount 0.5 gives e = 128, so d = 0 and s = 255 become (32640 + 127) >> 8 = 127; amount 1
    // gives e = 256, which copies s exactly. Only the area both buffers share is mixed.
    const int e = std::clamp (sxTruncToInt (amount * 256.0f), 0, 256);
    const int w = std::min (dst.width, src.width), h = std::min (dst.height, src.height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* d = dst.getLinePointer (y);
        const juce::uint8* s = src.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            d[x] = (juce::uint8) ((d[x] * (256 - e) + s[x] * e + 127) >> 8);
    }
}
