#include "gpu/SxMaterial.h"

#include "core/SxFloatMap.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <memory>

void SxMaterial::prepare (SxFloatMap* map, bool isFinalQuality)
{
    finalQuality = isFinalQuality;
    heightMap = map;
    specularScale = (1.0f - gloss * 0.75f) * 2.0f + 1.0f;
    const float shape = (1.0f - (gloss * 0.65f + 0.2f) + 0.1f) * 10.0f;
    specularExponent = shape * shape;
    sizeScale = map != nullptr ? (float) std::max (map->width, map->height) / 1024.0f : 1.0f;
}

namespace
{
// Keeps a displaced coordinate inside the map: below 0 becomes 0, at or past the size
// becomes the last index; positions from bad data (NaN) land on 0.
float clampToSize (float value, int size)
{
    if (! (value > 0.0f))
        return 0.0f;
    return value >= (float) size ? (float) (size - 1) : value;
}

float reliefAt (const SxFloatMap& map, float x, float y)
{
    const int ix = std::clamp ((int) x, 0, map.width - 1);
    const int iy = std::clamp ((int) y, 0, map.height - 1);
    return map.values[(size_t) iy * (size_t) map.width + (size_t) ix];
}

// Raised parts move towards the centre of the map by their height times `factor`.
void displaceByHeight (const SxFloatMap& map, float factor, float& x, float& y)
{
    const float h = reliefAt (map, x, y);
    const float halfW = (float) map.width * 0.5f, halfH = (float) map.height * 0.5f;
    const float dx = x - (x - halfW) / halfW * h * 2.75f * factor;
    const float dy = y - (y - halfH) / halfH * h * 2.75f * factor;
    x = clampToSize (dx, map.width);
    y = clampToSize (dy, map.height);
}
} // namespace

float sampleMaterialTexture (const SxMaterial* material, float x, float y, float width, float height)
{
    const SxImageAlphaByte* texture = material->paperTexture;
    if (texture == nullptr || texture->width <= 0 || texture->height <= 0)
        return 0.0f;

    const SxFloatMap* map = material->heightMap;
    if (material->perspective != 0.0f && map != nullptr && map->width > 0 && map->height > 0)
        displaceByHeight (*map, material->perspective, x, y);

    const int tw = texture->width, th = texture->height;
    double u, v;
    if (material->tileTexture)
    {
        u = std::fmod (((double) material->textureOffsetX + x) / material->textureScale / material->sizeScale, (double) tw);
        v = std::fmod (((double) material->textureOffsetY + y) / material->textureScale / material->sizeScale, (double) th);
    }
    else
    {
        u = (double) ((float) tw / width * x);
        v = (double) ((float) th / height * y);
    }

    // The bilinear sampler reads one column to the right of u, so u stays below the last
    // column; a zero scale or size gives no finite position and samples the corner.
    u = std::isfinite (u) ? std::clamp (u, 0.0, (double) (tw - 1)) : 0.0;
    v = std::isfinite (v) ? std::clamp (v, 0.0, (double) th) : 0.0;

    juce::uint8 t = 0;
    sampleAlphaImage (*texture, (float) u, (float) v, t, 1);
    const float k = material->finalQuality ? 1.0f : 1.35f;
    return k * 0.03f * (float) t * material->textureStrength * 0.1f;
}

void applyHeightPerspective (SxImageRgbaBytes* picture, const SxFloatMap* relief, const SxMaterial* material)
{
    const float factor = material->perspective * material->sizeScale;
    // A zero factor samples every pixel at its own position, which returns it unchanged.
    if (factor == 0.0f || picture == nullptr || relief == nullptr || relief->width <= 0 || relief->height <= 0
        || picture->width <= 0 || picture->height <= 0)
        return;

    const std::unique_ptr<SxImageRgbaBytes> copy (new SxImageRgbaBytes (*picture));
    for (int y = 0; y < picture->height; ++y)
    {
        juce::uint8* row = picture->getLinePointer (y);
        for (int x = 0; x < picture->width; ++x)
        {
            float sx = (float) x, sy = (float) y;
            displaceByHeight (*relief, factor, sx, sy);
            sx = std::min (sx, (float) (picture->width - 1));
            sy = std::min (sy, (float) (picture->height - 1));
            sxStorePixel (row + x * 4, sampleImageBilinear (*copy, sx, sy));
        }
    }
}
