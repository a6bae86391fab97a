/*
 * Converts pixels between RGB and an integer HSL whose three channels all run 0..255, and builds
 * hue, saturation and lightness changes on it. SxHslAdjustment holds its settings in arrays;
 * buildTables turns them into per-range transfer tables, which must exist before adjustPixel reads
 * them for each pixel. adjustPixelSaturation keeps one such adjustment per thread and rebuilds its
 * tables only when the amount changes. colorizeImage tints buffers of A, R, G, B bytes and leaves
 * alpha as it was.
 */
#include "gpu/SxColorAdjustment.h"

#include "core/SxBoundingBox.h"
#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Upper hue ends of the reds, yellows, greens, cyans, blues and magentas, about one 42.5 sector
// apart; the last entry, 255, closes a second red range that adjustPixel folds back onto the reds.
constexpr int rangeEnds[7] = { 21, 64, 106, 149, 192, 234, 255 };


int roundHalfUp (double v) noexcept { return (int) (v + 0.5); }

// Wraps x once by 255, then rises from m1 to m2 over 0..42.5, holds m2 up to 127.5, falls back to
// m1 by 170 and stays there.
double hueValue (double m1, double m2, double x) noexcept
{
    if (x < 0.0)
        x += 255.0;
    else if (x > 255.0)
        x -= 255.0;
    if (x < 42.5)
        return m1 + (m2 - m1) * x / 42.5;
    if (x < 127.5)
        return m2;
    if (x < 170.0)
        return m1 + (m2 - m1) * (170.0 - x) / 42.5;
    return m1;
}
} // namespace

void rgbToHsl (int red, int green, int blue, int& hue, int& saturation, int& lightness) noexcept
{
    const int maxValue = std::max ({ red, green, blue }), minValue = std::min ({ red, green, blue });
    const double l = (maxValue + minValue) / 2.0;
    double h = 0.0, s = 0.0;

    if (maxValue != minValue)
    {
        const double delta = maxValue - minValue;
        // The spread is divided by the sum in the darker half and by 511 minus the sum in the
        // lighter half; pure red (255, 0, 0) gives saturation 255, hue 0 and lightness 127.5,
        // rounded to 128.
        s = l < 128.0 ? delta * 255.0 / (maxValue + minValue) : delta * 255.0 / (511 - maxValue - minValue);
        if (red == maxValue)
            h = (green - blue) / delta;
        else if (green == maxValue)
            h = 2.0 + (blue - red) / delta;
        else
            h = 4.0 + (red - green) / delta;
        h *= 42.5;
        if (h < 0.0)
            h += 255.0;
        else if (h > 255.0)
            h -= 255.0;
    }

    hue = roundHalfUp (h);
    saturation = roundHalfUp (s);
    lightness = roundHalfUp (l);
}

void hslToRgb (int hue, int saturation, int lightness, int& red, int& green, int& blue) noexcept
{
    if (saturation == 0)
    {
        red = green = blue = lightness;
        return;
    }

    const double l = lightness, s = saturation;
    const double m2 = lightness < 128 ? l * (255.0 + s) / 65025.0 : (l + s - l * s / 255.0) / 255.0;
    const double m1 = l / 127.5 - m2;
    red = roundHalfUp (hueValue (m1, m2, hue + 85.0) * 255.0);
    green = roundHalfUp (hueValue (m1, m2, hue) * 255.0);
    blue = roundHalfUp (hueValue (m1, m2, hue - 85.0) * 255.0);
}

void SxHslAdjustment::buildTables() noexcept
{
    // Settings come from stored files: the truncations stay defined for any value.
    for (int k = 0; k < rangeCount; ++k)
    {
        // Each range adds its own setting [k + 1] to the all-hues one [0]: degrees become 0..255
        // hue units, lightness per cent reaches at most 127, and saturation per cent becomes
        // -255..255.
        const int hueShift = sxTruncToInt ((hue[0] + hue[k + 1]) * 255.0 / 360.0);
        const int lightnessShift = sxTruncToInt ((lightness[0] + lightness[k + 1]) * 127.0 / 100.0);
        const int saturationShift = std::clamp (sxTruncToInt ((saturation[k + 1] + saturation[0]) * 255.0 / 100.0), -255, 255);

        for (int a = 0; a < 256; ++a)
        {
            int h = a + hueShift;
            if (h < 0)
                h += 255;
            else if (h >= 256)
                h -= 255;
            hueTransfer[k][a] = h;

            if (lightnessShift < -255)
                lightnessTransfer[k][a] = 0;
            else if (lightnessShift < 0)
                lightnessTransfer[k][a] = a * (lightnessShift + 255) / 255;
            else
                lightnessTransfer[k][a] = a + (255 - a) * std::min (lightnessShift, 255) / 255;

            // Saturation +100 gives a shift of 255 and scaled 510a, so values below 128 double and
            // 128 or more give 255; -100 gives shift -255 and every value 0.
            const int scaled = a * (saturationShift + 255);
            saturationTransfer[k][a] = scaled >= 65280 ? 255 : scaled / 255;
        }
    }
}

void SxHslAdjustment::adjustPixel (uint8_t* pixel) const noexcept
{
    int h = 0, s = 0, l = 0;
    rgbToHsl (pixel[1], pixel[2], pixel[3], h, s, l);

    // The overlap widens each range end by up to 21 hue units. With overlap 0, hue 30 stops at the
    // yellows (k 1) and hue 250 runs to the last entry and is folded to the reds.
    const double w = std::isfinite (overlap) ? overlap / 100.0 * 21.0 : 0.0;
    int k = 0;
    while (k < 7 && ! (h < rangeEnds[k] + w))
        ++k;
    if (k >= 6)
        k = 0; // past the magentas the reds begin again; no range at all falls back to the reds

    int newH = hueTransfer[k][h], newS = saturationTransfer[k][s], newL = lightnessTransfer[k][l];

    // Within w below a range end the result blends towards the next range; with overlap 100 (w
    // 21), hue 50 lies in the yellows and blends with e = (50 - 64 + 21) / 42, about 0.17.
    if (k < 6 && w > 1.0 && h > rangeEnds[k] - w)
    {
        const int next = (k + 1) % 6;
        const double e = (h - rangeEnds[k] + w) / (2.0 * w);
        newL = (int) (lightnessTransfer[k][l] * (1.0 - e) + lightnessTransfer[next][l] * e);
        newS = (int) (saturationTransfer[k][s] * (1.0 - e) + saturationTransfer[next][s] * e);
        const int first = hueTransfer[k][h], second = hueTransfer[next][h];
        // Hues more than half the circle apart blend across the wrap: the second is lifted by 255
        // and the mix taken modulo 255.
        if (std::abs (first - second) > 127)
            newH = (int) ((second + 255) * e + first * (1.0 - e)) % 255;
        else
            newH = (int) (first * (1.0 - e) + second * e);
    }

    int r = 0, g = 0, b = 0;
    hslToRgb (std::clamp (newH, 0, 255), std::clamp (newS, 0, 255), std::clamp (newL, 0, 255), r, g, b);
    pixel[1] = (uint8_t) std::clamp (r, 0, 255);
    pixel[2] = (uint8_t) std::clamp (g, 0, 255);
    pixel[3] = (uint8_t) std::clamp (b, 0, 255);
}

uint32_t toPixelValue (juce::Colour colour) noexcept
{
    return (uint32_t) colour.getAlpha() | ((uint32_t) colour.getRed() << 8) | ((uint32_t) colour.getGreen() << 16)
         | ((uint32_t) colour.getBlue() << 24);
}

void colorizeImage (uint8_t* pixels, int pixelCount, float amount, uint32_t colour)
{
    if (pixels == nullptr)
        return;

    for (int i = 0; i < pixelCount; ++i)
    {
        auto* p = pixels + (size_t) i * 4;
        auto pixel = sxLoadPixel (p);
        const float d = (float) (p[1] + p[2] + p[3]) / 765.0f;

        // Dark pixels take the colour darkened towards black, light ones lightened towards white.
        juce::uint32 base = d <= 0.5f ? 0x000000ffu : 0xffffffffu;
        // The tint weight is 2d up to grey 0.5 and 2 - 2d above it, so a pixel at d 0.5 takes the
        // colour itself.
        mixPixels (base, d <= 0.5f ? 2.0f * d : 1.0f - (d - 0.5f) * 2.0f, colour);

        // The pixel's alpha is given to the tint and written back after the mix, so amount never
        // changes alpha.
        const juce::uint32 alpha = pixel & 0xffu;
        mixPixels (pixel, amount, (base & ~0xffu) | alpha);
        pixel = (pixel & ~0xffu) | alpha;
        sxStorePixel (p, pixel);
    }
}

void colorizeImage (SxImageRgbaBytes* picture, float amount, uint32_t colour)
{
    if (picture != nullptr)
        colorizeImage (picture->getPixels(), picture->getWidth() * picture->getHeight(), amount, colour);
}

void colorizeImage (SxImageRgbaBytes* picture, float amount, juce::Colour colour)
{
    colorizeImage (picture, amount, toPixelValue (colour));
}

void adjustPixelSaturation (uint8_t* pixel, float amount)
{
    struct Cache
    {
        SxHslAdjustment adjustment;
        float amount = 0.0f;
        bool built = false;
    };
    // Per thread: a preview and a full-resolution render may adjust with different amounts at once.
    thread_local Cache cache;

    // The first call builds because built starts false; the exact comparison rebuilds on any
    // change of amount.
    if (! cache.built || cache.amount != amount)
    {
        // A fresh adjustment zeroes every other setting, so only the all-hues saturation acts:
        // amount -1 becomes -100 per cent.
        cache.adjustment = SxHslAdjustment();
        cache.adjustment.saturation[0] = (double) amount * 100.0;
        cache.adjustment.buildTables();
        cache.amount = amount;
        cache.built = true;
    }
    cache.adjustment.adjustPixel (pixel);
}
