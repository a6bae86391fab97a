#include "gpu/SxShading.h"

#include "core/SxBoundingBox.h"
#include "core/SxFloatMap.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPropertySet.h"
#include "gpu/Illuminate3DThread.h"
#include "gpu/SxMaterial.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace
{
// Saved data is trusted only this far: a damaged "lightCount" must not build millions of lights.
constexpr int maxLoadedLights = 64;

std::atomic<int> cachedProcessorCount { -1 };
std::atomic<int> processorCountOverride { 0 };

inline float channelFraction (juce::uint32 colour, int shift)
{
    return (float) ((colour >> shift) & 0xffu) / 255.0f;
}

inline juce::uint32 toByte (float value)
{
    // max with 0 first, so a NaN becomes 0
    return (juce::uint32) std::min (255, (int) (std::max (0.0f, value) * 255.0f));
}

inline juce::uint32 packColour (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

// Mixes a sampled colour into the red, green and blue of `base` by `mix`; alpha stays.
juce::uint32 mixColourChannels (juce::uint32 base, juce::uint32 sample, float mix)
{
    juce::uint32 result = base & 0xffu;
    for (int shift = 8; shift < 32; shift += 8)
    {
        const float b = (float) ((base >> shift) & 0xffu), s = (float) ((sample >> shift) & 0xffu);
        const int value = std::clamp ((int) (b * (1.0f - mix) + s * mix), 0, 255);
        result |= (juce::uint32) value << shift;
    }
    return result;
}

inline void blendOver (juce::uint32& pixel, juce::uint32 colour)
{
    blendPixelOverWithOpacity (reinterpret_cast<juce::uint8*> (&pixel), 1.0f, colour);
}

float clampCoordinate (float value, int size)
{
    if (! (value > 0.0f))
        return 0.0f;
    return std::min (value, (float) (size - 1));
}

// Picture position of a pool light's centre; the light's angles without the elevation modifiers.
void poolCentre (const SxLight& light, double width, double height, double& cx, double& cy)
{
    const double e = (double) light.elevation * juce::MathConstants<double>::halfPi;
    const double a = (double) light.azimuth * juce::MathConstants<double>::twoPi;
    const double reach = 1.4142133;
    cx = width / 2.0 + width / 2.0 * std::clamp (reach * std::cos (a) * std::cos (e), -reach, reach);
    cy = height / 2.0 + height / 2.0 * std::clamp (reach * std::sin (a) * std::cos (e), -reach, reach);
}
} // namespace

SxShading::SxShading()
{
    auto* light = new SxLight (0xffffff7fu, -0.375f, 0.5f);
    light->selected = true;
    lights.add (light);
}

SxShading::SxShading (const SxShading& other)
    : ambientLight (other.ambientLight),
      caustic (other.caustic),
      highlightWidth (other.highlightWidth),
      edgeIlliminate (other.edgeIlliminate),
      reliefDepth (other.reliefDepth),
      sizeScale (other.sizeScale),
      imageWidth (other.imageWidth),
      imageHeight (other.imageHeight),
      illuminateAsTranslucent (other.illuminateAsTranslucent),
      solidColor (other.solidColor),
      useSolidColor (other.useSolidColor),
      shadowsEnabled (other.shadowsEnabled),
      normalZ (other.normalZ)
{
    for (const auto* light : other.lights)
        lights.add (new SxLight (*light));
}

void SxShading::removeAllLights()
{
    lights.clear (true);
}

//==============================================================================
void SxShading::prepareLights (const SxImageRgbaBytes* picture, const SxMaterial*, bool normaliseExposure)
{
    prepareLights (picture != nullptr ? picture->width : 0, picture != nullptr ? picture->height : 0, normaliseExposure);
}

void SxShading::prepareLights (int pictureWidth, int pictureHeight, bool normaliseExposure)
{
    for (auto* light : lights)
    {
        const float lower = light->lightElevationLowerModifier, upper = light->lightElevationUpperModifier;
        const float a = light->azimuth * 3.141592f * 2.0f;
        // The lower modifier is added after scaling here, unlike SxLight::computeDirection.
        const float e = (upper - lower) * (light->elevation * 3.141592f * 0.5f) + lower;
        light->direction = { std::cos (a) * std::cos (e), std::sin (a) * std::cos (e), std::sin (e) };

        auto& c = light->preparedColor;
        c = { channelFraction (light->lightColor, 0) * light->lightStrength, channelFraction (light->lightColor, 8),
              channelFraction (light->lightColor, 16), channelFraction (light->lightColor, 24) };
        if (light->lightType != 0)
        {
            c[0] *= 0.7f;
        }
        else
        {
            const float boost = light->lightStrength / 0.75f;
            for (auto& v : c)
                v *= boost;
        }
    }

    const float ambientAlpha = channelFraction (ambientLight, 0);
    preparedAmbient = { ambientAlpha, channelFraction (ambientLight, 8) * ambientAlpha,
                        channelFraction (ambientLight, 16) * ambientAlpha, channelFraction (ambientLight, 24) * ambientAlpha };
    exposure = 1.0f;

    if (normaliseExposure)
    {
        // Shade flat grey facing the viewer; the factor brings its brightness back to 64.
        const float grey = 64.0f / 255.0f;
        int sum = 0;
        for (int channel = 1; channel <= 3; ++channel)
        {
            float v = preparedAmbient[(size_t) channel] * grey;
            for (const auto* light : lights)
            {
                const float d = light->direction[2];
                if (light->lightType == 0 && d > 0.0f)
                    v += light->preparedColor[(size_t) channel] * grey * d;
            }
            sum += (int) toByte (v);
        }
        // A scene too dark to shade the grey at all keeps the factor 1 instead of dividing by 0.
        if (const int mean = sum / 3; mean > 0)
            exposure = 64.0f / (float) mean;
    }

    sizeScale = (float) std::max (pictureWidth, pictureHeight) * (1.0f / 1024.0f);
    normalZ = 0.2f / sizeScale / reliefDepth;
    imageWidth = (float) pictureWidth;
    imageHeight = (float) pictureHeight;

    poolCentres.clear();
    for (const auto* light : lights)
    {
        std::array<double, 2> centre { 0.0, 0.0 };
        if (light->lightType != 0)
            poolCentre (*light, imageWidth, imageHeight, centre[0], centre[1]);
        poolCentres.push_back (centre);
    }
}

//==============================================================================
void SxShading::shadePixel (const SxImageRgbaBytes* source, juce::uint32* colour, const float normal[3],
                            const SxMaterial* material, float amount, float height, float x, float y) const
{
    const float nx = normal[0], ny = normal[1], nz = normal[2];
    const juce::uint32 original = *colour;
    juce::uint32 base = original;
    if (useSolidColor)
        blendOver (base, solidColor);

    if (source != nullptr && material->refraction > 0.0f && source->width > 0 && source->height > 0)
    {
        const float sx = clampCoordinate (x - nx * height * material->refraction, source->width);
        const float sy = clampCoordinate (y - ny * height * material->refraction, source->height);
        juce::uint32 sample = sampleImageBilinear (source, sx, sy);
        if (useSolidColor)
            blendPixelOver (sample, solidColor);
        blendOver (base, sample);
    }

    if (material->environmentMix != 0.0f && material->environmentImage != nullptr && source != nullptr
        && source->width > 0 && source->height > 0 && material->environmentImage->width > 0
        && material->environmentImage->height > 0)
    {
        const auto* image = material->environmentImage;
        const float ew = (float) image->width, eh = (float) image->height;
        const float fx = ew / (float) source->width * x, fy = eh / (float) source->height * y;
        const float u = clampCoordinate (fx + nx * (nx >= 0.0f ? ew - fx : fx), image->width);
        const float v = clampCoordinate (fy + ny * (ny >= 0.0f ? eh - fy : fy), image->height);
        base = mixColourChannels (base, sampleImageBilinear (image, u, v), material->environmentMix);
    }

    if (material->overlayMix != 0.0f && material->overlayImage != nullptr && material->overlayImage->width > 0
        && material->overlayImage->height > 0)
    {
        const auto* image = material->overlayImage;
        const float ow = (float) image->width, oh = (float) image->height;
        const float u = clampCoordinate (x + nx * 0.25f * (nx >= 0.0f ? ow - x : x), image->width);
        const float v = clampCoordinate (y + ny * 0.25f * (ny >= 0.0f ? oh - y : y), image->height);
        base = mixColourChannels (base, sampleImageBilinear (image, u, v), material->overlayMix);
    }

    const float an = channelFraction (base, 0), rn = channelFraction (base, 8), gn = channelFraction (base, 16),
                bn = channelFraction (base, 24);
    float accA = preparedAmbient[0] * an, accR = preparedAmbient[1] * rn, accG = preparedAmbient[2] * gn,
          accB = preparedAmbient[3] * bn;
    float sR = 0.0f, sG = 0.0f, sB = 0.0f, sA = 0.0f;

    for (int index = 0; index < lights.size(); ++index)
    {
        const SxLight& light = *lights.getUnchecked (index);
        const float li = light.preparedColor[0], lr = light.preparedColor[1], lg = light.preparedColor[2],
                    lb = light.preparedColor[3];

        if (light.lightType == 0)
        {
            const float lx = light.direction[0], ly = light.direction[1], lz = light.direction[2];
            const float d = nx * lx + ny * ly + nz * lz;
            if (d > 0.0f)
            {
                accR += lr * rn * d;
                accG += lg * gn * d;
                accB += lb * bn * d;
                accA += li * an * d;
                const float spec = std::pow (d, material->specularExponent) * material->specularScale * 2.0f * material->specular;
                accR += lr * spec;
                accG += lg * spec;
                accB += lb * spec;
                accA += li * spec;
            }

            if (caustic > 0.0f)
            {
                // The normal mirrored in y gives the caustic its own highlight position.
                const float k = lx * nx - ly * ny + lz * nz;
                if (k > 0.0f)
                {
                    const float h = std::max (0.0f, 0.16f * std::sqrt (k) + 0.84f * k - 0.024f) * caustic;
                    const float w = li * 0.6667f;
                    accR += w * rn * h;
                    accG += w * gn * h;
                    accB += w * bn * h;
                    accA += w * an * h;
                    const float glint = w * std::pow (h, 5.503717f) * 2.346f * 0.44000006f;
                    accR += glint;
                    accG += glint;
                    accB += glint;
                    accA += glint;
                }
            }
        }
        else if (light.lightType == 1)
        {
            double cx, cy;
            if (index < (int) poolCentres.size())
            {
                cx = poolCentres[(size_t) index][0];
                cy = poolCentres[(size_t) index][1];
            }
            else
            {
                poolCentre (light, imageWidth, imageHeight, cx, cy);
            }
            const double radius = (double) std::max (imageWidth, imageHeight) * (double) light.featherDistance;
            const double t = std::hypot ((double) x - cx, (double) y - cy);
            float f = 1.0f;
            if (t > radius)
            {
                f = 0.0f;
            }
            else if (t > radius / 2.0)
            {
                const double u = (t - radius / 2.0) / (radius / 2.0);
                f = (float) (1.0 - (3.0 - 2.0 * u) * u * u);
            }
            sR += lr * f;
            sG += lg * f;
            sB += lb * f;
            sA += li * f;
        }
    }

    const float eR = accR * exposure, eG = accG * exposure, eB = accB * exposure, eA = accA * exposure;
    float alpha = eA, outR = eR, outG = eG, outB = eB;
    if (sA > 0.0f)
    {
        // The pools are laid over the shaded colour.
        alpha = eA + (1.0f - eA) * sA;
        outR = ((alpha - sA) * eR + sA * sR) / alpha;
        outG = ((alpha - sA) * eG + sA * sG) / alpha;
        outB = ((alpha - sA) * eB + sA * sB) / alpha;
    }

    const juce::uint32 lit = packColour (toByte (an + alpha), toByte (outR), toByte (outG), toByte (outB));
    // A full amount mixes to exactly the lit colour (q * 1 + p * 0), the common case.
    if (amount == 1.0f)
    {
        *colour = lit;
        return;
    }
    juce::uint32 result = original;
    mixPixels (result, amount, lit);
    *colour = result;
}

//==============================================================================
void SxShading::illuminateRows (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, const SxImageAlphaByte* mask,
                                const SxFloatMap* relief, const SxMaterial* material, float strength,
                                float x0, float y0, float x1, float y1) const
{
    if (target == nullptr || relief == nullptr || material == nullptr)
        return;
    const int width = target->width, height = target->height;
    // The relief and the mask are addressed with the target's size; anything else would read
    // outside them.
    if (width <= 0 || height <= 0 || relief->width != width || relief->height != height
        || (mask != nullptr && (mask->width != width || mask->height != height)))
        return;

    const int left = std::max ((int) x0, 0), right = std::min ((int) x1, width - 1);
    const int top = std::max ((int) y0, 0), bottom = std::min ((int) y1, height - 1);
    if (left > right || top > bottom)
        return;

    // Three rolling rows of relief samples (above, current, below) over the box's columns and
    // one more on each side, so the texture is looked up once per sample.
    const int firstColumn = std::max (left - 1, 0), lastColumn = std::min (right + 1, width - 1);
    const int span = lastColumn - firstColumn + 1;
    const bool textured = material->paperTexture != nullptr && material->textureStrength != 0.0f;
    std::vector<float> storage ((size_t) span * 3);
    float* above = storage.data();
    float* current = above + span;
    float* below = current + span;

    const auto fillRow = [&] (int row, float* samples)
    {
        const float* values = relief->values + (size_t) row * (size_t) width + (size_t) firstColumn;
        for (int i = 0; i < span; ++i)
            samples[i] = values[i];
        if (textured)
            for (int i = 0; i < span; ++i)
                samples[i] -= sampleMaterialTexture (material, (float) (firstColumn + i), (float) row,
                                                     (float) width, (float) height);
    };

    fillRow (std::max (top - 1, 0), above);
    fillRow (top, current);
    fillRow (std::min (top + 1, height - 1), below);

    const float flatZ = normalZ * 0.5f;
    for (int y = top; y <= bottom; ++y)
    {
        if (y > top)
        {
            std::swap (above, current);
            std::swap (current, below);
            fillRow (std::min (y + 1, height - 1), below);
        }

        auto* row = reinterpret_cast<juce::uint32*> (target->getLinePointer (y));
        const juce::uint8* coverageRow = mask != nullptr ? mask->data + (size_t) y * (size_t) width : nullptr;

        for (int x = left; x <= right; ++x)
        {
            float coverage = 1.0f;
            if (coverageRow != nullptr)
            {
                if (coverageRow[x] == 0)
                    continue;
                coverage = (float) coverageRow[x] / 255.0f;
            }

            const int i = x - firstColumn;
            const int leftSample = std::max (x - 1, 0) - firstColumn, rightSample = std::min (x + 1, width - 1) - firstColumn;
            const float gx = current[leftSample] - current[rightSample];
            const float gy = above[i] - below[i];
            const float length = std::sqrt (gx * gx + gy * gy + flatZ * flatZ);
            const float normal[3] = { gx / length, gy / length, flatZ / length };

            juce::uint32 colour = row[x];
            if (useSolidColor)
                colour = (solidColor & ~0xffu) | (juce::uint32) (int) ((float) (solidColor & 0xffu) * coverage);
            const juce::uint32 alphaBefore = colour & 0xffu;

            shadePixel (source, &colour, normal, material, strength * coverage, current[i], (float) x, (float) y);

            if (! illuminateAsTranslucent)
                colour = (colour & ~0xffu) | alphaBefore;
            row[x] = colour;
        }
    }
}

//==============================================================================
std::vector<SxShading::RowBand> SxShading::splitIntoBands (int height, int processorCount)
{
    if (processorCount <= 1)
        return { { 0, height - 1 } };
    if (processorCount == 2)
        return { { 0, height / 2 - 1 }, { height / 2, height - 1 } };

    // Three workers and the caller; the caller's band takes the remainder.
    const int q = height / 4;
    return { { 0, q - 1 },
             { std::max (q, 0), 2 * q - 2 },
             { std::max (2 * q - 1, 0), 3 * q - 3 },
             { std::max (3 * q - 2, 0), height - 1 } };
}

void SxShading::setProcessorCount (int count)
{
    processorCountOverride = std::max (count, 0);
}

int SxShading::getProcessorCount()
{
    if (const int forced = processorCountOverride.load(); forced > 0)
        return forced;
    int count = cachedProcessorCount.load();
    if (count < 0)
    {
        count = std::max (1, juce::SystemStats::getNumCpus());
        cachedProcessorCount = count;
    }
    return count;
}

void SxShading::illuminate (SxImageRgbaBytes* source, SxImageRgbaBytes* target, const SxImageAlphaByte* mask,
                            const SxFloatMap* relief, const SxMaterial* material, float strength, SxBoundingBox* area)
{
    if (target == nullptr || relief == nullptr || material == nullptr || target->width <= 0 || target->height <= 0)
        return;
    const int processors = getProcessorCount();

    // Refraction reads neighbouring pixels of the source; when that is the target itself it
    // must read them unlit, or the result would depend on which band got there first.
    std::unique_ptr<SxImageRgbaBytes> unlit;
    const SxImageRgbaBytes* sampled = source;
    if (source != nullptr && source == target && material->refraction > 0.0f)
    {
        unlit.reset (new SxImageRgbaBytes (*source));
        sampled = unlit.get();
    }

    const SxImageRgbaBytes* sized = source != nullptr ? source : target;
    const int width = sized->width, height = sized->height;

    if (area != nullptr)
    {
        area->intersectWith (SxBoundingBox (0.0f, 0.0f, (float) (width - 1), (float) (height - 1)));
        illuminateRows (sampled, target, mask, relief, material, strength, area->x0, area->y0, area->x1, area->y1);
        return;
    }

    const auto bands = splitIntoBands (height, processors);
    std::vector<std::unique_ptr<Illuminate3DThread>> workers;
    for (size_t i = 0; i + 1 < bands.size(); ++i)
    {
        workers.push_back (std::make_unique<Illuminate3DThread> (*this, sampled, target, mask, relief, material, strength,
                                                                 0.0f, (float) bands[i].firstRow, (float) (width - 1),
                                                                 (float) bands[i].lastRow));
        // Should the system refuse a thread, its band is lit here instead.
        if (! workers.back()->startThread())
            workers.back()->run();
    }

    const auto& own = bands.back();
    illuminateRows (sampled, target, mask, relief, material, strength, 0.0f, (float) own.firstRow, (float) (width - 1),
                    (float) own.lastRow);

    for (auto& worker : workers)
        worker->waitForThreadToExit (-1);
}

//==============================================================================
void SxShading::saveToPropertySet (juce::PropertySet& parent, const juce::String& key) const
{
    SxPropertySet set;
    set.setInt ("ambientLight.red", (int) ((ambientLight >> 8) & 0xffu));
    set.setInt ("ambientLight.green", (int) ((ambientLight >> 16) & 0xffu));
    set.setInt ("ambientLight.blue", (int) ((ambientLight >> 24) & 0xffu));
    set.setInt ("ambientLight.alpha", (int) (ambientLight & 0xffu));
    set.setFloat ("caustic", caustic);
    set.setFloat ("highlightWidth", highlightWidth);
    set.setBool ("edgeIlliminate", edgeIlliminate);
    set.setBool ("illuminateAsTranslucent", illuminateAsTranslucent);
    set.setInt ("lightCount", lights.size());
    for (int i = 0; i < lights.size(); ++i)
        lights.getUnchecked (i)->saveToPropertySet (set, "light" + juce::String (i));
    SxPropertySet::setXmlValue (parent, key, set);
}

void SxShading::loadFromPropertySet (juce::PropertySet& parent, const juce::String& key)
{
    SxPropertySet set;
    if (! SxPropertySet::getXmlValue (parent, key, set))
        return;

    const auto channel = [&set] (const char* name)
    { return (juce::uint32) std::clamp ((int) set.getDoubleValue (name, 0.0), 0, 255); };
    ambientLight = packColour (channel ("ambientLight.alpha"), channel ("ambientLight.red"), channel ("ambientLight.green"),
                               channel ("ambientLight.blue"));
    caustic = (float) set.getDoubleValue ("caustic", 0.0);
    highlightWidth = (float) set.getDoubleValue ("highlightWidth", 0.0);
    edgeIlliminate = set.getBoolValue ("edgeIlliminate", false);
    illuminateAsTranslucent = set.getBoolValue ("illuminateAsTranslucent", false);

    removeAllLights();
    const int count = std::min (set.getIntValue ("lightCount", 0), maxLoadedLights);
    for (int i = 0; i < count; ++i)
    {
        auto* light = new SxLight();
        light->loadFromPropertySet (set, "light" + juce::String (i));
        lights.add (light);
    }
}
