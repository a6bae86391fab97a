#pragma once

#include "gpu/SxLight.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

class SxFloatMap;
class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxMaterial;
struct SxBoundingBox;

// The lighting of a scene: ambient light, the ordered lights it owns, the caustic
// highlight and the per-render values that prepareLights derives from them.
class SxShading
{
public:
    SxShading();
    // Copies the settings and a fresh copy of every light (none of them selected).
    SxShading (const SxShading& other);
    SxShading& operator= (const SxShading&) = delete;
    virtual ~SxShading() = default;

    // Stored as a nested set (XML text) under `key`; loading from a key without XML changes nothing;
    // loading replaces the lights by the stored ones.
    virtual void saveToPropertySet (juce::PropertySet& parent, const juce::String& key) const;
    virtual void loadFromPropertySet (const juce::PropertySet& parent, const juce::String& key);

    // The most lights loading accepts from stored data.
    static constexpr int maxLoadedLights = 64;

    // Empties the list and frees the removed lights.
    void removeAllLights();

    // Per-render values of the shading and its lights for lighting `picture`.
    void prepareLights (const SxImageRgbaBytes* picture, const SxMaterial* material, bool normaliseExposure);
    void prepareLights (int pictureWidth, int pictureHeight, bool normaliseExposure);

    // Lights `target` in place from `relief`. `mask` and `area` may be null; without an
    // area the rows are split into bands over worker threads.
    void illuminate (SxImageRgbaBytes* source, SxImageRgbaBytes* target, const SxImageAlphaByte* mask,
                     const SxFloatMap* relief, const SxMaterial* material, float strength, SxBoundingBox* area);

    // Lights the inclusive box (corners truncated) on the calling thread.
    void illuminateRows (const SxImageRgbaBytes* source, SxImageRgbaBytes* target, const SxImageAlphaByte* mask,
                         const SxFloatMap* relief, const SxMaterial* material, float strength,
                         float x0, float y0, float x1, float y1) const;

    // Replaces *colour by the colour blended towards its lit form by `amount`. `source`
    // may be null, which skips refraction and the environment mix.
    void shadePixel (const SxImageRgbaBytes* source, juce::uint32* colour, const float normal[3],
                     const SxMaterial* material, float amount, float height, float x, float y) const;

    struct RowBand
    {
        int firstRow, lastRow; // inclusive; empty when lastRow < firstRow
    };

    // The row bands illuminate uses for a picture of `height` rows: the last band runs on
    // the calling thread, the others on workers.
    static std::vector<RowBand> splitIntoBands (int height, int processorCount);

    // Drop shadows ------------------------------------------------------------------------------
    // A point of height h throws its shadow to -(shadowHeight * scale + h * k) * t * (cos a, sin a)
    // from itself, a = azimuth * 2 pi: away from the light.

    // Shadow length per unit of height, t: the flatter the light, the longer (0 to 10).
    static float getShadowLength (const SxLight& light) noexcept;
    // d * t * (cos a, sin a) of light `lightIndex` (clamped to the list; (0, 0) without lights).
    juce::Point<float> getShadowOffset (int lightIndex, float distance) const noexcept;
    // The same written into `point` (its previous value is not used).
    void getShadowOffset (float lightIndex, float distance, juce::Point<float>& point) const noexcept;

    // The rectangle that `area` and every shadow thrown from it can cover, within the relief.
    SxBoundingBox getShadowBounds (SxBoundingBox area, const SxFloatMap* relief, float scale, float heightScale) const;

    // Lays every light's shadow of the object under it in `picture`. `mask` (the object's
    // coverage, picture-sized) may be null: the picture's alpha is used then. Pixels the mask
    // covers fully are never changed.
    void renderShadows (SxImageRgbaBytes* picture, const SxImageAlphaByte* mask, const SxFloatMap* relief,
                        float scale, float heightScale, bool supersample) const;

    // Processor count illuminate splits for; 0 or less returns to the system's count.
    static void setProcessorCount (int count);
    static int getProcessorCount();

    juce::uint32 ambientLight = 0xffffff7fu; // alpha 127, white
    float caustic = 0.0f;
    float highlightWidth = 0.25f;
    bool edgeIlliminate = false;
    float reliefDepth = 1.0f;
    float sizeScale = 1.0f;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    bool illuminateAsTranslucent = false;
    juce::uint32 solidColor = 0xffffffffu;
    bool useSolidColor = false;
    bool shadowsEnabled = true;
    float normalZ = 0.02f;
    std::array<float, 4> preparedAmbient { 0.0f, 0.0f, 0.0f, 0.0f };
    juce::OwnedArray<SxLight> lights;
    float exposure = 1.0f;
};
