#include "core/SxMedianFilter.h"

#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
                int k = 0;
                for (; k < 15; ++k)
                {
                    if (sum + h.coarse[k] > threshold)
                        break;
                    sum += h.coarse[k];
                }

                // Bring segment k's fine counters up to the window, lazily: rebuilt when it fell
                // behind by a whole window, else slid column by column.
                auto* fineK = h.fine[k];
                if (h.upToDate[k] <= j - r)
                {
                    std::memset (fineK, 0, sizeof (h.fine[k]));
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

                int b = 0;
                for (; b < 15; ++b)
                {
                    sum += fineK[b];
                    if (sum > threshold)
                        break;
                }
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

template <int CN>
void filterImage (const uint8_t* source, uint8_t* destination, int width, int height, int r)
{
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
