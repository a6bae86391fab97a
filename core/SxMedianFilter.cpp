#include "core/SxMedianFilter.h"

#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
// Counter blocks are 16 x 32-bit: the compiler turns these loops into four-wide vector adds.
inline void addCounters (uint32_t* __restrict target, const uint32_t* __restrict source) noexcept
{
    for (int i = 0; i < 16; ++i)
        target[i] += source[i];
}

inline void subtractCounters (uint32_t* __restrict target, const uint32_t* __restrict source) noexcept
{
    for (int i = 0; i < 16; ++i)
        target[i] -= source[i];
}

inline void addCountersTimes (uint32_t* __restrict target, const uint32_t* __restrict source, uint32_t times) noexcept
{
    for (int i = 0; i < 16; ++i)
        target[i] += source[i] * times;
}

// The index of the counter at which a running sum, starting from `base`, first exceeds the
// threshold (15 when only the last one could), and the sum of the counters below it. Above radius 2
// the median's segment changes rarely between neighbours, so this early-out loop predicts well.
inline int findCounter (const uint32_t* counters, uint32_t base, uint32_t threshold, uint32_t& sumBelow) noexcept
{
    uint32_t sum = base;
    int index = 0;
    for (; index < 15; ++index)
    {
        if (sum + counters[index] > threshold)
            break;
        sum += counters[index];
    }
    sumBelow = sum;
    return index;
}

// Histograms of one channel's window: 16 coarse counters (high nibble), 16 x 16 fine counters, and
// per fine segment the column up to which it is up to date.
struct WindowHistogram
{
    alignas (16) uint32_t coarse[16];
    alignas (16) uint32_t fine[16][16];
    int upToDate[16];
};

// The column histograms of one stripe: for channel c, column j, coarse at ((c * n) + j) * 16 and
// fine segment k at (((c * 16) + k) * n + j) * 16, so that one segment of neighbouring columns is
// contiguous.
struct StripeHistograms
{
    StripeHistograms (int columns, int channels)
        : n (columns),
          coarse ((size_t) columns * (size_t) channels * 16, 0),
          fine ((size_t) columns * (size_t) channels * 256, 0)
    {
    }

    uint32_t* coarseOf (int c, int j) noexcept { return coarse.data() + ((size_t) c * (size_t) n + (size_t) j) * 16; }
    uint32_t* fineOf (int c, int k, int j) noexcept
    {
        return fine.data() + (((size_t) c * 16 + (size_t) k) * (size_t) n + (size_t) j) * 16;
    }

    void count (int c, int j, uint8_t v, uint32_t times) noexcept
    {
        coarseOf (c, j)[v >> 4] += times;
        fineOf (c, v >> 4, j)[v & 15] += times;
    }

    void uncount (int c, int j, uint8_t v) noexcept
    {
        coarseOf (c, j)[v >> 4] -= 1;
        fineOf (c, v >> 4, j)[v & 15] -= 1;
    }

    int n;
    std::vector<uint32_t> coarse, fine;
};

template <int CN>
void filterStripe (const uint8_t* source, uint8_t* destination, int width, int height, int start, int n,
                   bool padLeft, bool padRight, int r)
{
    StripeHistograms columns (n, CN);
    const size_t rowStride = (size_t) width * CN;
    const uint32_t threshold = (uint32_t) (2 * r * r + 2 * r);

    auto pixelRow = [&] (int y) { return source + (size_t) y * rowStride + (size_t) start * CN; };

    // The top border repeats row 0: it counts r + 1 times before rows 0 .. r - 1.
    {
        const auto* row0 = pixelRow (0);
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < CN; ++c)
                columns.count (c, j, row0[j * CN + c], (uint32_t) r + 1);
        for (int y = 0; y < r; ++y)
        {
            const auto* row = pixelRow (std::min (y, height - 1));
            for (int j = 0; j < n; ++j)
                for (int c = 0; c < CN; ++c)
                    columns.count (c, j, row[j * CN + c], 1);
        }
    }

    const int firstOutput = padLeft ? 0 : r;
    const int endOutput = padRight ? n : n - r;
    WindowHistogram window[CN];

    for (int i = 0; i < height; ++i)
    {
        const auto* leaving = pixelRow (std::max (0, i - r - 1));
        const auto* entering = pixelRow (std::min (height - 1, i + r));
        for (int j = 0; j < n; ++j)
            for (int c = 0; c < CN; ++c)
            {
                columns.uncount (c, j, leaving[j * CN + c]);
                columns.count (c, j, entering[j * CN + c], 1);
            }

        auto* out = destination + (size_t) i * rowStride + (size_t) start * CN;

        for (int c = 0; c < CN; ++c)
        {
            auto& h = window[c];
            std::memset (&h, 0, sizeof (h));

            if (padLeft)
            {
                addCountersTimes (h.coarse, columns.coarseOf (c, 0), (uint32_t) r);
                for (int j = 0; j < r; ++j)
                    addCounters (h.coarse, columns.coarseOf (c, j));
            }
            else
            {
                for (int j = 0; j < 2 * r; ++j)
                    addCounters (h.coarse, columns.coarseOf (c, j));
            }
            for (int k = 0; k < 16; ++k)
                addCountersTimes (h.fine[k], columns.fineOf (c, k, 0), (uint32_t) (2 * r + 1));

            for (int j = firstOutput; j < endOutput; ++j)
            {
                addCounters (h.coarse, columns.coarseOf (c, std::min (j + r, n - 1)));

                uint32_t sum = 0;
                const int k = findCounter (h.coarse, 0, threshold, sum);

                // Bring segment k's fine counters up to the window, lazily: rebuilt when it fell
                // behind by a whole window, else slid column by column.
                auto* fineK = h.fine[k];
                if (h.upToDate[k] <= j - r)
                {
                    std::fill (fineK, fineK + 16, 0u);
                    const int last = std::min (j + r, n - 1);
                    for (int m = j - r; m <= last; ++m)
                        addCounters (fineK, columns.fineOf (c, k, m));
                    if (j + r + 1 > n)
                        addCountersTimes (fineK, columns.fineOf (c, k, n - 1), (uint32_t) (j + r + 1 - n));
                }
                else
                {
                    for (int m = h.upToDate[k]; m <= j + r; ++m)
                    {
                        subtractCounters (fineK, columns.fineOf (c, k, std::max (m - 2 * r - 1, 0)));
                        addCounters (fineK, columns.fineOf (c, k, std::min (m, n - 1)));
                    }
                }
                h.upToDate[k] = j + r + 1;

                subtractCounters (h.coarse, columns.coarseOf (c, std::max (j - r, 0)));

                uint32_t unused = 0;
                const int b = findCounter (fineK, sum, threshold, unused);
                out[j * CN + c] = (uint8_t) (16 * k + b);
            }
        }
    }
}

template <int CN>
void filterInStripes (const uint8_t* source, uint8_t* destination, int width, int height, int r)
{
    // Column histograms of one channel are 1088 bytes; 481 of them fit 512 KiB. A window wider than
    // that stripe would leave no room for output columns, so such radii get wider stripes.
    const int capacity = std::max (481, 4 * r + 1);
    const int stripes = (int) std::ceil ((double) (width - 2 * r) / (double) (capacity - 2 * r));
    const int stripeWidth = (int) std::ceil ((double) (width + stripes * 2 * r - 2 * r) / (double) stripes);

    for (int start = 0;;)
    {
        int end = start + stripeWidth;
        if (end >= width || width - end < 2 * r + 1)
            end = width;
        filterStripe<CN> (source, destination, width, height, start, end - start, start == 0, end == width, r);
        if (end == width)
            break;
        start += stripeWidth - 2 * r;
    }
}

// Radius 1 by comparisons instead of histograms, where the histograms' fixed cost per pixel is
// large against nine values: sort every column of three once per row, then the median of nine is
// the median of (largest low, median of middles, smallest high). The result is the same median.
template <int CN>
void filterRadiusOne (const uint8_t* source, uint8_t* destination, int width, int height)
{
    const size_t rowBytes = (size_t) width * CN, paddedBytes = rowBytes + 2 * CN;
    std::vector<uint8_t> low (paddedBytes), middle (paddedBytes), high (paddedBytes);

    for (int y = 0; y < height; ++y)
    {
        const uint8_t* __restrict above = source + (size_t) std::max (y - 1, 0) * rowBytes;
        const uint8_t* __restrict centre = source + (size_t) y * rowBytes;
        const uint8_t* __restrict below = source + (size_t) std::min (y + 1, height - 1) * rowBytes;
        uint8_t* __restrict lowOut = low.data() + CN;
        uint8_t* __restrict middleOut = middle.data() + CN;
        uint8_t* __restrict highOut = high.data() + CN;
        for (size_t i = 0; i < rowBytes; ++i)
        {
            const uint8_t a = above[i], b = centre[i], c = below[i];
            const uint8_t lo = std::min (a, b), hi = std::max (a, b);
            lowOut[i] = std::min (lo, c);
            highOut[i] = std::max (hi, c);
            middleOut[i] = std::max (lo, std::min (hi, c));
        }
        // The left and right borders repeat the edge columns.
        for (int c = 0; c < CN; ++c)
        {
            low[(size_t) c] = low[(size_t) (CN + c)];
            middle[(size_t) c] = middle[(size_t) (CN + c)];
            high[(size_t) c] = high[(size_t) (CN + c)];
            low[rowBytes + CN + (size_t) c] = low[rowBytes + (size_t) c];
            middle[rowBytes + CN + (size_t) c] = middle[rowBytes + (size_t) c];
            high[rowBytes + CN + (size_t) c] = high[rowBytes + (size_t) c];
        }

        uint8_t* __restrict out = destination + (size_t) y * rowBytes;
        const uint8_t* __restrict l = low.data();
        const uint8_t* __restrict m = middle.data();
        const uint8_t* __restrict h = high.data();
        size_t i = 0;
#if defined(__SSE2__)
        // The compiler leaves this loop scalar; sixteen pixels per step by hand.
        for (; i + 16 <= rowBytes; i += 16)
        {
            auto load = [] (const uint8_t* p) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); };
            const __m128i largestLow = _mm_max_epu8 (_mm_max_epu8 (load (l + i), load (l + i + CN)), load (l + i + 2 * CN));
            const __m128i smallestHigh = _mm_min_epu8 (_mm_min_epu8 (load (h + i), load (h + i + CN)), load (h + i + 2 * CN));
            const __m128i m0 = load (m + i), m1 = load (m + i + CN), m2 = load (m + i + 2 * CN);
            const __m128i middleOfMiddles = _mm_max_epu8 (_mm_min_epu8 (m0, m1), _mm_min_epu8 (_mm_max_epu8 (m0, m1), m2));
            const __m128i lo = _mm_min_epu8 (largestLow, middleOfMiddles), hi = _mm_max_epu8 (largestLow, middleOfMiddles);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), _mm_max_epu8 (lo, _mm_min_epu8 (hi, smallestHigh)));
        }
#endif
        for (; i < rowBytes; ++i)
        {
            const uint8_t largestLow = std::max (std::max (l[i], l[i + CN]), l[i + 2 * CN]);
            const uint8_t smallestHigh = std::min (std::min (h[i], h[i + CN]), h[i + 2 * CN]);
            const uint8_t m0 = m[i], m1 = m[i + CN], m2 = m[i + 2 * CN];
            const uint8_t middleOfMiddles = std::max (std::min (m0, m1), std::min (std::max (m0, m1), m2));
            const uint8_t lo = std::min (largestLow, middleOfMiddles), hi = std::max (largestLow, middleOfMiddles);
            out[i] = std::max (lo, std::min (hi, smallestHigh));
        }
    }
}

// The median of N values (N odd) by forgetful selection: of N / 2 + 2 values the smallest and the
// largest cannot be the median of all N, so both are dropped and the next value joins; three remain
// at the end. Works on bytes or on vectors of bytes alike.
template <int N, typename V, typename Min, typename Max>
V forgetfulMedian (const V* values, Min minOf, Max maxOf)
{
    constexpr int start = N / 2 + 2;
    V set[start];
    for (int i = 0; i < start; ++i)
        set[i] = values[i];

    auto order = [&] (V& a, V& b) {
        const V lo = minOf (a, b);
        b = maxOf (a, b);
        a = lo;
    };

    // Fully unrolled, so that the set stays in registers.
#pragma GCC unroll 16
    for (int next = start; next < N; ++next)
    {
        const int n = 2 * start - next;
        // Smallest to the front, largest to the back, keeping every value.
#pragma GCC unroll 16
        for (int t = 0; t < n / 2; ++t)
            order (set[t], set[n - 1 - t]);
#pragma GCC unroll 16
        for (int t = 1; t < (n + 1) / 2; ++t)
            order (set[0], set[t]);
#pragma GCC unroll 16
        for (int t = n / 2; t < n - 1; ++t)
            order (set[t], set[n - 1]);
        // The newcomer takes the smallest one's place; the largest falls off the end.
        set[0] = values[next];
    }
    order (set[0], set[1]);
    return maxOf (set[0], minOf (set[1], set[2]));
}

// Sorts five values (nine comparisons).
template <typename V, typename Min, typename Max>
void sortFive (V* v, Min minOf, Max maxOf)
{
    constexpr int pairs[9][2] = { { 0, 1 }, { 3, 4 }, { 2, 4 }, { 2, 3 }, { 1, 4 }, { 0, 3 }, { 0, 2 }, { 1, 3 }, { 1, 2 } };
    for (const auto& p : pairs)
    {
        const V lo = minOf (v[p[0]], v[p[1]]);
        v[p[1]] = maxOf (v[p[0]], v[p[1]]);
        v[p[0]] = lo;
    }
}

// The median of a 5 x 5 window whose five columns are each sorted (rank k of column j at
// ranked[k][j]): sorting the rows as well leaves a matrix sorted both ways, in which six values are
// known to lie below the median and six above; the median is the middle one of the other thirteen.
template <typename V, typename Min, typename Max>
V medianOfSortedColumns (V (&ranked)[5][5], Min minOf, Max maxOf)
{
    for (auto& row : ranked)
        sortFive (row, minOf, maxOf);
    const V candidates[13] = { ranked[0][3], ranked[0][4], ranked[1][2], ranked[1][3], ranked[1][4],
                               ranked[2][1], ranked[2][2], ranked[2][3], ranked[3][0], ranked[3][1],
                               ranked[3][2], ranked[4][0], ranked[4][1] };
    return forgetfulMedian<13> (candidates, minOf, maxOf);
}

// Radius 2 by comparisons as well, for the same reason as radius 1: every column of five is sorted
// once per row and shared by the five windows it belongs to.
template <int CN>
void filterRadiusTwo (const uint8_t* source, uint8_t* destination, int width, int height)
{
    const size_t rowBytes = (size_t) width * CN, paddedBytes = rowBytes + 4 * CN;
    std::vector<uint8_t> sortedColumns (paddedBytes * 5);
    uint8_t* ranks[5];
    for (int k = 0; k < 5; ++k)
        ranks[k] = sortedColumns.data() + (size_t) k * paddedBytes;

    auto byteMin = [] (uint8_t a, uint8_t b) { return std::min (a, b); };
    auto byteMax = [] (uint8_t a, uint8_t b) { return std::max (a, b); };

    for (int y = 0; y < height; ++y)
    {
        const uint8_t* rows[5];
        for (int dy = 0; dy < 5; ++dy)
            rows[dy] = source + (size_t) std::clamp (y + dy - 2, 0, height - 1) * rowBytes;

        size_t i = 0;
#if defined(__SSE2__)
        auto vectorMin = [] (__m128i a, __m128i b) { return _mm_min_epu8 (a, b); };
        auto vectorMax = [] (__m128i a, __m128i b) { return _mm_max_epu8 (a, b); };
        for (; i + 16 <= rowBytes; i += 16)
        {
            __m128i column[5];
            for (int dy = 0; dy < 5; ++dy)
                column[dy] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (rows[dy] + i));
            sortFive (column, vectorMin, vectorMax);
            for (int k = 0; k < 5; ++k)
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (ranks[k] + 2 * CN + i), column[k]);
        }
#endif
        for (; i < rowBytes; ++i)
        {
            uint8_t column[5];
            for (int dy = 0; dy < 5; ++dy)
                column[dy] = rows[dy][i];
            sortFive (column, byteMin, byteMax);
            for (int k = 0; k < 5; ++k)
                ranks[k][2 * CN + i] = column[k];
        }

        // The left and right borders repeat the edge columns.
        for (int k = 0; k < 5; ++k)
            for (int c = 0; c < CN; ++c)
            {
                ranks[k][c] = ranks[k][CN + c] = ranks[k][2 * CN + c];
                ranks[k][rowBytes + 2 * CN + (size_t) c] = ranks[k][rowBytes + 3 * CN + (size_t) c] = ranks[k][rowBytes + CN + (size_t) c];
            }

        auto* out = destination + (size_t) y * rowBytes;
        i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= rowBytes; i += 16)
        {
            __m128i ranked[5][5];
            for (int k = 0; k < 5; ++k)
                for (int dx = 0; dx < 5; ++dx)
                    ranked[k][dx] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (ranks[k] + i + (size_t) (dx * CN)));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + i), medianOfSortedColumns (ranked, vectorMin, vectorMax));
        }
#endif
        for (; i < rowBytes; ++i)
        {
            uint8_t ranked[5][5];
            for (int k = 0; k < 5; ++k)
                for (int dx = 0; dx < 5; ++dx)
                    ranked[k][dx] = ranks[k][i + (size_t) (dx * CN)];
            out[i] = medianOfSortedColumns (ranked, byteMin, byteMax);
        }
    }
}

template <int CN>
void filterImage (const uint8_t* source, uint8_t* destination, int width, int height, int r)
{
    if (r == 1)
    {
        filterRadiusOne<CN> (source, destination, width, height);
        return;
    }
    if (r == 2)
    {
        filterRadiusTwo<CN> (source, destination, width, height);
        return;
    }
    if (width >= 2 * r + 1 && height >= 2 * r + 1)
    {
        filterInStripes<CN> (source, destination, width, height, r);
        return;
    }

    // The stripes need 2r + 1 rows and columns. A smaller image is padded by repeating its edges,
    // which is what the filter's borders do anyway, so the result is the same.
    const int paddedWidth = width + 2 * r, paddedHeight = height + 2 * r;
    std::vector<uint8_t> padded ((size_t) paddedWidth * (size_t) paddedHeight * CN);
    std::vector<uint8_t> filtered (padded.size());
    for (int y = 0; y < paddedHeight; ++y)
    {
        const auto* row = source + (size_t) std::clamp (y - r, 0, height - 1) * (size_t) width * CN;
        auto* target = padded.data() + (size_t) y * (size_t) paddedWidth * CN;
        for (int x = 0; x < paddedWidth; ++x)
            std::memcpy (target + (size_t) x * CN, row + (size_t) std::clamp (x - r, 0, width - 1) * CN, CN);
    }
    filterInStripes<CN> (padded.data(), filtered.data(), paddedWidth, paddedHeight, r);
    for (int y = 0; y < height; ++y)
        std::memcpy (destination + (size_t) y * (size_t) width * CN,
                     filtered.data() + ((size_t) (y + r) * (size_t) paddedWidth + (size_t) r) * CN, (size_t) width * CN);
}
} // namespace

void medianFilter (const uint8_t* source, uint8_t* destination, int width, int height, int channels, int radius)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || (channels != 1 && channels != 4))
        return;

    const size_t bytes = (size_t) width * (size_t) height * (size_t) channels;
    // Beyond the larger side every window holds whole repeated edges; the bound keeps the padding of
    // small images finite.
    const int r = std::clamp (radius, 0, std::max (width, height));
    if (r == 0)
    {
        if (source != destination)
            std::memmove (destination, source, bytes);
        return;
    }

    std::vector<uint8_t> copy;
    if (source == destination)
    {
        copy.assign (source, source + bytes);
        source = copy.data();
    }

    if (channels == 1)
        filterImage<1> (source, destination, width, height, r);
    else
        filterImage<4> (source, destination, width, height, r);
}

void medianFilterAlphaImage (SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius)
{
    // A destination of another size would be written past its end: it takes the source's size.
    if (&source != &destination && (destination.getWidth() != source.getWidth() || destination.getHeight() != source.getHeight()))
        destination.reallocate (source.getWidth(), source.getHeight());
    medianFilter (source.getData(), destination.getData(), source.getWidth(), source.getHeight(), 1, radius);
}

void medianFilterRgbaImage (SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int radius)
{
    if (&source != &destination && (destination.getWidth() != source.getWidth() || destination.getHeight() != source.getHeight()))
        destination.reallocate (source.getWidth(), source.getHeight());
    medianFilter (source.getPixels(), destination.getPixels(), source.getWidth(), source.getHeight(), 4, radius);
}
