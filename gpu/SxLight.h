#pragma once

#include <juce_core/juce_core.h>

#include <array>

// One light of a scene. Colours are packed like one pixel of SxImageRgbaBytes:
// alpha in bits 0-7, red 8-15, green 16-23, blue 24-31, straight alpha.
// Angles are fractions: azimuth 1.0 is a full turn, elevation 1.0 is overhead.
struct SxLight
{
    SxLight();
    SxLight (juce::uint32 lightColor, float azimuth, float elevation);
    // Degrees form used by the brush and sprite renderers.
    SxLight (float angleDegrees, float elevationDegrees, juce::uint32 lightColor);
    // Copies everything except `selected`: a copy is never the light a tool edits.
    SxLight (const SxLight& other);
    SxLight& operator= (const SxLight&) = default;
    virtual ~SxLight() = default;

    // Stored as a nested set (XML text) under `key`; loading from a key without XML changes nothing.
    virtual void saveToPropertySet (juce::PropertySet& parent, const juce::String& key) const;
    virtual void loadFromPropertySet (const juce::PropertySet& parent, const juce::String& key);

    // Unit vector towards the light from the whole modified elevation; stored in `direction`.
    std::array<float, 3> computeDirection();

    int lightType = 0; // 0 directional, 1 pool
    float azimuth = -0.375f;
    float elevation = 0.5f;
    juce::uint32 lightColor = 0xffffff7fu; // alpha 127, white
    float lightStrength = 0.5f;
    juce::uint32 shadowColor = 0x000000ffu; // opaque black
    float shadowStrength = 0.6f;
    float shadowHeight = 10.0f;
    float shadowRadius = 10.0f;
    float featherDistance = 0.375f;
    std::array<float, 3> direction { 0.0f, 0.0f, 1.0f };
    std::array<float, 4> preparedColor { 0.0f, 0.0f, 0.0f, 0.0f }; // intensity, red, green, blue
    bool selected = false;
    float lightElevationLowerModifier = 0.0f;
    float lightElevationUpperModifier = 1.0f;
};
