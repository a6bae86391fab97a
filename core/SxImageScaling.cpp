// Resampling of the buffers: scaled drawing between rectangles, in-place resizes and sampling.
#include "core/SxImageRgbaBytes.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxPixelLoops.h"

#include <cmath>
#include <vector>

using namespace sxpixels;

namespace
{
// Truncates toward zero instead of rounding, so 254.9 becomes 254 and 0.99 becomes 0.
inline juce::uint8 truncToByte (float v) noexcept
{
    // Every value reaching here is a convex mix or mean of bytes; the limit guards rounding.
    return (juce::uint8) std::min (255, std::max (0, (int) v));
}

// Per destination column (or row) of a bilinear draw: the two source indices and the weights,
// computed exactly as the single-pixel sampler does.
struct BilinearTap
{
    // The two neighbouring source indices; i1 equals i0 at the last index so reads never pass the
    // row's end.
    int i0, i1;
    // t weights i1 and u = 1 - t weights i0; for example, pos 2.25 gives i0 2, i1 3, t 0.25, u
    // 0.75.
    float t, u;
};

// Clamps pos to [0, size - 1] before splitting it into an index and a fraction, so out-of-range
// positions repeat the edge pixel; with size 4, pos 7.0 gives i0 = i1 = 3 and t 0.
inline BilinearTap makeTap (float pos, int size) noexcept
{
    const float limit = (float) (size - 1);
    pos = pos < 0.0f ? 0.0f : (pos > limit ? limit : pos);
    // A NaN fails both clamp comparisons and passes through unchanged; only NaN compares unequal
    // to itself, so it is sent to 0 here.
    if (! (pos == pos))
        pos = 0.0f;
    const int i0 = (int) pos;
    const int i1 = i0 < size - 1 ? i0 + 1 : i0;
    const float t = pos - (float) i0;
    return { i0, i1, t, 1.0f - t };
}

// One source row mixed horizontally for every destination column: bytes, 4 per column.
void horizontalMix (const juce::uint8* srcRow, const std::vector<BilinearTap>& taps, juce::uint8* out) noexcept
{
    // out must hold taps.size() * 4 bytes, and each of the four bytes of a pixel is mixed on its
    // own with the column's weights.
    const size_t n = taps.size();
    for (size_t i = 0; i < n; ++i)
    {
        const BilinearTap& tap = taps[i];
        const juce::uint8* p = srcRow + tap.i0 * 4;
        const juce::uint8* q = srcRow + tap.i1 * 4;
        for (int c = 0; c < 4; ++c)
            out[i * 4 + (size_t) c] = truncToByte ((float) q[c] * tap.t + (float) p[c] * tap.u);
    }
}

// count is in bytes, not pixels; the two weights are non-negative and sum to 1, so only the upper
// limit is needed.
void verticalMix (const juce::uint8* top, const juce::uint8* bottom, float t, float u, juce::uint8* out, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
    {
        const float v = (float) bottom[i] * t + (float) top[i] * u;
        const int iv = (int) v;
        out[i] = (juce::uint8) (iv > 255 ? 255 : iv);
    }
}

// Source index range [start, end) of an area-average box [p, p') and its full count (columns
// with a negative index count but add nothing).
struct AreaSpan
{
    // start is never below 0 and end is never below start, while count keeps the unclipped width,
    // so boxes hanging off the left or top edge divide by more columns than they sum.
    int start, end, count;
};

// Example: p -1.5, pEnd 0.5, size 10 gives s -2, e 1 and span {0, 1, 3}: one column is summed and
// the sum is divided by 3. p 1.5, pEnd 3.2 gives {1, 4, 3}.
inline AreaSpan makeSpan (float p, float pEnd, int size) noexcept
{
    // An empty, reversed or NaN box is widened to one source unit so every destination pixel
    // covers something.
    if (! (pEnd > p))
        pEnd = p + 1.0f;
    // The end is clipped to size so no index past the buffer is read; a box starting at or beyond
    // size gets e <= s, count 0 and an empty range.
    const float bound = std::min ((float) size, pEnd);
    const int s = sxTruncToInt (std::floor ((double) p)), e = sxTruncToInt (std::ceil ((double) bound));
    const int count = e > s ? e - s : 0;
    return { std::max (s, 0), std::max (std::max (s, 0), e), count };
}
} // namespace

// An empty image samples as 0. The top and bottom pairs are each mixed with the horizontal weight,
// then the two results are mixed with the vertical weight; the result ends up in top.
juce::uint32 sampleImageBilinear (const SxImageRgbaBytes& image, float x, float y) noexcept
{
    if (image.width <= 0 || image.height <= 0)
        return 0;
    const BilinearTap tx = makeTap (x, image.width), ty = makeTap (y, image.height);
    juce::uint32 top = image.getPixel (tx.i0, ty.i0), topRight = image.getPixel (tx.i1, ty.i0);
    juce::uint32 bottom = image.getPixel (tx.i0, ty.i1), bottomRight = image.getPixel (tx.i1, ty.i1);
    mixPixels (top, tx.t, topRight);
    mixPixels (bottom, tx.t, bottomRight);
    mixPixels (top, ty.t, bottom);
    return top;
}

// Source and destination corners are inclusive pixel positions, so the pixel counts are the
// truncated spans plus one; pixels outside this buffer are skipped, and destination pixels inside
// it but outside the rectangle are left untouched.
void SxImageRgbaBytes::drawScaledFrom (const SxImageRgbaBytes& src, float sx0, float sy0, float sx1, float sy1,
                                       float dx0, float dy0, float dx1, float dy1, int quality)
{
    const float sw = sx1 - sx0, sh = sy1 - sy0, dw = dx1 - dx0, dh = dy1 - dy0;
    // When the truncated spans agree there is no scaling, so the rectangle is copied directly; for
    // example, sw 99.6 and dw 99.2 both truncate to 99.
    if (sxTruncToInt (sw) == sxTruncToInt (dw) && sxTruncToInt (sh) == sxTruncToInt (dh))
    {
        copyRectFrom (src, sx0, sy0, sx0 + (float) sxTruncToInt (sw), sy0 + (float) sxTruncToInt (sh), dx0, dy0);
        return;
    }

    // Quality 0 is nearest, 1, 2 and 5 are bilinear, 3 is area averaging, and 4 is bilinear when
    // enlarging and area when shrinking; any other value draws nothing.
    enum { nearest, bilinear, area } mode;
    switch (quality)
    {
        case 0: mode = nearest; break;
        case 1: case 2: case 5: mode = bilinear; break;
        case 3: mode = area; break;
        case 4: mode = dw > sw ? bilinear : area; break;
        default: return;
    }

    if (src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0)
        return;

    // The +1 turns inclusive spans into pixel counts; for example, dw 99 gives 100 columns.
    const int countW = sxTruncToInt (dw + 1.0f), countH = sxTruncToInt (dh + 1.0f);
    // A zero count would make kx or ky divide by zero.
    if (countW == 0 || countH == 0)
        return;
    // Source pixels per destination pixel; for example, sw 199 and dw 99 give 200 / 100 = 2.
    const float kx = (float) sxTruncToInt (sw + 1.0f) / (float) countW;
    const float ky = (float) sxTruncToInt (sh + 1.0f) / (float) countH;

    // The destination range is clipped to this buffer, inclusive at both ends; a rectangle
    // entirely outside gives c1 < c0 and draws nothing.
    const int c0 = std::max (sxTruncToInt (dx0), 0), c1 = std::min (width - 1, sxTruncToInt (dx1));
    const int r0 = std::max (sxTruncToInt (dy0), 0), r1 = std::min (height - 1, sxTruncToInt (dy1));
    if (c1 < c0 || r1 < r0)
        return;
    const size_t columns = (size_t) (c1 - c0 + 1);

    if (mode == nearest)
    {
        for (int y = r0; y <= r1; ++y)
        {
            // The source row is found once per destination row; with ky 2, dy0 0 and sy0 0,
            // destination row 5 reads source row 10.
            const int v = sxTruncToInt (ky * ((float) y - dy0) + sy0);
            juce::uint8* out = getLinePointer (y) + c0 * 4;
            for (int x = c0; x <= c1; ++x, out += 4)
                sxStorePixel (out, src.getPixel (sxTruncToInt (kx * ((float) x - dx0) + sx0), v));
        }
        return;
    }

    if (mode == bilinear)
    {
        // Horizontal taps depend only on the column, so they are built once and shared by every
        // row.
        std::vector<BilinearTap> taps (columns);
        for (int x = c0; x <= c1; ++x)
            taps[(size_t) (x - c0)] = makeTap (kx * ((float) x - dx0) + sx0, src.width);

        // Two horizontally mixed source rows, reused while consecutive rows share them.
        std::vector<juce::uint8> rowA (columns * 4), rowB (columns * 4);
        int rowAIndex = -1, rowBIndex = -1;
        // Caches up to two horizontally mixed source rows. keep is the other row the current
        // destination row needs, so it is never evicted. When enlarging, consecutive destination
        // rows share source rows, so each source row is mixed only once.
        auto mixedRow = [&] (int sourceRow, int keep) -> const juce::uint8*
        {
            if (rowAIndex == sourceRow) return rowA.data();
            if (rowBIndex == sourceRow) return rowB.data();
            // Replace the row that is not `keep`.
            if (rowAIndex != keep)
            {
                horizontalMix (src.getLinePointer (sourceRow), taps, rowA.data());
                rowAIndex = sourceRow;
                return rowA.data();
            }
            horizontalMix (src.getLinePointer (sourceRow), taps, rowB.data());
            rowBIndex = sourceRow;
            return rowB.data();
        };

        // Fetching top with keep = i1 and bottom with keep = i0 keeps both rows resident; when i0
        // equals i1 at the last source row, both calls return the same buffer.
        for (int y = r0; y <= r1; ++y)
        {
            const BilinearTap tap = makeTap (ky * ((float) y - dy0) + sy0, src.height);
            const juce::uint8* top = mixedRow (tap.i0, tap.i1);
            const juce::uint8* bottom = mixedRow (tap.i1, tap.i0);
            verticalMix (top, bottom, tap.t, tap.u, getLinePointer (y) + c0 * 4, columns * 4);
        }
        return;
    }

    // Area average.
    std::vector<AreaSpan> spans (columns);
    // Starts as an empty union (first past end) and grows over every non-empty column span, so
    // sums covers only the source columns that some destination pixel reads.
    int firstColumn = src.width, endColumn = 0;
    for (int x = c0; x <= c1; ++x)
    {
        const float u = kx * ((float) x - dx0) + sx0;
        const float uEnd = kx * ((float) (x + 1) - dx0) + sx0;
        const AreaSpan s = makeSpan (u, uEnd, src.width);
        spans[(size_t) (x - c0)] = s;
        if (s.end > s.start)
        {
            firstColumn = std::min (firstColumn, s.start);
            endColumn = std::max (endColumn, s.end);
        }
    }

    // One 32-bit running total per channel per source column; it is empty when no column span is
    // non-empty.
    std::vector<juce::uint32> sums ((size_t) std::max (0, endColumn - firstColumn) * 4);
    for (int y = r0; y <= r1; ++y)
    {
        const float v = ky * ((float) y - dy0) + sy0;
        const float vEnd = ky * ((float) (y + 1) - dy0) + sy0;
        const AreaSpan rows = makeSpan (v, vEnd, src.height);

        // Column totals over this destination row's source rows are built once and then shared by
        // every destination column, which separates the box sum into a vertical and a horizontal
        // pass.
        std::fill (sums.begin(), sums.end(), 0u);
        const size_t sumCount = sums.size();
        for (int r = rows.start; r < rows.end; ++r)
        {
            // Reading starts at firstColumn and covers sumCount bytes, that is, (endColumn -
            // firstColumn) columns of 4 bytes.
            const juce::uint8* in = src.getLinePointer (r) + firstColumn * 4;
            juce::uint32* acc = sums.data();
            for (size_t i = 0; i < sumCount; ++i)
                acc[i] += in[i];
        }

        juce::uint8* out = getLinePointer (y) + c0 * 4;
        for (size_t i = 0; i < columns; ++i, out += 4)
        {
            const AreaSpan& s = spans[i];
            // The count includes off-edge rows and columns, so edge pixels are darkened toward
            // zero; 64 bits keep large boxes from overflowing.
            const juce::int64 count = (juce::int64) s.count * rows.count;
            // A box with nothing under it stores the pixel value 0.
            if (count == 0)
            {
                sxStorePixel (out, 0);
                continue;
            }
            juce::uint32 total[4] = { 0, 0, 0, 0 };
            for (int c = s.start; c < s.end; ++c)
            {
                const juce::uint32* a = sums.data() + (size_t) (c - firstColumn) * 4;
                total[0] += a[0]; total[1] += a[1]; total[2] += a[2]; total[3] += a[3];
            }
            // Example: a 2 × 2 box whose channel total is 400 gives 400 × 0.25 = 100.
            const float scale = 1.0f / (float) count;
            for (int ch = 0; ch < 4; ++ch)
                out[ch] = truncToByte ((float) total[ch] * scale);
        }
    }
}

// Maps the whole buffer corner to corner onto the new size. Area averaging is used when the width
// shrinks and bilinear otherwise; only the width decides. The buffer then takes over the scaled
// pixels.
void SxImageRgbaBytes::resize (int newWidth, int newHeight)
{
    SxImageRgbaBytes scaled (newWidth, newHeight);
    scaled.drawScaledFrom (*this, 0.0f, 0.0f, (float) (width - 1), (float) (height - 1),
                           0.0f, 0.0f, (float) (newWidth - 1), (float) (newHeight - 1), newWidth < width ? 3 : 1);
    takePixelsFrom (scaled);
}

// The new size comes from the inclusive corners (x0 0, x1 99 gives 100). The source's bounds are
// passed through coverKeepingAspect with the requested box and drawn shifted by (x0, y0), so parts
// of rect outside the new buffer are clipped by drawScaledFrom.
void SxImageRgbaBytes::resizeToFill (float x0, float y0, float x1, float y1)
{
    const int newWidth = sxTruncToInt (x1 - x0 + 1.0f), newHeight = sxTruncToInt (y1 - y0 + 1.0f);
    // A negative size is clamped to 0; the draw then returns early because this buffer is empty.
    SxImageRgbaBytes filled (std::max (0, newWidth), std::max (0, newHeight));

    SxBoundingBox rect { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };
    rect.coverKeepingAspect ({ x0, y0, x1, y1 });
    // The box's own top-left corner is the new buffer's origin.
    filled.drawScaledFrom (*this, 0.0f, 0.0f, (float) (width - 1), (float) (height - 1),
                           rect.x0 - x0, rect.y0 - y0, rect.x1 - x0, rect.y1 - y0, 1);
    takePixelsFrom (filled);
}

//==============================================================================
namespace
{
// The standard cubic convolution kernel with a = -0.5, valid for distances up to 2. At fx 0.5 the
// four weights are -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
inline float cubicWeight (float d) noexcept
{
    d = std::abs (d);
    if (d < 1.0f)
        return 1.5f * d * d * d - 2.5f * d * d + 1.0f;
    return -0.5f * d * d * d + 2.5f * d * d - 4.0f * d + 2.0f;
}
} // namespace

// Mode 1 is fixed-point bilinear and mode 2 is bicubic; both write out and return it. An empty
// image or any other mode returns out unchanged.
juce::uint8 sampleAlphaImage (const SxImageAlphaByte& image, float x, float y, juce::uint8& out, int mode) noexcept
{
    if (image.width <= 0 || image.height <= 0)
        return out;

    // Positions are kept inside the buffer (callers are meant to), so weights stay in 0..256.
    const float maxX = (float) (image.width - 1), maxY = (float) (image.height - 1);
    // NaN coordinates are treated as 0; x is clamped here for both modes, while y is limited
    // separately in each mode.
    if (! (x == x)) x = 0.0f;
    if (! (y == y)) y = 0.0f;
    x = std::min (std::max (x, 0.0f), maxX);

    if (mode == 1)
    {
        // x is already in [0, width - 1], so truncation gives a valid column and fx becomes 0 at
        // the last column.
        const int x0 = (int) x;
        const int y0 = std::min (std::max (sxTruncToInt (y), 0), image.height - 1);
        const int x1 = x0 < image.width - 1 ? x0 + 1 : x0;
        const int y1 = y0 < image.height - 1 ? y0 + 1 : y0;
        // The fraction is scaled to 0..256; for example, x 2.25 gives x0 2 and fx 64.
        const int fx = (int) ((x - (float) x0) * 256.0f);
        // y was not clamped as a float in this mode, so the row fraction is limited to 0..256
        // here.
        const int fy = std::min (std::max (sxTruncToInt ((y - (float) y0) * 256.0f), 0), 256);
        const juce::uint8* rowTop = image.getLinePointer (y0);
        const juce::uint8* rowBottom = image.getLinePointer (y1);
        // The +127 rounds before the shift; with values 100 and 200 at fx 64: (19200 + 12800 +
        // 127) >> 8 = 125.
        const int top = ((rowTop[x0] * (256 - fx) + rowTop[x1] * fx + 127) >> 8) & 255;
        const int bottom = ((rowBottom[x0] * (256 - fx) + rowBottom[x1] * fx + 127) >> 8) & 255;
        out = (juce::uint8) ((bottom * fy + top * (256 - fy) + 127) >> 8);
        return out;
    }

    if (mode == 2)
    {
        // Unlike mode 1, y is clamped as a float before the split, so iy is always a valid row.
        y = std::min (std::max (y, 0.0f), maxY);
        const int ix = (int) x, iy = (int) y;
        const float fx = x - (float) ix, fy = y - (float) iy;
        // Weights for neighbours ix-1 … ix+2 at distances fx+1, fx, 1-fx and 2-fx, all within the
        // kernel's range because fx is in [0, 1).
        const float wx[4] = { cubicWeight (fx + 1.0f), cubicWeight (fx), cubicWeight (1.0f - fx), cubicWeight (2.0f - fx) };
        const float wy[4] = { cubicWeight (fy + 1.0f), cubicWeight (fy), cubicWeight (1.0f - fy), cubicWeight (2.0f - fy) };
        float total = 0.0f;
        for (int j = 0; j < 4; ++j)
        {
            // Rows and columns outside the buffer repeat the nearest edge pixel.
            const int row = std::min (std::max (iy - 1 + j, 0), image.height - 1);
            const juce::uint8* line = image.getLinePointer (row);
            float rowSum = 0.0f;
            for (int i = 0; i < 4; ++i)
                rowSum += wx[i] * (float) line[std::min (std::max (ix - 1 + i, 0), image.width - 1)];
            total += wy[j] * rowSum;
        }
        // The negative lobes can push the total below 0 or above 255 next to sharp edges.
        out = clampToByte (sxTruncToInt (total));
        return out;
    }

    return out;
}

// Unlike the four-channel version, spans here are differences of truncated corners with no +1, and
// the scale is their ratio; for example, a source 0..100 drawn into 0..50 steps 2 source units per
// destination pixel.
void SxImageAlphaByte::drawScaledFrom (const SxImageAlphaByte& src, SxBoundingBox srcRect, SxBoundingBox dstRect, int quality)
{
    const int X0 = sxTruncToInt (srcRect.x0), Y0 = sxTruncToInt (srcRect.y0);
    const int D0 = sxTruncToInt (dstRect.x0), E0 = sxTruncToInt (dstRect.y0);
    // Spans in 64 bits: corners far apart on both sides of 0 must not overflow.
    const juce::int64 sw = (juce::int64) sxTruncToInt (srcRect.x1) - X0, sh = (juce::int64) sxTruncToInt (srcRect.y1) - Y0;
    const juce::int64 dw = (juce::int64) sxTruncToInt (dstRect.x1) - D0, dh = (juce::int64) sxTruncToInt (dstRect.y1) - E0;

    // Equal spans copy the rectangle without resampling.
    if (sw == dw && sh == dh)
    {
        copyRectFrom (src, (float) X0, (float) Y0, (float) (X0 + sw), (float) (Y0 + sh), (float) D0, (float) E0);
        return;
    }

    // Quality 0 is nearest, 1 bilinear, 2 bicubic, 3 area, and 4 bilinear when enlarging and area
    // when shrinking; other values draw nothing.
    enum { nearest, bilinear, bicubic, area } mode;
    switch (quality)
    {
        case 0: mode = nearest; break;
        case 1: mode = bilinear; break;
        case 2: mode = bicubic; break;
        case 3: mode = area; break;
        case 4: mode = dw > sw ? bilinear : area; break;
        default: return;
    }

    if (src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0)
        return;

    const int c0 = std::max (D0, 0), c1 = std::min (width - 1, sxTruncToInt (dstRect.x1));
    const int r0 = std::max (E0, 0), r1 = std::min (height - 1, sxTruncToInt (dstRect.y1));
    // Spans are floored at 1 before dividing so a zero destination span never divides by zero.
    const float scaleX = (float) sw / (float) std::max<juce::int64> (dw, 1), scaleY = (float) sh / (float) std::max<juce::int64> (dh, 1);

    for (int y = r0; y <= r1; ++y)
    {
        const float v = (float) (y - E0) * scaleY + (float) Y0;
        juce::uint8* out = getLinePointer (y);
        // rows is only filled and read in area mode, once per destination row.
        AreaSpan rows {};
        if (mode == area)
            rows = makeSpan (v, (float) (y + 1 - E0) * scaleY + (float) Y0, src.height);

        for (int x = c0; x <= c1; ++x)
        {
            const float u = (float) (x - D0) * scaleX + (float) X0;
            switch (mode)
            {
                case nearest:
                    out[x] = src.getValue (sxTruncToInt (u), sxTruncToInt (v));
                    break;
                case bilinear:
                    // The sampler writes straight into the destination byte.
                    sampleAlphaImage (src, u, v, out[x], 1);
                    break;
                case bicubic:
                    sampleAlphaImage (src, u, v, out[x], 2);
                    break;
                case area:
                {
                    const AreaSpan cols = makeSpan (u, (float) (x + 1 - D0) * scaleX + (float) X0, src.width);
                    // The count includes off-edge indices, so boxes over the border average in
                    // zeros.
                    const juce::int64 count = (juce::int64) cols.count * rows.count;
                    if (count == 0)
                    {
                        out[x] = 0;
                        break;
                    }
                    // 64 bits so a large box of bytes cannot overflow the sum.
                    juce::uint64 sum = 0;
                    for (int r = rows.start; r < rows.end; ++r)
                    {
                        const juce::uint8* line = src.getLinePointer (r);
                        for (int c = cols.start; c < cols.end; ++c)
                            sum += line[c];
                    }
                    out[x] = truncToByte ((float) sum * (1.0f / (float) count));
                    break;
                }
            }
        }
    }
}

// Corners here are width and height themselves, matching this overload's span arithmetic (the span
// equals the size). Quality 50 skips drawing entirely, leaving the new buffer as its constructor
// made it. The buffer then takes over the new data.
void SxImageAlphaByte::resize (int newWidth, int newHeight, int quality)
{
    SxImageAlphaByte scaled (newWidth, newHeight);
    if (quality != 50)
        scaled.drawScaledFrom (*this, SxBoundingBox { 0.0f, 0.0f, (float) width, (float) height },
                               SxBoundingBox { 0.0f, 0.0f, (float) newWidth, (float) newHeight }, quality);
    takeDataFrom (scaled);
}
