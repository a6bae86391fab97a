// Mask blurs, the outline dome dilation, piece labelling and custom-shape preparation.
#include "gpu/SxMaskOperations.h"

#include "core/SxImageAlphaByte.h"
#include "core/SxMedianFilter.h"
#include "gpu/SxBevelCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace
{
void copyUnlessSame (const SxImageAlphaByte& source, SxImageAlphaByte& destination) noexcept
{
    if (&source != &destination)
        destination.copyPixelsFrom (source);
}

// Box blur -------------------------------------------------------------------------------------

#if defined(__x86_64__) && defined(__GNUC__)
 #define SX_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define SX_VECTOR_CLONES
#endif

// Running sums that fit 32 bits, divided without a division: for windows below 2^13 pixels,
// (S + 0.5) times the float reciprocal of N truncates to int(S / N) exactly (its error, under
// 256 x 2^-23, stays below the 0.5 / N margin, with room to spare); larger windows estimate the
// quotient the same way (within one) and correct it with integers.
SX_VECTOR_CLONES
void boxBlurRows32 (const juce::uint8* src, int srcStride, juce::uint8* dst, int dstStride, int w, int h, int r)
{
    const int rx = std::min (r, w), ry = std::min (r, h);
    std::vector<std::uint32_t> column ((size_t) w, 0);
    std::vector<std::uint32_t> prefix ((size_t) (w + 2 * rx + 1), 0); // padded so every window reads inside
    std::vector<std::uint32_t> counts ((size_t) w);
    std::vector<float> reciprocals ((size_t) w);
    std::vector<int> columnCounts ((size_t) w);
    for (int x = 0; x < w; ++x)
        columnCounts[(size_t) x] = std::min (w - 1, x + rx) - std::max (0, x - rx) + 1;

    for (int y = 0; y < std::min (ry, h - 1) + 1; ++y)
    {
        const juce::uint8* s = src + (size_t) y * (size_t) srcStride;
        for (int x = 0; x < w; ++x)
            column[(size_t) x] += s[x];
    }

    const bool smallWindows = (std::min (2 * rx + 1, w) * std::min (2 * ry + 1, h)) < (1 << 13);
    int lastRows = -1;
    std::uint32_t* const pre = prefix.data() + rx; // pre[i] = sum of column[0 .. i-1], i in -rx .. w + rx
    for (int y = 0; y < h; ++y)
    {
        const int rows = std::min (h - 1, y + ry) - std::max (0, y - ry) + 1;
        if (rows != lastRows)
        {
            lastRows = rows;
            for (int x = 0; x < w; ++x)
            {
                counts[(size_t) x] = (std::uint32_t) (rows * columnCounts[(size_t) x]);
                reciprocals[(size_t) x] = 1.0f / (float) counts[(size_t) x];
            }
        }

        std::uint32_t running = 0;
        for (int x = 0; x < w; ++x)
        {
            pre[x] = running;
            running += column[(size_t) x];
        }
        for (int x = w; x <= w + rx; ++x)
            pre[x] = running;

        juce::uint8* d = dst + (size_t) y * (size_t) dstStride;
        const std::uint32_t* hi = pre + rx + 1;
        const std::uint32_t* lo = pre - rx;
        if (smallWindows)
        {
            for (int x = 0; x < w; ++x)
                d[x] = (juce::uint8) (int) (((float) (hi[x] - lo[x]) + 0.5f) * reciprocals[(size_t) x]);
        }
        else
        {
            for (int x = 0; x < w; ++x)
            {
                const std::uint32_t sum = hi[x] - lo[x];
                const std::uint32_t n = counts[(size_t) x];
                std::uint32_t q = (std::uint32_t) (int) ((float) sum * reciprocals[(size_t) x]);
                q -= (q * n > sum) ? 1u : 0u;
                q += ((q + 1) * n <= sum) ? 1u : 0u;
                d[x] = (juce::uint8) q;
            }
        }

        if (y + ry + 1 < h)
        {
            const juce::uint8* s = src + (size_t) (y + ry + 1) * (size_t) srcStride;
            for (int x = 0; x < w; ++x)
                column[(size_t) x] += s[x];
        }
        if (y - ry >= 0)
        {
            const juce::uint8* s = src + (size_t) (y - ry) * (size_t) srcStride;
            for (int x = 0; x < w; ++x)
                column[(size_t) x] -= s[x];
        }
    }
}

// Windows too large for 32-bit sums (radii of thousands of pixels): plain 64-bit division.
void boxBlurRows64 (const juce::uint8* src, int srcStride, juce::uint8* dst, int dstStride, int w, int h, int r)
{
    const int rx = std::min (r, w), ry = std::min (r, h);
    std::vector<std::uint64_t> column ((size_t) w, 0);
    for (int y = 0; y < std::min (ry, h - 1) + 1; ++y)
        for (int x = 0; x < w; ++x)
            column[(size_t) x] += src[(size_t) y * (size_t) srcStride + (size_t) x];

    for (int y = 0; y < h; ++y)
    {
        const std::uint64_t rows = (std::uint64_t) (std::min (h - 1, y + ry) - std::max (0, y - ry) + 1);
        std::uint64_t sum = 0;
        for (int x = 0; x < std::min (rx, w - 1) + 1; ++x)
            sum += column[(size_t) x];

        juce::uint8* d = dst + (size_t) y * (size_t) dstStride;
        for (int x = 0; x < w; ++x)
        {
            const std::uint64_t cols = (std::uint64_t) (std::min (w - 1, x + rx) - std::max (0, x - rx) + 1);
            d[x] = (juce::uint8) (sum / (rows * cols));
            if (x + rx + 1 < w) sum += column[(size_t) (x + rx + 1)];
            if (x - rx >= 0) sum -= column[(size_t) (x - rx)];
        }

        if (y + ry + 1 < h)
            for (int x = 0; x < w; ++x)
                column[(size_t) x] += src[(size_t) (y + ry + 1) * (size_t) srcStride + (size_t) x];
        if (y - ry >= 0)
            for (int x = 0; x < w; ++x)
                column[(size_t) x] -= src[(size_t) (y - ry) * (size_t) srcStride + (size_t) x];
    }
}

// Dome dilation -------------------------------------------------------------------------------

// Four times the squared reduced offset along one axis: (2|d| - 1)^2, 0 for no offset.
inline std::int64_t axisCost (std::int64_t d) noexcept
{
    d = d < 0 ? -d : d;
    return d == 0 ? 0 : (2 * d - 1) * (2 * d - 1);
}

constexpr std::int64_t noOutline = std::numeric_limits<std::int64_t>::max();

// Per column, the row distance to the nearest outline pixel (capped at cap), handed out row by
// row from the top. Works in blocks of rows with a look-ahead of cap rows, keeping a ring of
// outline flags: each row's flags are found once, before any row at or above it is handed out,
// so the caller may change the rows it has been given. Memory stays a few hundred rows, which
// matters more than it seems: fresh pages cost more here than the arithmetic.
template <typename Dist>
class ColumnOutlineDistances
{
public:
    ColumnOutlineDistances (const juce::uint8* values, int width, int height, int distanceCap)
        : v (values), w (width), h (height), cap (distanceCap),
          block (std::max (distanceCap, 64)), ringRows (block + distanceCap + 1),
          ring ((size_t) ringRows * (size_t) width), low ((size_t) width + 2, 0),
          up ((size_t) width, (Dist) distanceCap), run ((size_t) width),
          down ((size_t) block * (size_t) width), current ((size_t) width)
    {
    }

    // The distances of row y; rows must be asked for in order from 0.
    const Dist* row (int y)
    {
        if (y >= blockEnd)
            startBlock (y);

        const juce::uint8* f = flags (y);
        const Dist* d = down.data() + (size_t) (y - blockStart) * (size_t) w;
        for (int x = 0; x < w; ++x)
        {
            const Dist next = (Dist) std::min<int> ((int) up[(size_t) x] + 1, cap);
            up[(size_t) x] = f[x] ? (Dist) 0 : next;
            current[(size_t) x] = std::min (up[(size_t) x], d[x]);
        }
        return current.data();
    }

private:
    juce::uint8* flags (int y) noexcept { return ring.data() + (size_t) (y % ringRows) * (size_t) w; }

    // Outline pixels of row y: at least 128 with one of the eight neighbours inside the map below
    // 128. Branch-free so that it vectorises.
    void findOutline (int y)
    {
        const juce::uint8* r = v + (size_t) y * (size_t) w;
        const juce::uint8* above = y > 0 ? r - w : r;
        const juce::uint8* below = y + 1 < h ? r + w : r;
        juce::uint8* l = low.data() + 1; // l[-1] and l[w] stay 0: outside counts as nothing
        for (int x = 0; x < w; ++x)
            l[x] = (juce::uint8) ((above[x] < 128) | (r[x] < 128) | (below[x] < 128));
        juce::uint8* f = flags (y);
        for (int x = 0; x < w; ++x)
            f[x] = (juce::uint8) ((r[x] >= 128) & ((l[x - 1] | l[x] | l[x + 1]) != 0));
    }

    void startBlock (int y)
    {
        blockStart = y;
        blockEnd = std::min (h, y + block);
        const int look = std::min (h, blockEnd + cap);
        while (flagsDone < look)
            findOutline (flagsDone++);

        std::fill (run.begin(), run.end(), (Dist) cap);
        for (int yy = look; --yy >= blockStart;)
        {
            const juce::uint8* f = flags (yy);
            for (int x = 0; x < w; ++x)
            {
                const Dist next = (Dist) std::min<int> ((int) run[(size_t) x] + 1, cap);
                run[(size_t) x] = f[x] ? (Dist) 0 : next;
            }
            if (yy < blockEnd)
                std::copy (run.begin(), run.end(), down.begin() + (std::ptrdiff_t) ((size_t) (yy - blockStart) * (size_t) w));
        }
    }

    const juce::uint8* v;
    const int w, h, cap, block, ringRows;
    std::vector<juce::uint8> ring, low;
    std::vector<Dist> up, run, down, current;
    int blockStart = 0, blockEnd = 0, flagsDone = 0;
};

// Calls rowDone (y, costs) for every row, costs[x] the smallest 4 (a^2 + b^2) over the outline
// pixels, or noOutline when none is within the radius. Per row this is the lower envelope of the
// columns' costs shifted along the row: the axis cost is convex, so of two columns the right one,
// once cheaper, stays cheaper further right, and each column enters and leaves the envelope once.
template <typename Dist, typename RowDone>
void outlineCostRows (const juce::uint8* v, int w, int h, int radius, RowDone&& rowDone)
{
    const int cap = std::min (radius, h) + 1;
    ColumnOutlineDistances<Dist> columns (v, w, h, cap);
    const std::int64_t reach = 4 * (std::int64_t) radius * (std::int64_t) radius;

    std::vector<int> cx ((size_t) w), hull ((size_t) w), start ((size_t) w);
    std::vector<std::int64_t> cg ((size_t) w), costs ((size_t) w);

    for (int y = 0; y < h; ++y)
    {
        const Dist* d = columns.row (y);
        int n = 0;
        for (int x = 0; x < w; ++x)
            if ((int) d[x] <= radius && (int) d[x] < cap)
            {
                cx[(size_t) n] = x;
                cg[(size_t) n] = axisCost (d[x]);
                ++n;
            }

        if (n == 0)
        {
            std::fill (costs.begin(), costs.end(), noOutline);
            rowDone (y, costs.data());
            continue;
        }

        // Is candidate j at least as cheap as candidate i (i left of j) at column p?
        auto jWins = [&] (int i, int j, int p) noexcept {
            return cg[(size_t) j] + axisCost (p - cx[(size_t) j]) <= cg[(size_t) i] + axisCost (p - cx[(size_t) i]);
        };

        // First column after lo (where j does not win) from which j wins, or w.
        auto crossing = [&] (int i, int j, int lo) noexcept {
            const std::int64_t xi = cx[(size_t) i], xj = cx[(size_t) j];
            const double guessReal = (double) (xi + xj + 1) * 0.5 + (double) (cg[(size_t) j] - cg[(size_t) i]) / (8.0 * (double) (xj - xi));
            int guess = (int) std::min<double> (std::max<double> (std::ceil (guessReal), (double) lo + 1.0), (double) w);
            int a = lo, b = w;
            if (guess < w && jWins (i, j, guess))
            {
                b = guess;
                for (int step = 1;; step *= 2)
                {
                    const int t = b - step;
                    if (t <= a) break;
                    if (jWins (i, j, t)) b = t;
                    else { a = t; break; }
                }
            }
            else
            {
                if (guess < w)
                    a = guess; // known not to win there
                for (int step = 1;; step *= 2)
                {
                    const std::int64_t t = (std::int64_t) a + step;
                    if (t >= w) { b = w; break; }
                    if (jWins (i, j, (int) t)) { b = (int) t; break; }
                    a = (int) t;
                }
            }
            while (b - a > 1)
            {
                const int m = a + (b - a) / 2;
                if (jWins (i, j, m)) b = m;
                else a = m;
            }
            return b;
        };

        int top = 0;
        hull[0] = 0;
        start[0] = 0;
        for (int j = 1; j < n; ++j)
        {
            int s = 0;
            for (;;)
            {
                const int i = hull[(size_t) top];
                const int from = start[(size_t) top];
                if (jWins (i, j, from))
                {
                    if (top == 0) { s = -1; break; }
                    --top;
                    continue;
                }
                s = crossing (i, j, from);
                break;
            }
            if (s < 0)
                hull[0] = j; // cheaper everywhere than everything before it
            else if (s < w)
            {
                ++top;
                hull[(size_t) top] = j;
                start[(size_t) top] = s;
            }
        }

        int k = 0;
        for (int p = 0; p < w; ++p)
        {
            while (k < top && start[(size_t) (k + 1)] <= p)
                ++k;
            const int c = hull[(size_t) k];
            const std::int64_t cost = cg[(size_t) c] + axisCost (p - cx[(size_t) c]);
            costs[(size_t) p] = cost < reach ? cost : noOutline;
        }
        rowDone (y, costs.data());
    }
}

template <typename RowDone>
void forEachOutlineCostRow (const juce::uint8* v, int w, int h, int radius, RowDone&& rowDone)
{
    if (h < 65535)
        outlineCostRows<std::uint16_t> (v, w, h, radius, rowDone);
    else
        outlineCostRows<std::uint32_t> (v, w, h, radius, rowDone);
}

// The dome height for a cost 4 (a^2 + b^2) below 4 r^2.
inline int domeValue (std::int64_t cost, int radius) noexcept
{
    const double q = ((double) cost * 0.25) / ((double) radius * (double) radius);
    return (int) ((1.0 - std::sqrt (q)) * 255.0);
}

// Flood fill -----------------------------------------------------------------------------------

struct FillSeed
{
    int x, y;
};
} // namespace

void boxBlurAlphaMap (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (! (radius >= 1.0f))
    {
        copyUnlessSame (*source, *destination);
        return;
    }

    std::unique_ptr<SxImageAlphaByte> copy;
    if (source == destination)
    {
        copy = std::make_unique<SxImageAlphaByte> (*source);
        source = copy.get();
    }

    const int w = std::min (source->getWidth(), destination->getWidth());
    const int h = std::min (source->getHeight(), destination->getHeight());
    if (w <= 0 || h <= 0)
        return;

    const int r = (int) std::min (radius + 0.5f, (float) std::max (w, h));
    const std::uint64_t largestWindow = (std::uint64_t) std::min (2 * (std::int64_t) r + 1, (std::int64_t) w)
                                        * (std::uint64_t) std::min (2 * (std::int64_t) r + 1, (std::int64_t) h);
    if (largestWindow < (1u << 24))
        boxBlurRows32 (source->getData(), source->getWidth(), destination->getData(), destination->getWidth(), w, h, r);
    else
        boxBlurRows64 (source->getData(), source->getWidth(), destination->getData(), destination->getWidth(), w, h, r);
}

void blurAlphaMap (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (! (radius > 0.0f))
    {
        copyUnlessSame (*source, *destination);
        return;
    }

    if (radius >= 3.0f)
    {
        boxBlurAlphaMap (source, destination, radius * 0.5f);
        boxBlurAlphaMap (destination, destination, radius * 0.5f);
        return;
    }

    const float c = std::ceil (radius);
    const int n = (int) radius;
    const float f = 1.0f - (c - radius);
    if (f == 1.0f)
    {
        boxBlurAlphaMap (source, destination, (float) n);
        return;
    }

    std::unique_ptr<SxImageAlphaByte> copy;
    if (source == destination)
    {
        copy = std::make_unique<SxImageAlphaByte> (*source);
        source = copy.get();
    }
    SxImageAlphaByte wider (source->getWidth(), source->getHeight());
    boxBlurAlphaMap (source, &wider, c);
    boxBlurAlphaMap (source, destination, (float) n); // copies when n < 1
    mixAlphaImages (*destination, f, wider);
}

std::vector<int> nearestOutlineDistances (const SxImageAlphaByte& working, int radius)
{
    const int w = working.getWidth(), h = working.getHeight();
    std::vector<int> result (working.getNumBytes(), -1);
    if (radius <= 0 || w <= 0 || h <= 0)
        return result;
    forEachOutlineCostRow (working.getData(), w, h, radius, [&] (int y, const std::int64_t* costs) {
        int* out = result.data() + (size_t) y * (size_t) w;
        for (int x = 0; x < w; ++x)
            out[x] = costs[x] == noOutline ? -1 : (int) costs[x];
    });
    return result;
}

void domeDilateAlphaMap (const SxImageAlphaByte* source, SxImageAlphaByte* destination, int radius,
                         bool outward, const SxBevelCallback* bevel)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (radius <= 0)
    {
        copyUnlessSame (*source, *destination);
        return;
    }

    const int w = source->getWidth(), h = source->getHeight();
    if (w <= 0 || h <= 0)
        return;

    // The working values, inverted for an inward ramp; the result is built in place over them,
    // in the destination itself when it has the source's size.
    std::unique_ptr<SxImageAlphaByte> temporary;
    SxImageAlphaByte* work = destination;
    if (destination->getWidth() != w || destination->getHeight() != h)
    {
        temporary = std::make_unique<SxImageAlphaByte> (*source);
        work = temporary.get();
    }
    else
        copyUnlessSame (*source, *destination);
    if (! outward)
        work->invert();

    // Dome heights by cost, for the radii where a table is cheaper than a root per pixel.
    const std::int64_t reach = 4 * (std::int64_t) radius * (std::int64_t) radius;
    std::vector<juce::uint8> table;
    if (reach <= (1 << 20))
    {
        table.resize ((size_t) reach);
        for (std::int64_t c = 0; c < reach; ++c)
            table[(size_t) c] = (juce::uint8) domeValue (c, radius);
    }

    forEachOutlineCostRow (work->getData(), w, h, radius, [&] (int y, const std::int64_t* costs) {
        juce::uint8* row = work->getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            if (costs[x] == noOutline)
                continue;
            const int g = table.empty() ? domeValue (costs[x], radius) : table[(size_t) costs[x]];
            if (g > row[x])
                row[x] = (juce::uint8) g;
        }
    });

    if (bevel != nullptr)
    {
        for (int y = 0; y < h; ++y)
        {
            juce::uint8* row = work->getLinePointer (y);
            for (int x = 0; x < w; ++x)
            {
                const float v = bevel->evaluate ((float) row[x] / 255.0f, (float) x, (float) y, 1.0f);
                row[x] = (juce::uint8) (int) (juce::jlimit (0.0f, 1.0f, v == v ? v : 0.0f) * 255.0f);
            }
        }
    }

    if (! outward)
        work->invert();
    if (temporary != nullptr)
        destination->copyPixelsFrom (*temporary);
}

void floodFillRegion (const SxImageAlphaByte* mask, RegionLabelMap* labels, SxBoundingBox* box,
                      int x, int y, juce::int16 label)
{
    if (mask == nullptr || labels == nullptr)
        return;
    const int w = std::min (mask->getWidth(), labels->width), h = std::min (mask->getHeight(), labels->height);
    int left = x, top = y, right = x, bottom = y;
    const auto value = (juce::uint16) label;

    auto fillable = [&] (int px, int py) noexcept {
        return mask->getLinePointer (py)[px] >= 200 && labels->get (px, py) == 0;
    };

    // Label 0 means "outside every piece": filling with it would never finish.
    if (label != 0 && x >= 0 && y >= 0 && x < w && y < h)
    {
        std::vector<FillSeed> stack { { x, y } };
        const std::uint64_t seedLimit = (std::uint64_t) w * (std::uint64_t) h;
        std::uint64_t taken = 0;

        // Labels one span pixel and pushes the first pixel of each fillable run met above and below.
        auto visit = [&] (int px, int py, bool& runAbove, bool& runBelow) {
            labels->set (px, py, value);
            left = std::min (left, px);
            right = std::max (right, px);
            if (py > 0)
            {
                const bool f = fillable (px, py - 1);
                if (f && ! runAbove) stack.push_back ({ px, py - 1 });
                runAbove = f;
            }
            if (py < h - 1)
            {
                const bool f = fillable (px, py + 1);
                if (f && ! runBelow) stack.push_back ({ px, py + 1 });
                runBelow = f;
            }
        };

        while (! stack.empty() && taken < seedLimit)
        {
            const FillSeed s = stack.back();
            stack.pop_back();
            ++taken;
            top = std::min (top, s.y);
            bottom = std::max (bottom, s.y);

            bool runAbove = false, runBelow = false;
            for (int px = s.x; px < w && fillable (px, s.y); ++px)
                visit (px, s.y, runAbove, runBelow);
            runAbove = runBelow = false;
            for (int px = s.x - 1; px >= 0 && fillable (px, s.y); --px)
                visit (px, s.y, runAbove, runBelow);
        }
    }

    if (box != nullptr)
        *box = SxBoundingBox ((float) left, (float) top, (float) right, (float) bottom);
}

void labelConnectedRegions (const SxImageAlphaByte* mask, RegionLabelMap* labels,
                            std::vector<SxBoundingBox>& boxes, std::vector<juce::Point<float>>& seeds)
{
    if (mask == nullptr)
        return;
    const int w = mask->getWidth(), h = mask->getHeight();

    std::unique_ptr<RegionLabelMap> own;
    if (labels == nullptr)
    {
        own = std::make_unique<RegionLabelMap> (w, h);
        labels = own.get();
    }
    else if (labels->width != w || labels->height != h)
        *labels = RegionLabelMap (w, h);
    else
        std::fill (labels->labels, labels->labels + (size_t) w * (size_t) h, (juce::uint16) 0);

    int found = 0;
    for (int y = 0; y < h && found < maxLabelledRegions; ++y)
    {
        const juce::uint8* row = mask->getLinePointer (y);
        for (int x = 0; x < w && found < maxLabelledRegions; ++x)
        {
            if (row[x] <= 199 || labels->get (x, y) != 0)
                continue;
            SxBoundingBox box;
            floodFillRegion (mask, labels, &box, x, y, (juce::int16) (found + 1));
            boxes.push_back (box);
            seeds.push_back ({ (float) x, (float) y });
            ++found;
        }
    }
}

bool SxImageAlphaByte::prepareCustomShapeMask()
{
    if (width <= 0 || height <= 0)
        return false;

    const float s = (float) std::max (width, height) / 1024.0f;
    SxImageAlphaByte shape (*this);
    shape.threshold();

    // A dark shape on a light ground fills the picture to its borders: make it light on dark.
    const SxBoundingBox content = shape.getContentBounds();
    if (content.x0 == 0.0f && content.y0 == 0.0f && content.x1 == (float) (width - 1) && content.y1 == (float) (height - 1))
        shape.invert();

    RegionLabelMap labels (width, height);
    std::vector<SxBoundingBox> boxes;
    std::vector<juce::Point<float>> seeds;
    labelConnectedRegions (&shape, &labels, boxes, seeds);

    if (boxes.size() >= 31)
    {
        medianFilterAlphaImage (shape, shape, (int) (s * 5.0f));
        boxes.clear();
        seeds.clear();
        labelConnectedRegions (&shape, &labels, boxes, seeds);
    }

    if (boxes.empty() || boxes.size() > 30)
        return false;
    copyPixelsFrom (shape);
    return true;
}
