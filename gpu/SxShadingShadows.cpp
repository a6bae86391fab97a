// Drop shadows of a lit object: the offset rule shared with the GPU shadow passes, the area the
// shadows of a changed region can reach, and the CPU drawing of the shadows.
#include "gpu/SxShading.h"

#include "core/SxBoundingBox.h"
#include "core/SxFloatMap.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "gpu/SxMaskOperations.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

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

// a x b / 255, rounded.
inline int multiplyBytes (int a, int b) noexcept
{
    const int v = a * b + 128;
    return (v + (v >> 8)) >> 8;
}

inline juce::uint32 withAlpha (juce::uint32 colour, int alpha) noexcept
{
    return (colour & 0xffffff00u) | (juce::uint32) alpha;
}

// The object's pixel over a shadow pixel: the object keeps its colour where it covers, the
// shadow shows where it does not.
inline void layObjectOverShadow (juce::uint8* pixel, juce::uint32 shadow, const SxImageAlphaByte* explicitMask, int maskValue) noexcept
{
    juce::uint32 object = sxLoadPixel (pixel);
    if (explicitMask != nullptr)
        object = withAlpha (object, multiplyBytes ((int) (object & 255), maskValue));
    blendPixelOver (shadow, object);
    sxStorePixel (pixel, shadow);
}

// Pixel bounds of the mask's nonzero values (inclusive); false when it has none.
bool findCoverage (const SxImageAlphaByte& mask, int w, int h, int& x0, int& y0, int& x1, int& y1) noexcept
{
    x0 = w;
    y0 = h;
    x1 = y1 = -1;
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* row = mask.getLinePointer (y);
        int first = 0;
        while (first < w && row[first] == 0)
            ++first;
        if (first == w)
            continue;
        int last = w - 1;
        while (row[last] == 0)
            --last;
        x0 = std::min (x0, first);
        x1 = std::max (x1, last);
        y0 = std::min (y0, y);
        y1 = y;
    }
    return x1 >= 0;
}

// The silhouette of one light, built only over the part of the picture its stamps can reach
// (plus the blur's reach): a full supersampled map of a large picture would cost nine times its
// size. Positions are those of the full silhouette map, ss times the mask's size.
struct Silhouette
{
    SxImageAlphaByte map;
    int originX = 0, originY = 0; // of the crop, in mask pixels
};

// Stamps the silhouette of the mask's covered part (x0..x1, y0..y1 in mask pixels), thrown by
// `step`, into `out`, and returns the stamped box in full silhouette pixels (the sentinel when
// nothing was stamped). Each mask pixel stamps at ss x ss positions; each stamp is the rectangle
// over the shifted positions of the pixel and of its neighbours above-left and above.
SxBoundingBox stampSilhouette (const SxImageAlphaByte& mask, const SxFloatMap* relief, const ShadowStep& step, int ss,
                               int x0, int y0, int x1, int y1, float margin, Silhouette& out)
{
    const int mw = mask.getWidth(), mh = mask.getHeight();
    const int sw = mw * ss, sh = mh * ss;
    auto height = [relief] (int x, int y) noexcept { return relief != nullptr ? relief->getValue (x, y) : 0.0f; };

    // Where the stamps can land: the covered part shifted by the extremes of the relief.
    float lowest = 0.0f, highest = 0.0f;
    if (relief != nullptr && relief->getNumValues() > 0)
        std::tie (lowest, highest) = relief->getRange();
    lowest = std::min (lowest, 0.0f); // heights outside the relief read as 0
    highest = std::max (highest, 0.0f);
    const float reachX0 = std::min (-lowest * step.kX, -highest * step.kX) - step.offX;
    const float reachX1 = std::max (-lowest * step.kX, -highest * step.kX) - step.offX;
    const float reachY0 = std::min (-lowest * step.kY, -highest * step.kY) - step.offY;
    const float reachY1 = std::max (-lowest * step.kY, -highest * step.kY) - step.offY;
    auto toMask = [ss] (float v, int limit) { return juce::jlimit (0, limit - 1, sxTruncToInt (std::floor (v / (float) ss))); };
    const int pad = (int) margin + 2;
    const int cx0 = std::max (0, toMask ((float) (x0 * ss) + reachX0 - 2.0f, mw) - pad);
    const int cy0 = std::max (0, toMask ((float) (y0 * ss) + reachY0 - 2.0f, mh) - pad);
    const int cx1 = std::min (mw - 1, toMask ((float) (x1 * ss + ss) + reachX1 + 3.0f, mw) + pad);
    const int cy1 = std::min (mh - 1, toMask ((float) (y1 * ss + ss) + reachY1 + 3.0f, mh) + pad);
    out.originX = cx0;
    out.originY = cy0;
    out.map.reallocate ((cx1 - cx0 + 1) * ss, (cy1 - cy0 + 1) * ss);
    const int ox = cx0 * ss, oy = cy0 * ss, ow = out.map.getWidth(), oh = out.map.getHeight();

    int bx0 = sw, by0 = sh, bx1 = -1, by1 = -1;
    for (int v = y0 * ss; v < (y1 + 1) * ss; ++v)
    {
        const int py = v / ss, pyUp = std::max (py - 1, 0);
        const juce::uint8* maskRow = mask.getLinePointer (py);
        const juce::uint8* maskUp = mask.getLinePointer (pyUp);
        for (int u = x0 * ss; u < (x1 + 1) * ss; ++u)
        {
            const int px = u / ss;
            const juce::uint8 m = maskRow[px];
            if (m == 0)
                continue;
            const int pxLeft = std::max (px - 1, 0);
            const float h = height (px, py);
            const float hUL = maskUp[pxLeft] == 0 ? h : height (pxLeft, pyUp);
            const float hU = maskUp[px] == 0 ? h : height (px, pyUp);

            int sx0, sy0, sx1, sy1;
            step.stampBounds ((float) u, (float) v, h, hUL, hU, sx0, sy0, sx1, sy1);
            sx0 = std::max (sx0, 0);
            sy0 = std::max (sy0, 0);
            sx1 = std::min (sx1, sw - 1);
            sy1 = std::min (sy1, sh - 1);
            if (sx0 > sx1 || sy0 > sy1)
                continue;
            bx0 = std::min (bx0, sx0);
            by0 = std::min (by0, sy0);
            bx1 = std::max (bx1, sx1);
            by1 = std::max (by1, sy1);

            // The crop holds every stamp; the limits only guard against rounding at its edge.
            const int fx0 = std::max (sx0 - ox, 0), fx1 = std::min (sx1 - ox, ow - 1);
            for (int y = std::max (sy0 - oy, 0); y <= std::min (sy1 - oy, oh - 1); ++y)
            {
                juce::uint8* row = out.map.getLinePointer (y);
                for (int x = fx0; x <= fx1; ++x)
                    row[x] = std::max (row[x], m);
            }
        }
    }
    if (bx1 < 0)
        return {};
    return { (float) bx0, (float) by0, (float) bx1, (float) by1 };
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

void SxShading::renderShadows (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, const SxFloatMap* relief,
                               float scale, float heightScale, bool supersample) const
{
    if (picture == nullptr || lights.isEmpty() || picture->getWidth() <= 0 || picture->getHeight() <= 0)
        return;

    // Sharp shadows are built finer than the picture so their edges do not step.
    float sharpest = 1000.0f;
    for (auto* light : lights)
        sharpest = std::min (sharpest, shadowBlurRadius (*light, scale));
    int ss = scale > 2.0f ? 2 : 3;
    if (! supersample || sharpest > 7.0f)
        ss = 1;

    std::unique_ptr<SxImageAlphaByte> ownMask;
    const SxImageAlphaByte* explicitMask = mask;
    if (mask == nullptr)
    {
        ownMask = std::make_unique<SxImageAlphaByte> (*picture);
        mask = ownMask.get();
    }
    const int mw = mask->getWidth(), mh = mask->getHeight();
    const int w = std::min (picture->getWidth(), mw), h = std::min (picture->getHeight(), mh);
    if (w <= 0 || h <= 0)
        return;
    const SxBoundingBox whole (0.0f, 0.0f, (float) (w - 1), (float) (h - 1));

    int coverX0, coverY0, coverX1, coverY1;
    if (! findCoverage (*mask, w, h, coverX0, coverY0, coverX1, coverY1))
        return; // nothing to throw a shadow

    std::unique_ptr<SxImageRgbaBytes> shadows;
    if (lights.size() >= 2)
        shadows = std::make_unique<SxImageRgbaBytes> (picture->getWidth(), picture->getHeight());

    const float heightFactor = heightScale * 10.0f * scale * 0.35f;
    SxBoundingBox overall;

    for (auto* light : lights)
    {
        const int alpha = juce::jlimit (0, 255, sxTruncToInt (light->shadowStrength * 255.0f));
        const float blurRadius = shadowBlurRadius (*light, scale);
        const float t = getShadowLength (*light);
        const ShadowStep step = makeShadowStep (*light, t * light->shadowHeight * scale * (float) ss, heightFactor * t * (float) ss);

        const float margin = shadowBlurMargin (blurRadius);
        Silhouette silhouette;
        SxBoundingBox box = stampSilhouette (*mask, relief, step, ss, coverX0, coverY0, coverX1, coverY1, margin, silhouette);
        if (box.isSentinel())
            continue;

        box = { box.x0 / (float) ss, box.y0 / (float) ss, box.x1 / (float) ss, box.y1 / (float) ss };
        const int cropW = silhouette.map.getWidth() / ss, cropH = silhouette.map.getHeight() / ss;
        if (ss > 1)
            silhouette.map.resize (cropW, cropH, 3);
        box.expand (margin);
        box.intersectWith (whole);
        box.intersectWith ({ (float) silhouette.originX, (float) silhouette.originY,
                             (float) (silhouette.originX + cropW - 1), (float) (silhouette.originY + cropH - 1) });
        overall.addBox (box);

        // The crop reaches past every stamp by more than the blur does, so blurring it gives
        // what blurring the whole map would.
        SxImageAlphaByte blurred (cropW, cropH);
        blurAlphaMap (&silhouette.map, &blurred, blurRadius);

        const int x0 = sxTruncToInt (box.x0), x1 = sxTruncToInt (box.x1);
        for (int y = sxTruncToInt (box.y0); y <= sxTruncToInt (box.y1); ++y)
        {
            const juce::uint8* maskRow = mask->getLinePointer (y);
            const juce::uint8* shadeRow = blurred.getLinePointer (y - silhouette.originY) - silhouette.originX;
            juce::uint8* out = (shadows != nullptr ? shadows->getLinePointer (y) : picture->getLinePointer (y));
            for (int x = x0; x <= x1; ++x)
            {
                if (maskRow[x] == 255)
                    continue;
                const juce::uint32 shadow = withAlpha (light->shadowColor, multiplyBytes (shadeRow[x], alpha));
                if (shadows != nullptr)
                    blendPixelOver (out + (size_t) x * 4, shadow);
                else
                    layObjectOverShadow (out + (size_t) x * 4, shadow, explicitMask, maskRow[x]);
            }
        }
    }

    if (shadows != nullptr && ! overall.isEmpty())
    {
        overall.intersectWith (whole);
        for (int y = sxTruncToInt (overall.y0); y <= sxTruncToInt (overall.y1); ++y)
        {
            const juce::uint8* maskRow = mask->getLinePointer (y);
            const juce::uint8* shadowRow = shadows->getLinePointer (y);
            juce::uint8* out = picture->getLinePointer (y);
            for (int x = sxTruncToInt (overall.x0); x <= sxTruncToInt (overall.x1); ++x)
                if (maskRow[x] != 255)
                    layObjectOverShadow (out + (size_t) x * 4, sxLoadPixel (shadowRow + (size_t) x * 4), explicitMask, maskRow[x]);
        }
    }
}
