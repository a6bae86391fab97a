#include "core/SxGaussianBlur.h"

#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// One box pass over `length` positions of `channels` interleaved int channels: the average of the
// `size` positions starting at p - lead that lie inside, rounded, with running sums.
void boxPass (const int32_t* __restrict in, int32_t* __restrict out, int length, int channels, int size, int lead,
              int32_t* __restrict sums)
{
    std::fill (sums, sums + channels, 0);
    auto addRow = [&] (int position, int sign) {
        if (position < 0 || position >= length)
            return;
        const auto* values = in + (size_t) position * (size_t) channels;
        for (int c = 0; c < channels; ++c)
            sums[c] += sign * values[c];
    };

    for (int q = -lead; q < size - lead; ++q)
        addRow (q, 1);

    // Where the whole box lies inside, the divisor is the box size: an average of bytes is at most
    // 255, so a float reciprocal is off by at most one, which one comparison each way mends.
    const float reciprocal = 1.0f / (float) size;
    const int halfSize = size / 2;
    const int interiorFirst = lead, interiorEnd = length - size + lead; // inclusive

    for (int p = 0; p < length; ++p)
    {
        auto* target = out + (size_t) p * (size_t) channels;
        if (p >= interiorFirst && p <= interiorEnd)
        {
            for (int c = 0; c < channels; ++c)
            {
                const int x = sums[c] + halfSize;
                int q = (int) ((float) x * reciprocal);
                q += ((q + 1) * size <= x ? 1 : 0) - (q * size > x ? 1 : 0);
                target[c] = q;
            }
        }
        else
        {
            const int first = std::max (0, p - lead), last = std::min (length - 1, p - lead + size - 1);
            const int count = last - first + 1;
            for (int c = 0; c < channels; ++c)
                target[c] = (sums[c] + count / 2) / count;
        }
        addRow (p - lead, -1);
        addRow (p - lead + size, 1);
    }
}

struct BoxPlan
{
    int size[3];
    int lead[3];
};

// Odd d: three centred boxes of d. Even d: a box centred left of the pixel, one centred right, and
// one of d + 1, which together stay centred.
BoxPlan planBoxes (int d)
{
    if (d % 2 == 1)
        return { { d, d, d }, { (d - 1) / 2, (d - 1) / 2, (d - 1) / 2 } };
    return { { d, d, d + 1 }, { d / 2, d / 2 - 1, d / 2 } };
}

// v + (v - b) * amount, truncated and limited to a byte (the amount is a number: checked once).
inline uint8_t sharpen (uint8_t value, uint8_t blurred, double amount) noexcept
{
    const double v = value;
    return (uint8_t) (int) std::min (std::max (v + (v - blurred) * amount, 0.0), 255.0);
}

// Weighted averages of bytes are never negative, so truncating v + 0.5 rounds as floor would.
inline uint8_t roundToByte (float v) noexcept
{
    return (uint8_t) std::min ((int) (v + 0.5f), 255);
}

// Source and out may be the same row.
void sharpenRow (const uint8_t* source, const uint8_t* __restrict blurred, uint8_t* out, size_t count, double amount) noexcept
{
    for (size_t i = 0; i < count; ++i)
        out[i] = sharpen (source[i], blurred[i], amount);
}

// Horizontal kernel convolution of one line of 4-byte pixels: taps outside the line are left out and
// the result divided by the taps used. `acc` holds n * 4 floats.
void convolveLine (const uint8_t* __restrict in, uint8_t* __restrict out, int n, const std::vector<float>& taps,
                   float* __restrict acc)
{
    const int size = (int) taps.size(), half = size / 2;

    // Interior pixels use every tap, whose sum is 1: one pass per tap over all their bytes.
    if (n > 2 * half)
    {
        const size_t first = (size_t) half * 4, end = (size_t) (n - half) * 4;
        std::fill (acc + first, acc + end, 0.0f);
        for (int t = 0; t < size; ++t)
        {
            const float tap = taps[(size_t) t];
            const uint8_t* shifted = in + (size_t) t * 4; // the first interior pixel's tap t
            float* sums = acc + first;
            for (size_t i = 0; i < end - first; ++i)
                sums[i] += tap * (float) shifted[i];
        }
        for (size_t i = first; i < end; ++i)
            out[i] = roundToByte (acc[i]);
    }

    for (int i = 0; i < n; ++i)
    {
        if (i >= half && i < n - half)
            continue;
        float sum[4] = {};
        const int tFirst = std::max (0, half - i), tEnd = std::min (size, n - i + half);
        float used = 0.0f;
        for (int t = tFirst; t < tEnd; ++t)
        {
            const auto* p = in + (size_t) (i + t - half) * 4;
            for (int c = 0; c < 4; ++c)
                sum[c] += taps[(size_t) t] * (float) p[c];
            used += taps[(size_t) t];
        }
        for (int c = 0; c < 4; ++c)
            out[(size_t) i * 4 + (size_t) c] = roundToByte (sum[c] / used);
    }
}
} // namespace

std::vector<double> makeGaussianKernel (double sigma)
{
    const double s = (std::isfinite (sigma) ? std::abs (sigma) : 0.0) + 1.0;
    const int size = std::max (1, (int) std::ceil (std::min (2.0 * s - 0.5, 1.0e6)) * 2 + 1);
    const int half = size / 2;
    std::vector<double> kernel ((size_t) size, 0.0);
    const double denominator = -2.0 * s * s;

    for (int e = 1; e <= half; ++e)
    {
        double sum = 0.0;
        for (int j = 1; j <= 50; ++j)
        {
            const double h = (e - 0.5) + 0.02 * j;
            if (h <= 2.0 * s)
                sum += std::exp (h * h / denominator);
        }
        // Divided by all 50 samples, not by those taken: the outermost tap fades.
        kernel[(size_t) (half + e)] = kernel[(size_t) (half - e)] = sum / 50.0;
    }

    double centre = 0.0;
    for (int k = 0; k <= 50; ++k)
    {
        const double x = 0.02 * k - 0.5;
        centre += std::exp (x * x / denominator);
    }
    kernel[(size_t) half] = centre / 51.0;

    double total = 0.0;
    for (auto tap : kernel)
        total += tap;
    for (auto& tap : kernel)
        tap /= total;
    return kernel;
}

int gaussianBoxSize (double sigma)
{
    // The root in single precision, as stored settings were tuned with it.
    const double root = (double) std::sqrt (2.0f * 3.14159265f);
    const double d = std::floor (root * 3.0 * sigma / 4.0 + 0.5);
    return std::isnan (d) ? 0 : (int) std::clamp (d, 0.0, 1.0e9);
}

void gaussianBlurPixels (uint8_t* destination, const uint8_t* source, int width, int height, double sigma, double amount)
{
    if (destination == nullptr || source == nullptr || width <= 0 || height <= 0)
        return;
    if (std::isnan (amount))
        amount = 0.0;

    const size_t rowBytes = (size_t) width * 4;
    const int longest = std::max (width, height);
    const bool boxes = sigma >= 10.0;

    if (! boxes)
    {
        auto kernel = makeGaussianKernel (sigma);
        // Taps beyond the longer side can never be used: dropping them changes no result.
        const size_t maxSize = (size_t) longest * 2 + 1;
        if (kernel.size() > maxSize)
        {
            kernel.erase (kernel.begin(), kernel.begin() + (long) ((kernel.size() - maxSize) / 2));
            kernel.resize (maxSize);
        }
        const std::vector<float> taps (kernel.begin(), kernel.end());
        const int size = (int) taps.size(), half = size / 2;

        // Rows are blurred just before the columns need them, into a ring of kernel-height rows. A
        // source row is blurred before any output row at or below it is written, so source and
        // destination may be one image.
        const int ringRows = std::min (size, height);
        std::vector<uint8_t> ring ((size_t) ringRows * rowBytes);
        auto ringRow = [&] (int y) { return ring.data() + (size_t) (y % ringRows) * rowBytes; };
        int rowsBlurred = 0;

        std::vector<float> acc (rowBytes);
        std::vector<uint8_t> blurredRow (rowBytes);
        for (int y = 0; y < height; ++y)
        {
            for (const int needed = std::min (height - 1, y + half); rowsBlurred <= needed; ++rowsBlurred)
                convolveLine (source + (size_t) rowsBlurred * rowBytes, ringRow (rowsBlurred), width, taps, acc.data());

            std::fill (acc.begin(), acc.end(), 0.0f);
            const int tFirst = std::max (0, half - y), tEnd = std::min (size, height - y + half);
            float used = 0.0f;
            for (int t = tFirst; t < tEnd; ++t)
            {
                const uint8_t* __restrict row = ringRow (y + t - half);
                float* __restrict sums = acc.data();
                const float tap = taps[(size_t) t];
                for (size_t i = 0; i < rowBytes; ++i)
                    sums[i] += tap * (float) row[i];
                used += tap;
            }
            const bool interior = tFirst == 0 && tEnd == size;
            if (interior)
                for (size_t i = 0; i < rowBytes; ++i)
                    blurredRow[i] = roundToByte (acc[i]);
            else
                for (size_t i = 0; i < rowBytes; ++i)
                    blurredRow[i] = roundToByte (acc[i] / used);
            sharpenRow (source + (size_t) y * rowBytes, blurredRow.data(), destination + (size_t) y * rowBytes, rowBytes, amount);
        }
        return;
    }

    // Boxes wider than twice the longer side all cover whole lines: no wider box changes anything.
    const auto plan = planBoxes (std::clamp (gaussianBoxSize (sigma), 1, 2 * longest + 1));

    // The row-blurred picture, every byte written below before it is read. Holding it whole is also
    // what lets source and destination be one image.
    std::unique_ptr<uint8_t[]> rowsBlurred (new uint8_t[rowBytes * (size_t) height]);

    std::vector<int32_t> lineA ((size_t) longest * 4), lineB ((size_t) longest * 4), sums (rowBytes);
    for (int y = 0; y < height; ++y)
    {
        const auto* in = source + (size_t) y * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            lineA[i] = in[i];
        boxPass (lineA.data(), lineB.data(), width, 4, plan.size[0], plan.lead[0], sums.data());
        boxPass (lineB.data(), lineA.data(), width, 4, plan.size[1], plan.lead[1], sums.data());
        boxPass (lineA.data(), lineB.data(), width, 4, plan.size[2], plan.lead[2], sums.data());
        auto* out = rowsBlurred.get() + (size_t) y * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i)
            out[i] = (uint8_t) lineB[i];
    }

    // Columns: the same passes on blocks of columns, whose bytes act as interleaved channels, so that
    // memory is read in order and the working planes stay small.
    const size_t blockBytes = 256;
    std::vector<int32_t> planeA (blockBytes * (size_t) height), planeB (planeA.size());
    for (size_t x0 = 0; x0 < rowBytes; x0 += blockBytes)
    {
        const size_t bytes = std::min (blockBytes, rowBytes - x0);
        for (int y = 0; y < height; ++y)
        {
            const auto* in = rowsBlurred.get() + (size_t) y * rowBytes + x0;
            auto* target = planeA.data() + (size_t) y * bytes;
            for (size_t i = 0; i < bytes; ++i)
                target[i] = in[i];
        }
        const int across = (int) bytes;
        boxPass (planeA.data(), planeB.data(), height, across, plan.size[0], plan.lead[0], sums.data());
        boxPass (planeB.data(), planeA.data(), height, across, plan.size[1], plan.lead[1], sums.data());
        boxPass (planeA.data(), planeB.data(), height, across, plan.size[2], plan.lead[2], sums.data());

        uint8_t blurredBytes[blockBytes];
        for (int y = 0; y < height; ++y)
        {
            const auto* blurred = planeB.data() + (size_t) y * bytes;
            for (size_t i = 0; i < bytes; ++i)
                blurredBytes[i] = (uint8_t) blurred[i];
            sharpenRow (source + (size_t) y * rowBytes + x0, blurredBytes, destination + (size_t) y * rowBytes + x0, bytes, amount);
        }
    }
}

void gaussianBlurImage (SxImageRgbaBytes& destination, SxImageRgbaBytes& source, double sigma, double amount)
{
    // A destination of another size would be written past its end: it takes the source's size.
    if (&source != &destination && (destination.getWidth() != source.getWidth() || destination.getHeight() != source.getHeight()))
        destination.reallocate (source.getWidth(), source.getHeight());
    gaussianBlurPixels (destination.getPixels(), source.getPixels(), source.getWidth(), source.getHeight(), sigma, amount);
}

void copyImageColumn (SxImageRgbaBytes& image, int32_t* out, int x)
{
    const int height = image.getHeight();
    for (int y = 0; y < height; ++y)
    {
        int32_t value = 0;
        if (x >= 0 && x < image.getWidth())
            std::memcpy (&value, image.getLinePointer (y) + (size_t) x * 4, 4);
        out[y] = value;
    }
}
