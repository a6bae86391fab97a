#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

class SxImageRgbaBytes;

// Integer hue, saturation and lightness, each 0..255; the hue circle has six sectors of 42.5.
void rgbToHsl (int red, int green, int blue, int& hue, int& saturation, int& lightness) noexcept;
void hslToRgb (int hue, int saturation, int lightness, int& red, int& green, int& blue) noexcept;

// Hue, lightness and saturation changes for all hues and per hue range (reds, yellows, greens,
// cyans, blues, magentas), applied through transfer tables built once per setting.
struct SxHslAdjustment
{
    static constexpr int rangeCount = 6;

    double hue[7] = {};        // degrees: [0] all hues, then one per range
    double lightness[7] = {};  // per cent, -100..100
    double saturation[7] = {}; // per cent
    double overlap = 0.0;      // per cent: the blending width between neighbouring ranges

    int hueTransfer[rangeCount][256] = {};
    int lightnessTransfer[rangeCount][256] = {};
    int saturationTransfer[rangeCount][256] = {};

    void buildTables() noexcept;

    // Adjusts the red, green and blue of one pixel (bytes A, R, G, B); alpha is kept.
    void adjustPixel (uint8_t* pixel) const noexcept;
};

// Tints the picture with the colour, keeping its dark parts dark and light parts light: grey 0.5
// becomes the colour, which is mixed into each pixel by `amount`; alpha is unchanged. The colour is
// a pixel value: alpha in bits 0-7, red 8-15, green 16-23, blue 24-31.
void colorizeImage (SxImageRgbaBytes* picture, float amount, uint32_t colour);
void colorizeImage (SxImageRgbaBytes* picture, float amount, juce::Colour colour);
void colorizeImage (uint8_t* pixels, int pixelCount, float amount, uint32_t colour);

// Changes the saturation of one pixel (bytes A, R, G, B) in place: 0 leaves it, positive amounts
// saturate, -1 removes the colour. The tables are cached per thread and rebuilt when the amount changes.
void adjustPixelSaturation (uint8_t* pixel, float amount);

// A colour as the pixel value the buffers use (alpha in the low byte).
uint32_t toPixelValue (juce::Colour colour) noexcept;
