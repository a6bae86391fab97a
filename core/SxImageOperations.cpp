// Pixel operations on the colour buffer: copies, fills, straight-alpha blends, rotations.
#include "core/SxImageRgbaBytes.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxPixelLoops.h"

using namespace sxpixels;

namespace
{
// The straight-alpha over rule: colour (sr, sg, sb) with effective alpha a over the pixel d.
// `whole` is what the pixel becomes when a is 255.
inline void overRule (juce::uint8* d, int a, int sr, int sg, int sb, juce::uint32 whole) noexcept
{
    if (a <= 0)
        return;
    if (a >= 255)
    {
        sxStorePixel (d, whole);
        return;
    }
    // c is the share of the old alpha that shows through, (255 - a) x dA / 255, rounded: adding
    // 128 and then c >> 8 before the final shift divides by 255 without a division. With a = 128
    // and dA = 255 this is 32513, then (32513 + 127) >> 8 = 127.
    int c = (255 - a) * d[0] + 128;
    c = (c + (c >> 8)) >> 8;
    // na is the new alpha, at most 255 and at least 1 since a > 0 here, so the reciprocal is
    // defined. Each colour is the alpha-weighted average of both pixels, truncated. Over a fully
    // transparent pixel c is 0, so about the source colour is taken.
    const int na = a + c;
    const float r = 1.0f / (float) na;
    d[0] = (juce::uint8) na;
    d[1] = (juce::uint8) (int) ((float) (c * d[1] + a * sr) * r);
    d[2] = (juce::uint8) (int) ((float) (c * d[2] + a * sg) * r);
    d[3] = (juce::uint8) (int) ((float) (c * d[3] + a * sb) * r);
}

inline void overWord (juce::uint8* d, juce::uint32 src) noexcept
{
    overRule (d, (int) (src & 255), (int) ((src >> 8) & 255), (int) ((src >> 16) & 255), (int) (src >> 24), src);
}
} // namespace

juce::uint8 clampToByte (int v) noexcept
{
    return (juce::uint8) (v < 0 ? 0 : (v > 255 ? 255 : v));
}

void blendPixelOver (juce::uint8* dst, juce::uint32 src) noexcept
{
    overWord (dst, src);
}

void blendPixelOver (juce::uint32& dst, juce::uint32 src) noexcept
{
    juce::uint8 bytes[4];
    sxStorePixel (bytes, dst);
    overWord (bytes, src);
    dst = sxLoadPixel (bytes);
}

void blendPixelWithOpacity (juce::uint8* dst, const juce::uint8* src, juce::uint8 opacity) noexcept
{
    // The source alpha is scaled by opacity with a rounded division by 255: alpha 255 at opacity
    // 128 gives t = 32768, then (32768 + 128) >> 8 = 128. Only 255 with 255 reaches 255, and then
    // the source word is stored as it stands.
    const int t = src[0] * opacity + 128;
    const int a = (t + (t / 256)) >> 8;
    overRule (dst, a, src[1], src[2], src[3], sxLoadPixel (src));
}

void blendPixelWithOpacity (juce::uint32& dst, const juce::uint32& src, juce::uint8 opacity) noexcept
{
    juce::uint8 d[4], s[4];
    sxStorePixel (d, dst);
    sxStorePixel (s, src);
    blendPixelWithOpacity (d, s, opacity);
    dst = sxLoadPixel (d);
}

void blendPixelOverWithOpacity (juce::uint8* pixel, float opacity, juce::uint32 colour) noexcept
{
    // The effective alpha is the colour's alpha times opacity, truncated. An opacity above 1 can
    // push it to 255 or more, and then the colour word is stored whole.
    const int a = sxTruncToInt ((float) (colour & 255) * opacity);
    if (a <= 0)
        return;
    if (a >= 255)
    {
        sxStorePixel (pixel, colour);
        return;
    }
    // Same arithmetic as overRule, except that the reciprocal is taken in double and then narrowed
    // to float.
    const int t = (255 - a) * pixel[0];
    const int c = (t + 128 + ((t + 128) >> 8)) >> 8;
    const float k = (float) (1.0 / (double) (a + c));
    pixel[0] = (juce::uint8) (a + c);
    pixel[1] = (juce::uint8) (int) ((float) ((int) ((colour >> 8) & 255) * a + pixel[1] * c) * k);
    pixel[2] = (juce::uint8) (int) ((float) ((int) ((colour >> 16) & 255) * a + pixel[2] * c) * k);
    pixel[3] = (juce::uint8) (int) ((float) ((int) (colour >> 24) * a + pixel[3] * c) * k);
}

void blendPixelOverWithOpacity (juce::uint32& pixel, float opacity, juce::uint32 colour) noexcept
{
    juce::uint8 bytes[4];
    sxStorePixel (bytes, pixel);
    blendPixelOverWithOpacity (bytes, opacity, colour);
    pixel = sxLoadPixel (bytes);
}

void mixPixels (juce::uint32& p, float t, juce::uint32 q) noexcept
{
    // Works on each byte lane of the word; a t outside 0..1 is clamped per lane. Example: t =
    // 0.25, p lane 200, q lane 40 gives 10 + 150 = 160.
    const float u = 1.0f - t;
    juce::uint32 result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float v = (float) ((q >> shift) & 255) * t + (float) ((p >> shift) & 255) * u;
        result |= (juce::uint32) clampToByte (sxTruncToInt (v)) << shift;
    }
    p = result;
}

//==============================================================================
void copyImagePixels (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src)
{
    overlapCopy (dst.pixels, dst.width, dst.height, src.pixels, src.width, src.height, 4);
}

void copyImageRectUnclipped (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, int sx0, int sy0, int sx1, int sy1, int dx, int dy)
{
    // Callers keep the rectangle inside both buffers; it is limited here all the same, with the
    // same mapping (source row y to destination row y - sy0 + dy), so that a stray call cannot
    // write outside.
    const std::int64_t ox = (std::int64_t) dx - sx0, oy = (std::int64_t) dy - sy0;
    // Columns are limited so that the source column and its destination column x + ox both lie
    // inside their buffers; 64-bit values keep dx - sx0 and the negations from overflowing.
    // Example: sx0 = -3, dx = 0 gives ox = 3 and c0 = 0, so source column 0 lands on destination
    // column 3.
    const std::int64_t c0 = std::max ({ (std::int64_t) sx0, std::int64_t (0), -ox });
    const std::int64_t c1 = std::min ({ (std::int64_t) sx1, (std::int64_t) src.width - 1, (std::int64_t) dst.width - 1 - ox });
    const std::int64_t r0 = std::max ({ (std::int64_t) sy0, std::int64_t (0), -oy });
    const std::int64_t r1 = std::min ({ (std::int64_t) sy1, (std::int64_t) src.height - 1, (std::int64_t) dst.height - 1 - oy });
    // An empty range on either axis, or a missing buffer, copies nothing.
    if (c1 < c0 || r1 < r0 || dst.pixels == nullptr || src.pixels == nullptr)
        return;
    // memmove, so a row copied within one buffer may overlap itself.
    for (std::int64_t y = r0; y <= r1; ++y)
        std::memmove (dst.getLinePointer ((int) (y + oy)) + (c0 + ox) * 4, src.getLinePointer ((int) y) + c0 * 4, (size_t) (c1 - c0 + 1) * 4);
}

void fadeImageAlpha (SxImageRgbaBytes& image, float amount) noexcept
{
    // Amount 0.25 on alpha 200 gives 150. An amount above 1 drives alpha to 0 and a negative one
    // raises it toward 255. Colour bytes are untouched.
    const float keep = 1.0f - amount;
    const size_t count = (size_t) image.width * (size_t) image.height;
    for (size_t i = 0; i < count; ++i)
        image.pixels[i * 4] = clampToByte (sxTruncToInt ((float) image.pixels[i * 4] * keep));
}

void SxImageRgbaBytes::copyRectFrom (const SxImageRgbaBytes& src, float sx0, float sy0, float sx1, float sy1, float dx, float dy)
{
    clippedRectCopy (pixels, width, height, src.pixels, src.width, src.height, 4, sx0, sy0, sx1, sy1, dx, dy);
}

void SxImageRgbaBytes::setFromAlphaImage (const SxImageAlphaByte& alpha)
{
    // Only the overlap of the two sizes is written. Each mask byte becomes an opaque grey with
    // that value in red, green and blue.
    const int w = std::min (width, alpha.width), h = std::min (height, alpha.height);
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* in = alpha.getLinePointer (y);
        juce::uint8* out = getLinePointer (y);
        for (int x = 0; x < w; ++x)
            sxStorePixel (out + x * 4, sxMakePixel (255, in[x], in[x], in[x]));
    }
}

void SxImageRgbaBytes::fill (juce::uint32 pixel) noexcept
{
    if (pixels == nullptr)
        return;
    // The first row is built one pixel at a time, then copied to each later row as one block.
    juce::uint8* row = pixels;
    for (int x = 0; x < width; ++x)
        sxStorePixel (row + x * 4, pixel);
    for (int y = 1; y < height; ++y)
        std::memcpy (getLinePointer (y), row, (size_t) width * 4);
}

void SxImageRgbaBytes::clear() noexcept
{
    // All-zero bytes give alpha 0 everywhere: fully transparent black.
    if (pixels != nullptr)
        std::memset (pixels, 0, getNumBytes());
}

void SxImageRgbaBytes::fillRect (SxBoundingBox area, juce::uint32 pixel) noexcept
{
    if (width <= 0 || height <= 0)
        return;
    // The empty box stands for the whole buffer. Otherwise only the area's own pixels inside the
    // buffer are filled: clamping a box that lies wholly outside onto the buffer's edge (as
    // intersectWith does) would paint an edge pixel the caller never asked for.
    const auto r = areaRows (area.isEmpty() ? nullptr : &area, width, height);
    if (r.isEmpty())
        return;
    for (int y = r.y0; y <= r.y1; ++y)
    {
        juce::uint8* row = getLinePointer (y);
        for (int x = r.x0; x <= r.x1; ++x)
            sxStorePixel (row + x * 4, pixel);
    }
}

void SxImageRgbaBytes::blendFrom (const SxImageRgbaBytes& src, const SxBoundingBox* area)
{
    // Limited to this buffer and the source's size. Each source pixel is blended, with its own
    // alpha, over the pixel at the same coordinates.
    const auto r = limitTo (areaRows (area, width, height), src.width, src.height);
    if (r.isEmpty())
        return;
    for (int y = r.y0; y <= r.y1; ++y)
    {
        juce::uint8* d = getLinePointer (y);
        const juce::uint8* s = src.getLinePointer (y);
        for (int x = r.x0; x <= r.x1; ++x)
            overWord (d + x * 4, sxLoadPixel (s + x * 4));
    }
}

void SxImageRgbaBytes::fillColourThroughMask (juce::uint32 colour, const SxImageAlphaByte* mask, const SxBoundingBox* area)
{
    if (mask == nullptr)
        return;
    const auto r = limitTo (areaRows (area, width, height), mask->width, mask->height);
    if (r.isEmpty())
        return;
    // The colour's alpha becomes a fraction that each mask byte scales; rgb drops the colour's
    // alpha byte so that the scaled value replaces it. Colour alpha 255 with mask 128 gives alpha
    // 128.
    const float colourAlpha = (float) (colour & 255) / 255.0f;
    const juce::uint32 rgb = colour & 0xffffff00u;
    for (int y = r.y0; y <= r.y1; ++y)
    {
        juce::uint8* d = getLinePointer (y);
        const juce::uint8* m = mask->getLinePointer (y);
        for (int x = r.x0; x <= r.x1; ++x)
        {
            const int a = (int) (colourAlpha * (float) m[x]);
            overWord (d + x * 4, rgb | (juce::uint32) a);
        }
    }
}

void SxImageRgbaBytes::blendFromThroughMask (const SxImageRgbaBytes& src, const SxImageAlphaByte& mask, const SxBoundingBox* area)
{
    auto r = limitTo (areaRows (area, width, height), src.width, src.height);
    r = limitTo (r, mask.width, mask.height);
    if (r.isEmpty())
        return;
    for (int y = r.y0; y <= r.y1; ++y)
    {
        juce::uint8* d = getLinePointer (y) + r.x0 * 4;
        const juce::uint8* s = src.getLinePointer (y) + r.x0 * 4;
        const juce::uint8* m = mask.getLinePointer (y);
        for (int x = r.x0; x <= r.x1; ++x, d += 4, s += 4)
        {
            // c is the mask-scaled source alpha, truncated; 0 leaves the pixel untouched.
            const int c = m[x] * s[0] / 255;
            if (c == 0)
                continue;
            // e is the new alpha in double, and dw = e - c is the weight left to the old colour.
            // Because e >= c > 0, 1 / e is defined. Channels are rounded by + 0.5 and limited,
            // while alpha is truncated. Example: mask 255, source alpha 128, dA 255 give e = 255,
            // dw = 127.
            const double e = d[0] + c * (255 - d[0]) / 255.0;
            const double k = 1.0 / e;
            const double dw = e - c;
            d[0] = (juce::uint8) (int) e;
            for (int ch = 1; ch < 4; ++ch)
                d[ch] = clampToByte ((int) (((double) c * s[ch] + (double) d[ch] * dw) * k + 0.5));
        }
    }
}

void SxImageRgbaBytes::flattenOntoColour (juce::uint32 colour) noexcept
{
    const size_t count = (size_t) width * (size_t) height;
    for (size_t i = 0; i < count; ++i)
    {
        // Each pixel is drawn over a fresh copy of the colour. Alpha 0 yields the colour, alpha
        // 255 keeps the pixel, and an opaque colour gives an opaque result.
        juce::uint8 result[4];
        sxStorePixel (result, colour);
        overWord (result, sxLoadPixel (pixels + i * 4));
        std::memcpy (pixels + i * 4, result, 4);
    }
}

void SxImageRgbaBytes::multiplyAlpha (const SxImageRgbaBytes& other) noexcept
{
    // Only the overlap changes; each alpha is scaled by the other buffer's alpha as a fraction,
    // truncated: 128 on 200 gives 100.
    const int w = std::min (width, other.width), h = std::min (height, other.height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* d = getLinePointer (y);
        const juce::uint8* o = other.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            d[x * 4] = (juce::uint8) (int) ((float) o[x * 4] / 255.0f * (float) d[x * 4]);
    }
}

SxImageRgbaBytes* SxImageRgbaBytes::createRotated180() const
{
    auto* result = new SxImageRgbaBytes (width, height);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* in = getLinePointer (y);
        juce::uint8* out = result->getLinePointer (height - 1 - y);
        for (int x = 0; x < width; ++x)
            std::memcpy (out + (size_t) (width - 1 - x) * 4, in + (size_t) x * 4, 4);
    }
    return result;
}

SxImageRgbaBytes* SxImageRgbaBytes::createRotated90Clockwise() const
{
    // Width and height swap; source (x, y) goes to row x, column height - 1 - y, so the top-left
    // corner ends top-right.
    auto* result = new SxImageRgbaBytes (height, width);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* in = getLinePointer (y);
        for (int x = 0; x < width; ++x)
            std::memcpy (result->getLinePointer (x) + (size_t) (height - 1 - y) * 4, in + (size_t) x * 4, 4);
    }
    return result;
}

SxImageRgbaBytes* SxImageRgbaBytes::createRotated90CounterClockwise() const
{
    // Source (x, y) goes to row width - 1 - x, column y, so the top-left corner ends bottom-left.
    auto* result = new SxImageRgbaBytes (height, width);
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* in = getLinePointer (y);
        for (int x = 0; x < width; ++x)
            std::memcpy (result->getLinePointer (width - 1 - x) + (size_t) y * 4, in + (size_t) x * 4, 4);
    }
    return result;
}

SxBoundingBox SxImageRgbaBytes::getContentBounds() const noexcept
{
    // Starts inverted so that the first qualifying pixel sets all four; maxima are inclusive pixel
    // coordinates, so a single pixel at (3, 4) gives (3, 4, 3, 4).
    int minX = width, minY = height, maxX = 0, maxY = 0;
    for (int y = 0; y < height; ++y)
    {
        const juce::uint8* row = getLinePointer (y);
        for (int x = 0; x < width; ++x)
        {
            if (row[x * 4] > 10)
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
