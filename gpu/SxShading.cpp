/*
 * Lights a picture from a relief map with a list of lights, where type 0 is directional and type 1
 * is a pool of light around a point. prepareLights must run before any shading, because it fills
 * each light's direction and prepared colour and sets the ambient, exposure, size scale and flat
 * normal that the shading reads. illuminate splits the picture into row bands, lights all but the
 * last band on worker threads and the last on the caller, and joins them. For each row,
 * illuminateRows builds normals from three rolling relief rows. It then lights the row either in
 * vectorised chunks (RowShader) or pixel by pixel through surfaceColour and litColour. The
 * settings are saved and restored as XML text inside a property set.
 */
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

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
// -1 means the CPU count has not been read yet; an override of 0 means none. Both are atomic
// because bands on several threads may ask at once; racing first reads store the same count.
std::atomic<int> cachedProcessorCount { -1 };
std::atomic<int> processorCountOverride { 0 };

// Byte / 255 for every byte: the same correctly rounded quotients, without a division per channel.
struct FractionTable
{
    constexpr FractionTable()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = (float) i / 255.0f;
    }
    float values[256] {};
};
constexpr FractionTable fractions;

// Shift 0 reads the alpha byte, and 8, 16 and 24 read red, green and blue, the layout sxMakePixel
// builds throughout this file.
inline float fraction (juce::uint32 colour, int shift)
{
    return fractions.values[(colour >> shift) & 0xffu];
}

// min (255, int (max (0, v) * 255)), computed on the value limited to 0 .. 1 first: the same byte
// for every finite value, 0 for a NaN, and no integer overflow for a huge one.
inline int toByte (float value)
{
    // Examples: 0.5 gives int (127.5) = 127, 1.2 gives 255, and -3 gives 0. A NaN fails value > 0
    // and becomes 0.
    const float positive = value > 0.0f ? value : 0.0f;
    return (int) ((positive < 1.0f ? positive : 1.0f) * 255.0f);
}

// Mixes a sampled colour into the red, green and blue of `base` by `mix`; alpha stays.
juce::uint32 mixColourChannels (juce::uint32 base, juce::uint32 sample, float mix)
{
    // The result starts with the base's alpha byte; the loop then mixes the bytes at shifts 8, 16
    // and 24. Example: mix 0.25, base 200, sample 40 gives 150 + 10 = 160.
    juce::uint32 result = base & 0xffu;
    for (int shift = 8; shift < 32; shift += 8)
    {
        const float b = (float) ((base >> shift) & 0xffu), s = (float) ((sample >> shift) & 0xffu);
        const float mixed = b * (1.0f - mix) + s * mix; // limited before the conversion: any mix is safe
        result |= (juce::uint32) (mixed > 0.0f ? std::min (mixed, 255.0f) : 0.0f) << shift;
    }
    return result;
}

float clampCoordinate (float value, int size)
{
    // The negated test also catches NaN. Callers pass positive sizes, so the upper bound is the
    // last index.
    if (! (value > 0.0f))
        return 0.0f;
    return std::min (value, (float) (size - 1));
}

// Picture position of a pool light's centre; the light's angles without the elevation modifiers.
void poolCentre (const SxLight& light, double width, double height, double& cx, double& cy)
{
    // Elevation 0..1 spans a quarter turn and azimuth 0..1 a full turn. Example: azimuth 0 and
    // elevation 0 put cx at w / 2 + w / 2 * 1.414, about 1.21 w, beyond the right edge. Elevation
    // 1 makes cos (e) about 0, so the pool sits near the picture centre.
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

// Each light is copied into a new object, so the copy and the original never share lights.
// preparedAmbient and exposure are not in this list, so a copy should go through prepareLights
// before it shades.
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
    // A null picture is treated as size 0; the material is not used here.
    prepareLights (picture != nullptr ? picture->width : 0, picture != nullptr ? picture->height : 0, normaliseExposure);
}

void SxShading::prepareLights (int pictureWidth, int pictureHeight, bool normaliseExposure)
{
    for (auto* light : lights)
    {
        const float lower = light->lightElevationLowerModifier, upper = light->lightElevationUpperModifier;
        // The prepared direction uses the fixed constant 3.141592 rather than the library pi.
        const float a = light->azimuth * 3.141592f * 2.0f;
        // The lower modifier is added after scaling here, unlike SxLight::computeDirection.
        const float e = (upper - lower) * (light->elevation * 3.141592f * 0.5f) + lower;
        // A unit vector; z = sin (e) points towards the viewer, which the exposure test and every
        // dot product rely on.
        light->direction = { std::cos (a) * std::cos (e), std::sin (a) * std::cos (e), std::sin (e) };

        // Index 0 comes from the alpha byte times the strength and acts as the light's intensity;
        // indices 1 to 3 are red, green and blue.
        auto& c = light->preparedColor;
        c = { fraction (light->lightColor, 0) * light->lightStrength, fraction (light->lightColor, 8),
              fraction (light->lightColor, 16), fraction (light->lightColor, 24) };
        if (light->lightType != 0)
        {
            c[0] *= 0.7f;
        }
        else
        {
            // A directional light's index 0 is multiplied by the strength a second time here. At
            // strength 0.75 the boost is exactly 1.
            const float boost = light->lightStrength / 0.75f;
            for (auto& v : c)
                v *= boost;
        }
    }

    // The ambient alpha weights the ambient colour, so an ambient alpha of 0 switches ambient
    // light off entirely.
    const float ambientAlpha = fraction (ambientLight, 0);
    preparedAmbient = { ambientAlpha, fraction (ambientLight, 8) * ambientAlpha,
                        fraction (ambientLight, 16) * ambientAlpha, fraction (ambientLight, 24) * ambientAlpha };
    exposure = 1.0f;

    // Example: with an ambient alpha of 1, all three ambient channels at 0.5 and no lights, each
    // channel gives toByte (0.5 * 0.251) = 32, the mean is 32 and the exposure is 2.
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
                // Only directional lights facing the viewer add to the test; pool lights do not
                // affect the exposure.
                if (light->lightType == 0 && d > 0.0f)
                    v += light->preparedColor[(size_t) channel] * grey * d;
            }
            sum += toByte (v);
        }
        // A scene too dark to shade the grey at all keeps the factor 1 instead of dividing by 0.
        if (const int mean = sum / 3; mean > 0)
            exposure = 64.0f / (float) mean;
    }

    // Example: a 2048-pixel side gives sizeScale 2, and with reliefDepth 1 normalZ is 0.1. A
    // larger picture or a deeper relief gives a smaller flat z, so the same height step tilts the
    // normals further.
    sizeScale = (float) std::max (pictureWidth, pictureHeight) * (1.0f / 1024.0f);
    normalZ = 0.2f / sizeScale / reliefDepth;
    imageWidth = (float) pictureWidth;
    imageHeight = (float) pictureHeight;
}

//==============================================================================
namespace
{
// i is the prepared index 0 (the intensity that lights alpha); r, g and b are the prepared colour.
struct DirectionalLight
{
    float lx, ly, lz, i, r, g, b;
};

struct PoolLight
{
    double cx, cy, radius;
    float i, r, g, b;
};

DirectionalLight directionalOf (const SxLight& light)
{
    return { light.direction[0], light.direction[1], light.direction[2], light.preparedColor[0],
             light.preparedColor[1], light.preparedColor[2], light.preparedColor[3] };
}

PoolLight poolOf (const SxLight& light, float imageWidth, float imageHeight)
{
    PoolLight pool;
    poolCentre (light, imageWidth, imageHeight, pool.cx, pool.cy);
    // The radius scales with the longer side. Example: 1000 x 500 with featherDistance 0.5 gives
    // 500 pixels.
    pool.radius = (double) std::max (imageWidth, imageHeight) * (double) light.featherDistance;
    pool.i = light.preparedColor[0];
    pool.r = light.preparedColor[1];
    pool.g = light.preparedColor[2];
    pool.b = light.preparedColor[3];
    return pool;
}

// The values one pixel's shading reads, copied out of the shading and the material so that the
// pixel loop keeps them in registers.
struct ShadingConstants
{
    ShadingConstants (const SxShading& shading, const SxMaterial& material)
        : ambient (shading.preparedAmbient),
          exposure (shading.exposure),
          caustic (shading.caustic),
          specularExponent (material.specularExponent),
          specularScale (material.specularScale),
          specular (material.specular)
    {
    }

    std::array<float, 4> ambient;
    float exposure, caustic, specularExponent, specularScale, specular;
};

// The colour that feeds the channel values: solid colour, refraction and the two reflection
// images laid into it. Only the lights' response is computed per pixel on the common path.
juce::uint32 surfaceColour (const SxShading& shading, const SxImageRgbaBytes* source, juce::uint32 colour,
                            float nx, float ny, const SxMaterial* material, float height, float x, float y)
{
    // The layers go on in a fixed order: solid colour, then refraction, then the environment and
    // overlay mixes. Each later layer works on the result of the earlier ones.
    juce::uint32 base = colour;
    if (shading.useSolidColor)
        blendPixelOverWithOpacity (base, 1.0f, shading.solidColor);

    if (source != nullptr && material->refraction > 0.0f && source->width > 0 && source->height > 0)
    {
        // The refracted sample is taken against the normal, further away where the relief is
        // higher.
        const float sx = clampCoordinate (x - nx * height * material->refraction, source->width);
        const float sy = clampCoordinate (y - ny * height * material->refraction, source->height);
        juce::uint32 sample = sampleImageBilinear (*source, sx, sy);
        if (shading.useSolidColor)
            blendPixelOver (sample, shading.solidColor);
        blendPixelOverWithOpacity (base, 1.0f, sample);
    }

    const SxImageRgbaBytes* environment = material->environmentImage;
    if (material->environmentMix != 0.0f && environment != nullptr && source != nullptr && source->width > 0
        && source->height > 0 && environment->width > 0 && environment->height > 0)
    {
        const float ew = (float) environment->width, eh = (float) environment->height;
        const float fx = ew / (float) source->width * x, fy = eh / (float) source->height * y;
        // The environment lookup starts at the pixel's scaled position and moves by the normal's
        // fraction of the distance to the edge it faces. Example: ew 400, fx 100 and nx 0.5 give
        // 100 + 0.5 * 300 = 250; nx -0.5 gives 100 - 0.5 * 100 = 50.
        const float u = clampCoordinate (fx + nx * (nx >= 0.0f ? ew - fx : fx), environment->width);
        const float v = clampCoordinate (fy + ny * (ny >= 0.0f ? eh - fy : fy), environment->height);
        base = mixColourChannels (base, sampleImageBilinear (*environment, u, v), material->environmentMix);
    }

    const SxImageRgbaBytes* overlay = material->overlayImage;
    if (material->overlayMix != 0.0f && overlay != nullptr && overlay->width > 0 && overlay->height > 0)
    {
        const float ow = (float) overlay->width, oh = (float) overlay->height;
        // The overlay uses the picture position directly, with a quarter of the normal's reach.
        const float u = clampCoordinate (x + nx * 0.25f * (nx >= 0.0f ? ow - x : x), overlay->width);
        const float v = clampCoordinate (y + ny * 0.25f * (ny >= 0.0f ? oh - y : y), overlay->height);
        base = mixColourChannels (base, sampleImageBilinear (*overlay, u, v), material->overlayMix);
    }
    return base;
}

bool changesSurfaceColour (const SxShading& shading, const SxImageRgbaBytes* source, const SxMaterial* material)
{
    // When this is false, surfaceColour would return its colour unchanged, which lets
    // illuminateRows skip it. It can be true where surfaceColour's size checks still leave the
    // colour alone; that only costs the slower path.
    return shading.useSolidColor || (source != nullptr && material->refraction > 0.0f)
        || (material->environmentMix != 0.0f && material->environmentImage != nullptr && source != nullptr)
        || (material->overlayMix != 0.0f && material->overlayImage != nullptr);
}

// The lit colour of a base colour under the ambient light, the directional lights (diffuse,
// specular, caustic) and the pools. `forEachDirectional` and `forEachPool` visit the lights in
// list order, so the sums come out the same however the lights are held.
template <typename Directionals, typename Pools>
inline juce::uint32 litColour (const ShadingConstants& k, juce::uint32 base, float nx, float ny, float nz, float x, float y,
                               const Directionals& forEachDirectional, const Pools& forEachPool)
{
    const float an = fraction (base, 0), rn = fraction (base, 8), gn = fraction (base, 16), bn = fraction (base, 24);
    // Each accumulator starts as ambient times the base channel. Index 0 (alpha) is handled like a
    // fourth colour channel throughout.
    float accA = k.ambient[0] * an, accR = k.ambient[1] * rn, accG = k.ambient[2] * gn, accB = k.ambient[3] * bn;

    forEachDirectional ([&] (const DirectionalLight& light)
    {
        const float d = nx * light.lx + ny * light.ly + nz * light.lz;
        if (d > 0.0f)
        {
            accR += light.r * rn * d;
            accG += light.g * gn * d;
            accB += light.b * bn * d;
            accA += light.i * an * d;
            // The specular term is added without the base colour, so a highlight brightens even
            // dark surfaces in the light's own colour.
            const float highlight = std::pow (d, k.specularExponent) * k.specularScale * 2.0f * k.specular;
            accR += light.r * highlight;
            accG += light.g * highlight;
            accB += light.b * highlight;
            accA += light.i * highlight;
        }

        if (k.caustic > 0.0f)
        {
            // The normal mirrored in y puts the caustic highlight opposite the specular one.
            const float m = light.lx * nx - light.ly * ny + light.lz * nz;
            if (m > 0.0f)
            {
                // Example: m = 1 gives 0.976 times caustic. m = 0.001 gives 0.005 + 0.0008 -
                // 0.024, which is below 0, so very faint alignment adds nothing.
                const float h = std::max (0.0f, 0.16f * std::sqrt (m) + 0.84f * m - 0.024f) * k.caustic;
                const float w = light.i * 0.6667f;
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
    });

    float sR = 0.0f, sG = 0.0f, sB = 0.0f, sA = 0.0f;
    forEachPool ([&] (const PoolLight& pool)
    {
        // Pools light fully within half their radius and fall off smoothly to 0 at the radius.
        // Example: t at three quarters of the radius gives u = 0.5 and f = 1 - 2 * 0.25 = 0.5.
        const double t = std::hypot ((double) x - pool.cx, (double) y - pool.cy);
        float f = 1.0f;
        if (t > pool.radius)
        {
            f = 0.0f;
        }
        else if (t > pool.radius / 2.0)
        {
            const double u = (t - pool.radius / 2.0) / (pool.radius / 2.0);
            f = (float) (1.0 - (3.0 - 2.0 * u) * u * u);
        }
        sR += pool.r * f;
        sG += pool.g * f;
        sB += pool.b * f;
        sA += pool.i * f;
    });

    const float eR = accR * k.exposure, eG = accG * k.exposure, eB = accB * k.exposure, eA = accA * k.exposure;
    float alpha = eA, outR = eR, outG = eG, outB = eB;
    if (sA > 0.0f)
    {
        // The pools are laid over the shaded colour.
        alpha = eA + (1.0f - eA) * sA;
        outR = ((alpha - sA) * eR + sA * sR) / alpha;
        outG = ((alpha - sA) * eG + sA * sG) / alpha;
        outB = ((alpha - sA) * eB + sA * sB) / alpha;
    }
    // The output alpha is the base alpha plus the lit alpha. toByte caps the sum at 255 and turns
    // every channel's negative value or NaN into 0.
    return sxMakePixel (toByte (an + alpha), toByte (outR), toByte (outG), toByte (outB));
}

inline juce::uint32 mixTowards (juce::uint32 original, float amount, juce::uint32 lit)
{
    // A full amount mixes to exactly the lit colour (q * 1 + p * 0), the common case.
    if (amount == 1.0f)
        return lit;
    mixPixels (original, amount, lit);
    return original;
}

// The common case lit a whole row at a time: no solid colour, refraction, reflection image or
// pool light, so every pixel's base colour is its own. Each stage below is a plain loop over
// arrays that do not overlap (the compiler vectorises them) doing per element exactly the
// arithmetic of litColour, in the same order; where a light does not reach a pixel a selected
// zero is added, which leaves the sum as it was.
namespace rows
{
void unpack (const juce::uint8* __restrict pixels, float* __restrict a, float* __restrict r, float* __restrict g,
             float* __restrict b, int count)
{
    for (int o = 0; o < count; ++o)
    {
        const juce::uint32 c = sxLoadPixel (pixels + o * 4);
        // The quotient is computed directly; it equals the fractions table entry, so the
        // vectorised path starts from the same values as litColour.
        a[o] = (float) (c & 0xffu) / 255.0f;
        r[o] = (float) ((c >> 8) & 0xffu) / 255.0f;
        g[o] = (float) ((c >> 16) & 0xffu) / 255.0f;
        b[o] = (float) (c >> 24) / 255.0f;
    }
}

void scale (float* __restrict out, const float* __restrict in, float factor, int count)
{
    for (int o = 0; o < count; ++o)
        out[o] = factor * in[o];
}

// The sum has the same operand order as litColour's d, so both paths give identical dot products.
void dot (float* __restrict out, const float* __restrict nx, const float* __restrict ny, const float* __restrict nz,
          float lx, float ly, float lz, int count)
{
    for (int o = 0; o < count; ++o)
        out[o] = nx[o] * lx + ny[o] * ly + nz[o] * lz;
}

// out = base ^ exponent where the light reaches (reach > 0), else 0.
void power (float* __restrict out, const float* __restrict reach, const float* __restrict base, float exponent, int count)
{
    // A pixel the light does not reach gets 0 without a pow call, so a negative base (d ≤ 0) is
    // never raised to a power.
    for (int o = 0; o < count; ++o)
        out[o] = reach[o] > 0.0f ? std::pow (base[o], exponent) : 0.0f;
}

// acc += weight * channel * factor, then += extraWeight * extra, both only where reach > 0.
void accumulate (float* __restrict acc, const float* __restrict channel, const float* __restrict reach,
                 const float* __restrict factor, float weight, const float* __restrict extra, float extraWeight, int count)
{
    // The two separate additions match litColour's two += lines; one combined addition could round
    // differently.
    int o = 0;
#if defined(__SSE2__)
    // Written out: the compiler keeps float selects scalar while comparisons may trap.
    const __m128 w = _mm_set1_ps (weight), ew = _mm_set1_ps (extraWeight), zero = _mm_setzero_ps();
    for (; o + 4 <= count; o += 4)
    {
        // The compare mask ANDed with a value keeps it where the light reaches and gives +0
        // elsewhere, matching the scalar select.
        const __m128 reached = _mm_cmpgt_ps (_mm_loadu_ps (reach + o), zero);
        const __m128 lit = _mm_mul_ps (_mm_mul_ps (w, _mm_loadu_ps (channel + o)), _mm_loadu_ps (factor + o));
        const __m128 highlight = _mm_mul_ps (ew, _mm_loadu_ps (extra + o));
        const __m128 sum = _mm_add_ps (_mm_loadu_ps (acc + o), _mm_and_ps (reached, lit));
        _mm_storeu_ps (acc + o, _mm_add_ps (sum, _mm_and_ps (reached, highlight)));
    }
#endif
    for (; o < count; ++o)
    {
        const bool reached = reach[o] > 0.0f;
        const float lit = weight * channel[o] * factor[o], highlight = extraWeight * extra[o];
        acc[o] = (acc[o] + (reached ? lit : 0.0f)) + (reached ? highlight : 0.0f);
    }
}

void pack (juce::uint32* __restrict out, const float* __restrict a, const float* __restrict accA,
           const float* __restrict accR, const float* __restrict accG, const float* __restrict accB, float exposure,
           int count)
{
    int o = 0;
#if defined(__SSE2__)
    // toByte four at a time: max with 0 turns a NaN into 0, as the scalar form does.
    const __m128 e = _mm_set1_ps (exposure), zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), full = _mm_set1_ps (255.0f);
    // max with zero as the second operand returns 0 when v is NaN. The truncating conversion then
    // matches toByte's int cast.
    const auto bytes = [&] (__m128 v)
    { return _mm_cvttps_epi32 (_mm_mul_ps (_mm_min_ps (_mm_max_ps (v, zero), one), full)); };
    for (; o + 4 <= count; o += 4)
    {
        // The alpha byte is the base alpha plus the exposed lit alpha, the same sum litColour
        // packs.
        const __m128i alpha = bytes (_mm_add_ps (_mm_loadu_ps (a + o), _mm_mul_ps (_mm_loadu_ps (accA + o), e)));
        const __m128i red = bytes (_mm_mul_ps (_mm_loadu_ps (accR + o), e));
        const __m128i green = bytes (_mm_mul_ps (_mm_loadu_ps (accG + o), e));
        const __m128i blue = bytes (_mm_mul_ps (_mm_loadu_ps (accB + o), e));
        const __m128i packed = _mm_or_si128 (_mm_or_si128 (alpha, _mm_slli_epi32 (red, 8)),
                                             _mm_or_si128 (_mm_slli_epi32 (green, 16), _mm_slli_epi32 (blue, 24)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + o), packed);
    }
#endif
    for (; o < count; ++o)
        out[o] = (juce::uint32) toByte (a[o] + accA[o] * exposure) | ((juce::uint32) toByte (accR[o] * exposure) << 8)
               | ((juce::uint32) toByte (accG[o] * exposure) << 16) | ((juce::uint32) toByte (accB[o] * exposure) << 24);
}

// Normals from three relief rows; column o reads its neighbours at o - 1 and o + 1.
void normals (const float* __restrict above, const float* __restrict current, const float* __restrict below,
              float* __restrict nx, float* __restrict ny, float* __restrict nz, float flatZ, int count)
{
    int o = 0;
#if defined(__SSE2__)
    // Written out because the compiler keeps the library square root (which may set errno) scalar;
    // the vector square root and division round exactly as the scalar ones do.
    const __m128 z = _mm_set1_ps (flatZ), zz = _mm_set1_ps (flatZ * flatZ);
    for (; o + 4 <= count; o += 4)
    {
        const __m128 gx = _mm_sub_ps (_mm_loadu_ps (current + o - 1), _mm_loadu_ps (current + o + 1));
        const __m128 gy = _mm_sub_ps (_mm_loadu_ps (above + o), _mm_loadu_ps (below + o));
        const __m128 length = _mm_sqrt_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (gx, gx), _mm_mul_ps (gy, gy)), zz));
        _mm_storeu_ps (nx + o, _mm_div_ps (gx, length));
        _mm_storeu_ps (ny + o, _mm_div_ps (gy, length));
        _mm_storeu_ps (nz + o, _mm_div_ps (z, length));
    }
#endif
    for (; o < count; ++o)
    {
        const float gx = current[o - 1] - current[o + 1];
        const float gy = above[o] - below[o];
        const float length = std::sqrt (gx * gx + gy * gy + flatZ * flatZ);
        nx[o] = gx / length;
        ny[o] = gy / length;
        nz[o] = flatZ / length;
    }
}
} // namespace rows

// Holds references to the constants and the light list, so it must not outlive them;
// illuminateRows declares both before it and keeps them in the same scope.
class RowShader
{
public:
    // Pixels shaded per call: the working arrays of a chunk stay in the first-level cache.
    static constexpr int chunk = 256;

    RowShader (const ShadingConstants& constantsToUse, const std::vector<DirectionalLight>& lightsToUse)
        : k (constantsToUse), lights (lightsToUse), storage ((size_t) chunk * 11)
    {
        float* next = storage.data();
        // Each pointer gets its own non-overlapping slice of the storage, which the __restrict
        // loops require.
        for (float** array : { &an, &rn, &gn, &bn, &accA, &accR, &accG, &accB, &d, &p, &q })
        {
            *array = next;
            next += chunk;
        }
    }

    // Lit colours of `count` (at most `chunk`) pixels with the given normals into `lit`.
    void shade (const juce::uint8* pixels, const float* nx, const float* ny, const float* nz, int count, juce::uint32* lit)
    {
        // count must not exceed chunk, or the loops would write past the slices. The pixels are
        // read as they are in the target before this row is written.
        rows::unpack (pixels, an, rn, gn, bn, count);
        rows::scale (accA, an, k.ambient[0], count);
        rows::scale (accR, rn, k.ambient[1], count);
        rows::scale (accG, gn, k.ambient[2], count);
        rows::scale (accB, bn, k.ambient[3], count);

        for (const auto& light : lights)
        {
            rows::dot (d, nx, ny, nz, light.lx, light.ly, light.lz, count);
            // p becomes the specular highlight, scaled in the same order as litColour's highlight.
            rows::power (p, d, d, k.specularExponent, count);
            const float specularScale = k.specularScale, specular = k.specular;
            for (int o = 0; o < count; ++o)
                p[o] = p[o] * specularScale * 2.0f * specular;
            // For diffuse the reach and the factor are both d, as litColour adds light.r * rn * d
            // only where d > 0.
            rows::accumulate (accR, rn, d, d, light.r, p, light.r, count);
            rows::accumulate (accG, gn, d, d, light.g, p, light.g, count);
            rows::accumulate (accB, bn, d, d, light.b, p, light.b, count);
            rows::accumulate (accA, an, d, d, light.i, p, light.i, count);

            if (k.caustic > 0.0f)
            {
                // The normal mirrored in y; q is the highlight height, p its sharp glint.
                rows::dot (d, nx, ny, nz, light.lx, -light.ly, light.lz, count);
                const float caustic = k.caustic;
                for (int o = 0; o < count; ++o)
                {
                    const float m = d[o];
                    // The square root takes 0 for m ≤ 0; those pixels are then given q = 0, as
                    // litColour skips them.
                    const float rise = 0.16f * std::sqrt (m > 0.0f ? m : 0.0f) + 0.84f * m - 0.024f;
                    q[o] = m > 0.0f ? (rise > 0.0f ? rise : 0.0f) * caustic : 0.0f;
                }
                // Where m > 0 but the rise is not positive, q is 0 and pow (0, 5.5) gives 0, so
                // the glint adds nothing.
                rows::power (p, d, q, 5.503717f, count);
                const float w = light.i * 0.6667f;
                for (int o = 0; o < count; ++o)
                    p[o] = w * p[o] * 2.346f * 0.44000006f;
                // The glint goes in with weight 1.0, which keeps it exactly as litColour adds it.
                rows::accumulate (accR, rn, d, q, w, p, 1.0f, count);
                rows::accumulate (accG, gn, d, q, w, p, 1.0f, count);
                rows::accumulate (accB, bn, d, q, w, p, 1.0f, count);
                rows::accumulate (accA, an, d, q, w, p, 1.0f, count);
            }
        }
        rows::pack (lit, an, accA, accR, accG, accB, k.exposure, count);
    }

private:
    const ShadingConstants& k;
    const std::vector<DirectionalLight>& lights;
    std::vector<float> storage;
    float *an, *rn, *gn, *bn, *accA, *accR, *accG, *accB, *d, *p, *q;
};
} // namespace

// Lights one pixel in place. It rebuilds the light records on every call and always takes the
// per-pixel path, so it suits single samples rather than whole images.
void SxShading::shadePixel (const SxImageRgbaBytes* source, juce::uint32* colour, const float normal[3],
                            const SxMaterial* material, float amount, float height, float x, float y) const
{
    const float nx = normal[0], ny = normal[1], nz = normal[2];
    const juce::uint32 base = surfaceColour (*this, source, *colour, nx, ny, material, height, x, y);

    const auto forEachDirectional = [this] (auto&& visit)
    {
        for (const auto* light : lights)
            if (light->lightType == 0)
                visit (directionalOf (*light));
    };
    const auto forEachPool = [this] (auto&& visit)
    {
        for (const auto* light : lights)
            if (light->lightType == 1)
                visit (poolOf (*light, imageWidth, imageHeight));
    };
    const ShadingConstants constants (*this, *material);
    *colour = mixTowards (*colour, amount, litColour (constants, base, nx, ny, nz, x, y, forEachDirectional, forEachPool));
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

    // Bounds are inclusive, truncated towards zero and clipped. Example: x0 = -3.7 gives (int) -3,
    // then 0.
    const int left = std::max ((int) x0, 0), right = std::min ((int) x1, width - 1);
    const int top = std::max ((int) y0, 0), bottom = std::min ((int) y1, height - 1);
    if (left > right || top > bottom)
        return;

    // The lights as this band sees them, read once.
    std::vector<DirectionalLight> directionals;
    std::vector<PoolLight> pools;
    // Lights of any type other than 0 or 1 are ignored.
    for (const auto* light : lights)
    {
        if (light->lightType == 0)
            directionals.push_back (directionalOf (*light));
        else if (light->lightType == 1)
            pools.push_back (poolOf (*light, imageWidth, imageHeight));
    }
    const auto forEachDirectional = [&directionals] (auto&& visit)
    {
        for (const auto& light : directionals)
            visit (light);
    };
    const auto forEachPool = [&pools] (auto&& visit)
    {
        for (const auto& pool : pools)
            visit (pool);
    };
    const ShadingConstants constants (*this, *material);
    const bool surfaceChanges = changesSurfaceColour (*this, source, material);
    const bool solid = useSolidColor, translucent = illuminateAsTranslucent;
    const juce::uint32 solidColour = solidColor;

    // Three rolling rows of relief samples (above, current, below) over the box's columns and one
    // more on each side, a column outside the picture repeating the edge; so the texture is looked
    // up once per sample, and every normal finds both neighbours in the row.
    const int columns = right - left + 1, span = columns + 2;
    // The texture is sampled only when present and non-zero; each relief sample then has the paper
    // texture's relief subtracted.
    const bool textured = material->paperTexture != nullptr && material->textureStrength != 0.0f;
    std::vector<float> storage ((size_t) span * 3 + (size_t) columns * 3);
    float* above = storage.data();
    float* current = above + span;
    float* below = current + span;
    float* normalX = below + span;
    float* normalY = normalX + columns;
    float* normalZ3 = normalY + columns;

    const auto fillRow = [&] (int row, float* samples)
    {
        const float* values = relief->values + (size_t) row * (size_t) width;
        for (int i = 0; i < span; ++i)
        {
            // At the picture's edges the clamp repeats the first or last column, so the edge
            // normals see a flat neighbour.
            const int column = std::clamp (left - 1 + i, 0, width - 1);
            samples[i] = values[column];
            if (textured)
                samples[i] -= sampleMaterialTexture (material, (float) column, (float) row, (float) width, (float) height);
        }
    };

    // At the top of the picture the row above is the top row itself; the same clamp repeats the
    // bottom row below.
    fillRow (std::max (top - 1, 0), above);
    fillRow (top, current);
    fillRow (std::min (top + 1, height - 1), below);

    std::unique_ptr<RowShader> rowShader;
    std::vector<juce::uint32> litRow;
    // The vectorised path only runs when every pixel's base colour is its own stored colour. A
    // solid colour, refraction, a reflection image or any pool light sends every pixel through
    // litColour instead.
    if (! surfaceChanges && pools.empty())
    {
        rowShader = std::make_unique<RowShader> (constants, directionals);
        litRow.resize ((size_t) columns);
    }

    const float flatZ = normalZ * 0.5f;
    for (int y = top; y <= bottom; ++y)
    {
        // The swaps rotate the buffers: the old current becomes above, the old below becomes
        // current, and the freed buffer is refilled as the new below.
        if (y > top)
        {
            std::swap (above, current);
            std::swap (current, below);
            fillRow (std::min (y + 1, height - 1), below);
        }

        // Passing pointers one past the padding makes index o address column left + o, with o - 1
        // and o + 1 in the padded samples.
        rows::normals (above + 1, current + 1, below + 1, normalX, normalY, normalZ3, flatZ, columns);

        juce::uint8* row = target->getLinePointer (y);
        const juce::uint8* coverageRow = mask != nullptr ? mask->data + (size_t) y * (size_t) width : nullptr;

        // The whole row is shaded before the loop writes any pixel, so every chunk reads unlit
        // colours; pixels with zero coverage are shaded too but left unused.
        if (rowShader != nullptr)
            for (int start = 0; start < columns; start += RowShader::chunk)
                rowShader->shade (row + (left + start) * 4, normalX + start, normalY + start, normalZ3 + start,
                                  std::min (RowShader::chunk, columns - start), litRow.data() + start);

        for (int x = left; x <= right; ++x)
        {
            float coverage = 1.0f;
            if (coverageRow != nullptr)
            {
                // Pixels the mask does not cover are left exactly as they were.
                if (coverageRow[x] == 0)
                    continue;
                coverage = (float) coverageRow[x] / 255.0f;
            }

            juce::uint32 colour = sxLoadPixel (row + x * 4);
            if (solid)
                colour = (solidColour & ~0xffu) | (juce::uint32) (int) ((float) (solidColour & 0xffu) * coverage);
            const juce::uint32 alphaBefore = colour & 0xffu;

            juce::uint32 lit;
            if (rowShader != nullptr)
            {
                lit = litRow[(size_t) (x - left)];
            }
            else
            {
                const float nx = normalX[x - left], ny = normalY[x - left], nz = normalZ3[x - left];
                const juce::uint32 base = surfaceChanges ? surfaceColour (*this, source, colour, nx, ny, material,
                                                                          current[x - left + 1], (float) x, (float) y)
                                                         : colour;
                lit = litColour (constants, base, nx, ny, nz, (float) x, (float) y, forEachDirectional, forEachPool);
            }
            // Example: strength 1 at full coverage takes the lit colour exactly; partial coverage
            // mixes less of it in.
            colour = mixTowards (colour, strength * coverage, lit);

            // Unless lighting is translucent, the alpha from before lighting is restored, which is
            // the solid colour's scaled alpha when one is set.
            if (! translucent)
                colour = (colour & ~0xffu) | alphaBefore;
            sxStorePixel (row + x * 4, colour);
        }
    }
}

//==============================================================================
std::vector<SxShading::RowBand> SxShading::splitIntoBands (int height, int processorCount)
{
    // Example with 4 or more processors and a height of 100: q = 25 gives rows 0–24, 25–48, 49–72
    // and 73–99. The bands do not overlap, and the last one is the caller's. Any count above 2
    // gives four bands.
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
    // A negative or zero count clears the override, and the CPU count is used again.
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

    // The band layout follows the source's size, but illuminateRows does nothing unless the target
    // and relief have the target's size.
    const SxImageRgbaBytes* sized = source != nullptr ? source : target;
    const int width = sized->width, height = sized->height;

    if (area != nullptr)
    {
        // The caller's box is clipped in place and lit on this thread alone, without worker bands.
        area->intersectWith (SxBoundingBox (0.0f, 0.0f, (float) (width - 1), (float) (height - 1)));
        illuminateRows (sampled, target, mask, relief, material, strength, area->x0, area->y0, area->x1, area->y1);
        return;
    }

    const auto bands = splitIntoBands (height, processors);
    std::vector<std::unique_ptr<Illuminate3DThread>> workers;
    // Every band but the last goes to a worker; the loop stops before the caller's band.
    for (size_t i = 0; i + 1 < bands.size(); ++i)
    {
        if (bands[i].lastRow < bands[i].firstRow)
            continue; // pictures under four rows high leave some bands empty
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

    // Each worker was given `sampled`, which may point at `unlit`, so all must finish before this
    // function returns and destroys that copy and the workers.
    for (auto& worker : workers)
        worker->join();
}

//==============================================================================
void SxShading::saveToPropertySet (juce::PropertySet& parent, const juce::String& key) const
{
    SxPropertySet set;
    // Channels are stored one by one, alpha from the low byte, matching the way
    // loadFromPropertySet rebuilds them. Lights go under "light0", "light1" and so on.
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
    parent.setValue (key, set.createXmlText());
}

void SxShading::loadFromPropertySet (const juce::PropertySet& parent, const juce::String& key)
{
    SxPropertySet set;
    // Unreadable XML leaves every setting unchanged, the lights included.
    if (! set.restoreFromXmlText (parent.getValue (key)))
        return;

    const auto channel = [&set] (const char* name)
    {
        const float value = set.getFloatPropertyValue (name);
        // Values are limited to 0..255 before the cast; a NaN fails the test and becomes 0.
        return (int) (value > 0.0f ? std::min (value, 255.0f) : 0.0f);
    };
    ambientLight = sxMakePixel (channel ("ambientLight.alpha"), channel ("ambientLight.red"), channel ("ambientLight.green"),
                                channel ("ambientLight.blue"));
    caustic = set.getFloatPropertyValue ("caustic");
    highlightWidth = set.getFloatPropertyValue ("highlightWidth");
    edgeIlliminate = set.getBoolValue ("edgeIlliminate", false);
    illuminateAsTranslucent = set.getBoolValue ("illuminateAsTranslucent", false);

    // The loaded lights replace the current ones rather than being added to them.
    removeAllLights();
    // A damaged count must not build millions of lights: no panel makes more than a handful.
    const int count = std::min (set.getIntValue ("lightCount", 0), maxLoadedLights);
    for (int i = 0; i < count; ++i)
    {
        auto* light = new SxLight();
        light->loadFromPropertySet (set, "light" + juce::String (i));
        lights.add (light);
    }
}
