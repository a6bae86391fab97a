#pragma once

#include "core/SxFloatMap.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxShading.h"

#include <memory>

namespace shadowpaper
{
// One light from azimuth `azimuth`, low enough to throw long shadows.
inline std::unique_ptr<SxShading> makeShading (float azimuth, int lightCount = 1)
{
    auto shading = std::make_unique<SxShading>();
    shading->removeAllLights();
    for (int i = 0; i < lightCount; ++i)
    {
        auto* light = new SxLight();
        light->azimuth = azimuth;
        light->elevation = 0.2f;
        light->shadowColor = sxMakePixel (255, 20 + 100 * i, 10, 60); // a distinct colour per light
        light->shadowStrength = 0.5f + 0.2f * (float) i;
        shading->lights.add (light);
    }
    return shading;
}

// Flat ground with one raised block of `height` over columns x0..x1 - 1 (all rows).
inline SxFloatMap makeBlock (int width, int height, int x0, int x1, float blockHeight)
{
    SxFloatMap map (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = x0; x < x1; ++x)
            map.setValue (x, y, blockHeight);
    return map;
}

// Strips 12 pixels wide crossing over and under, with a one-pixel gap at the bottom of the range between
// strips: every 64 x 64 window holds both the lowest and the highest depth.
inline void makeWeave (int width, int height, float range, SxFloatMap& top, SxFloatMap& bottom)
{
    top.reallocate (width, height);
    bottom.reallocate (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int i = x / 12, j = y / 12, u = x % 12, v = y % 12;
            const bool vertical = ((i + j) & 1) != 0;
            const float bulge = vertical ? (float) (u * (11 - u)) / 30.25f : (float) (v * (11 - v)) / 30.25f;
            const bool gap = (vertical ? u : v) == 11;
            top.setValue (x, y, gap ? 0.0f : range * (0.55f + 0.45f * bulge));
            bottom.setValue (x, y, gap ? 0.0f : range * 0.4f * (vertical ? (float) (v * (11 - v)) / 30.25f : (float) (u * (11 - u)) / 30.25f));
        }
}

// A pixel under the full shadow of `light`: its shadow colour at alpha int (shadowStrength x 255) laid over.
inline juce::uint32 fullyShadowed (juce::uint32 pixel, const SxLight& light)
{
    const juce::uint32 colour = (light.shadowColor & 0xffffff00u) | (juce::uint32) (int) (light.shadowStrength * 255.0f);
    blendPixelOverWithOpacity (pixel, 1.0f, colour);
    return pixel;
}

inline SxImageRgbaBytes makePicture (int width, int height)
{
    SxImageRgbaBytes picture (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel (sxMakePixel (255, (x * 7) & 255, (y * 5) & 255, 128), x, y);
    return picture;
}
} // namespace shadowpaper
