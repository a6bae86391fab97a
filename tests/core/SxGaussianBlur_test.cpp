/*
 * Tests the Gaussian filter: the kernel and box-size helpers, the byte-buffer filter
 * gaussianBlurPixels, and the SxImageRgbaBytes wrapper around it. An amount of -1 gives the plain
 * blur, zero leaves pixels unchanged, and a positive amount sharpens by pushing each value away
 * from its blur. Small sigmas are compared with a double-precision separable kernel blur. Sigmas
 * from 10 to 14 are compared with three box averages per direction. Both references count only
 * positions inside the picture.
 */
#include <gtest/gtest.h>

#include "core/SxGaussianBlur.h"

#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// The seeded generator gives every run the same four bytes per pixel, and each output is truncated
// to its low byte.
std::vector<uint8_t> randomPixels (int width, int height, unsigned seed)
{
    std::mt19937 generator (seed);
    std::vector<uint8_t> pixels ((size_t) (width * height * 4));
    for (auto& v : pixels)
        v = (uint8_t) generator();
    return pixels;
}

// The target is prefilled with 0x33, so a pixel the filter never writes shows up as a wrong byte
// rather than a lucky zero.
std::vector<uint8_t> blurred (const std::vector<uint8_t>& source, int width, int height, double sigma, double amount)
{
    std::vector<uint8_t> out (source.size(), 0x33);
    gaussianBlurPixels (out.data(), source.data(), width, height, sigma, amount);
    return out;
}

// Separable reference in double precision: normalised by the taps that fall inside.
std::vector<double> referenceKernelBlur (const std::vector<uint8_t>& source, int width, int height, const std::vector<double>& kernel)
{
    // half is the centre tap, so a 7-tap kernel reaches three pixels on each side.
    const int half = (int) kernel.size() / 2;
    auto pass = [&] (const std::vector<double>& in, bool horizontal) {
        std::vector<double> out (in.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // used sums only the weights that land inside, and dividing by it renormalises
                    // at the borders. At a corner with 7 taps, only taps 3 to 6 count.
                    double acc = 0.0, used = 0.0;
                    for (int t = 0; t < (int) kernel.size(); ++t)
                    {
                        const int px = horizontal ? x + t - half : x, py = horizontal ? y : y + t - half;
                        if (px < 0 || py < 0 || px >= width || py >= height)
                            continue;
                        acc += kernel[(size_t) t] * in[((size_t) py * (size_t) width + (size_t) px) * 4 + (size_t) c];
                        used += kernel[(size_t) t];
                    }
                    // Each pass rounds to bytes, as the filter stores bytes between its passes.
                    out[((size_t) y * (size_t) width + (size_t) x) * 4 + (size_t) c] = std::floor (acc / used + 0.5);
                }
        return out;
    };
    // The horizontal pass runs first, and the vertical pass then reads its rounded values.
    return pass (pass (std::vector<double> (source.begin(), source.end()), true), false);
}
} // namespace

TEST (SxGaussianBlur, KernelAndBoxSizes)
{
    const auto kernel = makeGaussianKernel (0.65);
    ASSERT_EQ (kernel.size(), 7u);
    double total = 0.0;
    for (size_t i = 0; i < kernel.size(); ++i)
    {
        // The kernel must be symmetric about its centre tap.
        EXPECT_DOUBLE_EQ (kernel[i], kernel[kernel.size() - 1 - i]);
        total += kernel[i];
    }
    EXPECT_NEAR (total, 1.0, 1.0e-12);
    EXPECT_GT (kernel[3], kernel[2]);
    EXPECT_GT (kernel[1], kernel[0]);
    // The sign of sigma is ignored.
    EXPECT_EQ (makeGaussianKernel (-0.65), kernel);
    EXPECT_EQ (makeGaussianKernel (0.0).size(), 5u); // s = 1: ceil(1.5) * 2 + 1

    // Sigma 14 gives an even box size, which the later tests check still blurs symmetrically.
    EXPECT_EQ (gaussianBoxSize (10.0), 19);
    EXPECT_EQ (gaussianBoxSize (12.0), 23);
    EXPECT_EQ (gaussianBoxSize (14.0), 26);
}

TEST (SxGaussianBlur, AmountZeroKeepsAndUniformStays)
{
    const auto pixels = randomPixels (37, 23, 1);
    // With amount 0, every sigma returns the source byte for byte.
    for (double sigma : { 0.65, 3.0, 10.0, 14.0 })
        EXPECT_EQ (blurred (pixels, 37, 23, sigma, 0.0), pixels) << sigma;

    // Borders average only inside pixels: no dark rim on a uniform picture, whatever the amount.
    const std::vector<uint8_t> uniform (40 * 30 * 4, 200);
    // At sigma 200 the window reaches far past every edge of the 40 by 30 picture, yet the result
    // stays 200 everywhere.
    for (double sigma : { 0.65, 5.0, 12.0, 14.0, 200.0 })
        for (double amount : { 0.65, 3.0, -1.0 })
            EXPECT_EQ (blurred (uniform, 40, 30, sigma, amount), uniform) << sigma << " " << amount;
}

TEST (SxGaussianBlur, MinusOneGivesTheKernelBlur)
{
    // The 3-pixel-wide case makes the row pass run almost entirely against the edges.
    for (auto [w, h, sigma] : { std::tuple { 41, 29, 0.65 }, std::tuple { 12, 9, 4.0 }, std::tuple { 3, 50, 2.0 } })
    {
        const auto pixels = randomPixels (w, h, 5);
        const auto reference = referenceKernelBlur (pixels, w, h, makeGaussianKernel (sigma));
        const auto blur = blurred (pixels, w, h, sigma, -1.0);
        // worst tracks the largest byte difference over all channels.
        int worst = 0;
        for (size_t i = 0; i < blur.size(); ++i)
            worst = std::max (worst, std::abs ((int) blur[i] - (int) reference[i]));
        // The filter sums in single precision: a value on a rounding edge may land one step off.
        EXPECT_LE (worst, 1) << w << "x" << h << " sigma " << sigma;
    }
}

TEST (SxGaussianBlur, LargeSigmaUsesThreeCentredBoxes)
{
    // A single bright column spreads symmetrically, and an even box size stays centred.
    for (double sigma : { 10.0, 14.0 })
    {
        // The bright column sits at x = 60, the middle of 121 pixels. The index w + 60 addresses
        // row 1 at that column, and offset 1 picks each pixel's second byte.
        const int w = 121, h = 3;
        std::vector<uint8_t> line ((size_t) (w * h * 4), 0);
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 4; ++c)
                line[((size_t) (y * w + 60)) * 4 + (size_t) c] = 255;
        const auto blur = blurred (line, w, h, sigma, -1.0);
        for (int d = 1; d < 40; ++d)
            EXPECT_NEAR (blur[(size_t) (w + 60 - d) * 4 + 1], blur[(size_t) (w + 60 + d) * 4 + 1], 1) << sigma << " " << d;
        // The centre must stay brighter than a point 20 pixels out, so the spread is not flat.
        EXPECT_GT (blur[(size_t) (w + 60) * 4 + 1], blur[(size_t) (w + 80) * 4 + 1]);
    }
}

TEST (SxGaussianBlur, SharpeningPushesAwayFromTheBlurInPlace)
{
    // Source and target are the same buffer, so this checks the filter in place against a blur
    // computed from a separate copy.
    auto pixels = randomPixels (30, 20, 9);
    const auto original = pixels;
    const auto blur = blurred (original, 30, 20, 0.65, -1.0);
    gaussianBlurPixels (pixels.data(), pixels.data(), 30, 20, 0.65, 0.65);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const double v = original[i];
        // For example, an original of 100 with a blur of 80 expects 100 + 20 × 0.65 = 113 after
        // the int cast truncates 113.0. The clamp holds results within 0 to 255.
        const int expected = (int) std::clamp (v + (v - blur[i]) * 0.65, 0.0, 255.0);
        ASSERT_EQ (pixels[i], expected) << i;
    }
}

TEST (SxGaussianBlur, BufferWrapperAndColumnCopy)
{
    SxImageRgbaBytes image (6, 4);
    // Each pixel gets the distinct value x·16+y with full alpha, so a column mix-up shows.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            image.setPixel ((juce::uint32) (x * 16 + y) | 0xff000000u, x, y);

    int32_t column[4];
    copyImageColumn (image, column, 2);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ ((juce::uint32) column[y], image.getPixel (2, y));
    // Columns outside the picture fill the buffer with zeros.
    for (int outside : { -1, 6 })
    {
        copyImageColumn (image, column, outside);
        EXPECT_EQ (std::vector<int32_t> (column, column + 4), std::vector<int32_t> (4, 0));
    }

    // The 1 by 1 target is resized to 6 by 4, and amount 0 copies all 96 bytes (6 × 4 × 4).
    SxImageRgbaBytes target (1, 1);
    gaussianBlurImage (target, image, 0.65, 0.0);
    ASSERT_EQ (target.getWidth(), 6);
    ASSERT_EQ (target.getHeight(), 4);
    EXPECT_EQ (std::vector<uint8_t> (target.getPixels(), target.getPixels() + 96), std::vector<uint8_t> (image.getPixels(), image.getPixels() + 96));
}

TEST (SxGaussianBlur, BoxPassesMatchAPlainReference)
{
    // Rows then columns, three rounded box averages each, only inside positions counted.
    auto reference = [] (const std::vector<uint8_t>& source, int w, int h, int d) {
        // An odd d uses three boxes of d. An even d uses d, d and d+1, with leads that shift the
        // two even boxes in opposite directions so the total stays centred. For d = 26 the sizes
        // are 26, 26 and 27, with leads 13, 12 and 13.
        const int sizes[3] = { d, d, d % 2 == 1 ? d : d + 1 };
        const int leads[3] = { d % 2 == 1 ? (d - 1) / 2 : d / 2, d % 2 == 1 ? (d - 1) / 2 : d / 2 - 1, d / 2 };
        std::vector<int> image (source.begin(), source.end());
        for (bool rows : { true, false })
            for (int pass = 0; pass < 3; ++pass)
            {
                std::vector<int> next (image.size());
                const int length = rows ? w : h;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (int c = 0; c < 4; ++c)
                        {
                            const int p = rows ? x : y;
                            int sum = 0, count = 0;
                            // Only positions inside the row or column count, so count shrinks near
                            // the edges.
                            for (int q = p - leads[pass]; q < p - leads[pass] + sizes[pass]; ++q)
                                if (q >= 0 && q < length)
                                {
                                    sum += image[((size_t) (rows ? y : q) * (size_t) w + (size_t) (rows ? q : x)) * 4 + (size_t) c];
                                    ++count;
                                }
                            // Adding count/2 rounds half up, so a sum of 7 over 2 gives 4.
                            next[((size_t) y * (size_t) w + (size_t) x) * 4 + (size_t) c] = (sum + count / 2) / count;
                        }
                image = next;
            }
        return std::vector<uint8_t> (image.begin(), image.end());
    };

    // The sigmas give box sizes 19 and 23, which are odd, and 26, which is even.
    for (auto [w, h, sigma] : { std::tuple { 70, 45, 10.0 }, std::tuple { 64, 9, 14.0 }, std::tuple { 5, 80, 12.0 } })
    {
        const auto pixels = randomPixels (w, h, 3);
        EXPECT_EQ (blurred (pixels, w, h, sigma, -1.0), reference (pixels, w, h, gaussianBoxSize (sigma))) << w << "x" << h << " sigma " << sigma;
    }
}
