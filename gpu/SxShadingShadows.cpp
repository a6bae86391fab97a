// Drop shadows of a lit object: the offset rule shared with the GPU shadow passes, the area the
// shadows of a changed region can reach, and the CPU drawing of the shadows.
#include "gpu/SxShading.h"

#include "core/SxBoundingBox.h"
#include "core/SxFloatMap.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr float shadowPi = 3.141592f;

// Blur radius of a light's shadow at a render scale.
float shadowBlurRadius (const SxLight& light, float scale) noexcept
{
    return (light.shadowRadius * 0.85f + 3.0f) * scale;
}

// How far the blurred silhouette reaches beyond the stamped one.
float shadowBlurMargin (float blurRadius) noexcept
{
    return (float) sxTruncToInt (blurRadius * 1.125f + 4.0f);
}

// A pixel's shadow spread: the shifted positions of itself and of its neighbours above-left and
// above, so that neighbouring stamps join without gaps on a steep relief.
struct ShadowStep
{
    float offX, offY, kX, kY;

    // Truncated corners of the stamp covering the shifted points of heights h, hUL, hU at (u, v).
    void stampBounds (float u, float v, float h, float hUL, float hU, int& x0, int& y0, int& x1, int& y1) const noexcept
    {
        const float lo = std::min (h, std::min (hUL, hU)), hi = std::max (h, std::max (hUL, hU));
        // The point moves linearly with the height, so the extremes come from the extreme heights.
        const float xa = u - offX - lo * kX, xb = u - offX - hi * kX;
        const float ya = v - offY - lo * kY, yb = v - offY - hi * kY;
        x0 = sxTruncToInt (std::min (xa, xb));
        x1 = sxTruncToInt (std::max (xa, xb)) + 1;
        y0 = sxTruncToInt (std::min (ya, yb));
        y1 = sxTruncToInt (std::max (ya, yb)) + 1;
    }
};

ShadowStep makeShadowStep (const SxLight& light, float constantPart, float heightPart) noexcept
{
    const float a = light.azimuth * shadowPi * 2.0f;
    const float ca = std::cos (a), sa = std::sin (a);
    return { constantPart * ca, constantPart * sa, heightPart * ca, heightPart * sa };
}

bool isUsableBox (const SxBoundingBox& b) noexcept
{
    return ! b.isEmpty() && ! b.isAllZero();
}

int clampedLightIndex (const juce::OwnedArray<SxLight>& lights, float index) noexcept
{
    if (! (index > 0.0f))
        return 0;
    return std::min ((int) std::min (index, 1.0e9f), lights.size() - 1);
}
} // namespace

float SxShading::getShadowLength (const SxLight& light) noexcept
{
    const float lower = std::max (light.lightElevationLowerModifier, 0.35f);
    const float upper = light.lightElevationUpperModifier;
    const float flatness = 1.0f - (lower + (upper - lower) * light.elevation);
    // Past overhead (or NaN) the tangent would throw the shadow towards the light, and below the
    // horizon it turns negative: those ends are overhead (no length) and flat (the longest).
    if (! (flatness > 0.0f))
        return 0.0f;
    if (flatness >= 1.0f)
        return 10.0f;
    return std::min (10.0f, std::tan (flatness * shadowPi * 0.5f));
}

juce::Point<float> SxShading::getShadowOffset (int lightIndex, float distance) const noexcept
{
    if (lights.isEmpty())
        return {};
    const SxLight& light = *lights.getUnchecked (clampedLightIndex (lights, (float) lightIndex));
    const float a = light.azimuth * shadowPi * 2.0f;
    const float d = distance * getShadowLength (light);
    return { d * std::cos (a), d * std::sin (a) };
}

void SxShading::getShadowOffset (float lightIndex, float distance, juce::Point<float>& point) const noexcept
{
    if (lights.isEmpty())
    {
        point = {};
        return;
    }
    point = getShadowOffset (clampedLightIndex (lights, lightIndex), distance);
}

SxBoundingBox SxShading::getShadowBounds (SxBoundingBox area, const SxFloatMap* relief, float scale, float heightScale) const
{
    if (relief == nullptr || relief->getWidth() <= 0 || relief->getHeight() <= 0)
        return area;

    const int w = relief->getWidth(), h = relief->getHeight();
    const SxBoundingBox whole (0.0f, 0.0f, (float) (w - 1), (float) (h - 1));
    area.intersectWith (whole);
    SxBoundingBox result = area;

    if (isUsableBox (area))
    {
        const float heightFactor = heightScale * 10.0f * reliefDepth;
        const int ax0 = sxTruncToInt (area.x0), ay0 = sxTruncToInt (area.y0);

        for (auto* light : lights)
        {
            const float t = getShadowLength (*light);
            const ShadowStep step = makeShadowStep (*light, t * light->shadowHeight * scale, heightFactor * t);
            int bx0 = ax0, by0 = ay0, bx1 = sxTruncToInt (area.x1), by1 = sxTruncToInt (area.y1);

            for (int y = ay0; (float) y <= area.y1; ++y)
            {
                const float* row = relief->getLinePointer (y);
                const float* above = relief->getLinePointer (std::max (y - 1, 0));
                for (int x = ax0; (float) x <= area.x1; ++x)
                {
                    int x0, y0, x1, y1;
                    step.stampBounds ((float) x, (float) y, row[x], above[std::max (x - 1, 0)], above[x], x0, y0, x1, y1);
                    bx0 = std::min (bx0, x0);
                    by0 = std::min (by0, y0);
                    bx1 = std::max (bx1, x1);
                    by1 = std::max (by1, y1);
                }
            }

            SxBoundingBox lightBox ((float) bx0, (float) by0, (float) bx1, (float) by1);
            lightBox.expand (shadowBlurMargin (shadowBlurRadius (*light, scale)));
            result.addBox (lightBox);
        }
    }

    result.intersectWith (whole);
    if (! isUsableBox (result))
        return whole;
    return result;
}
