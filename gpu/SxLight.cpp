/*
 * Holds one scene light's angles, colours and shadow settings, turns the angles into a unit
 * direction, and stores the settings as a nested property set saved as XML text. Each constructor
 * calls computeDirection, but loadFromPropertySet does not. After a load, direction keeps its old
 * value until computeDirection is called again. Packed colours are saved and loaded as one key per
 * byte channel.
 */
#include "gpu/SxLight.h"

#include "core/SxPropertySet.h"

#include <algorithm>
#include <cmath>

SxLight::SxLight()
{
    computeDirection();
}

SxLight::SxLight (juce::uint32 colour, float azimuthTurns, float elevationFraction)
    : azimuth (azimuthTurns), elevation (elevationFraction), lightColor (colour)
{
    computeDirection();
}

SxLight::SxLight (float angleDegrees, float elevationDegrees, juce::uint32 colour)
    : azimuth ((angleDegrees - 90.0f) / 360.0f), elevation (elevationDegrees / 360.0f), lightColor (colour)
{
    computeDirection();
}

// direction and preparedColor are copied as they stand, not recomputed.
SxLight::SxLight (const SxLight& other)
    : lightType (other.lightType),
      azimuth (other.azimuth),
      elevation (other.elevation),
      lightColor (other.lightColor),
      lightStrength (other.lightStrength),
      shadowColor (other.shadowColor),
      shadowStrength (other.shadowStrength),
      shadowHeight (other.shadowHeight),
      shadowRadius (other.shadowRadius),
      featherDistance (other.featherDistance),
      direction (other.direction),
      preparedColor (other.preparedColor),
      selected (false),
      lightElevationLowerModifier (other.lightElevationLowerModifier),
      lightElevationUpperModifier (other.lightElevationUpperModifier)
{
}

std::array<float, 3> SxLight::computeDirection()
{
    const double halfPi = juce::MathConstants<double>::halfPi;
    // The elevation fraction picks a point between the lower and upper modifiers, then half pi
    // turns it into radians. With the defaults (lower 0, upper 1, elevation 0.5) e is pi/4;
    // azimuth -0.375 gives a = -3pi/4, so the vector is about (-0.5, -0.5, 0.707).
    const double e = ((double) lightElevationLowerModifier
                      + ((double) lightElevationUpperModifier - (double) lightElevationLowerModifier) * (double) elevation)
                     * halfPi;
    const double a = (double) azimuth * juce::MathConstants<double>::twoPi;
    const double vx = std::cos (a) * std::cos (e), vy = std::sin (a) * std::cos (e), vz = std::sin (e);
    // The components already have length 1 in exact arithmetic; dividing by the length only
    // removes float rounding.
    const double length = std::sqrt (vx * vx + vy * vy + vz * vz);
    direction = { (float) (vx / length), (float) (vy / length), (float) (vz / length) };
    return direction;
}

namespace
{
int channelOf (juce::uint32 colour, int shift)
{
    return (int) ((colour >> shift) & 0xffu);
}

// A stored channel is read as a number and kept as its integer part, limited to a byte (a NaN
// or a value out of range must not spill into the other channels).
juce::uint32 withChannel (juce::uint32 colour, int shift, float value)
{
    // value > 0 is false for NaN, so NaN and negatives give 0; 300 gives 255, and 12.9 gives 12
    // once the cast truncates.
    const auto byte = (juce::uint32) (value > 0.0f ? std::min (value, 255.0f) : 0.0f);
    return (colour & ~(0xffu << shift)) | (byte << shift);
}

// Shift of each channel inside a packed colour, in the order the keys are written.
constexpr struct
{
    const char* suffix;
    int shift;
} colourKeys[] = { { ".red", 8 }, { ".green", 16 }, { ".blue", 24 }, { ".alpha", 0 } };
} // namespace

void SxLight::saveToPropertySet (juce::PropertySet& parent, const juce::String& key) const
{
    SxPropertySet set;
    set.setInt ("lightType", lightType);
    set.setFloat ("lightDirection.azimuth", azimuth);
    set.setFloat ("lightDirection.elevation", elevation);
    for (const auto& channel : colourKeys)
        set.setInt (juce::String ("lightColor") + channel.suffix, channelOf (lightColor, channel.shift));
    set.setFloat ("lightStrength", lightStrength);
    for (const auto& channel : colourKeys)
        set.setInt (juce::String ("shadowColor") + channel.suffix, channelOf (shadowColor, channel.shift));
    set.setFloat ("shadowStrength", shadowStrength);
    set.setFloat ("shadowHeight", shadowHeight);
    set.setFloat ("shadowRadius", shadowRadius);
    set.setFloat ("featherDistance", featherDistance);
    set.setInt ("selected", selected ? 1 : 0);
    set.setFloat ("lightElevationLowerModifier", lightElevationLowerModifier);
    set.setFloat ("lightElevationUpperModifier", lightElevationUpperModifier);
    // The whole nested set becomes one string value under key in the parent.
    parent.setValue (key, set.createXmlText());
}

void SxLight::loadFromPropertySet (const juce::PropertySet& parent, const juce::String& key)
{
    SxPropertySet set;
    // Text that does not restore leaves every field unchanged.
    if (! set.restoreFromXmlText (parent.getValue (key)))
        return;

    lightType = set.getIntValue ("lightType", 0);
    azimuth = set.getFloatPropertyValue ("lightDirection.azimuth");
    elevation = set.getFloatPropertyValue ("lightDirection.elevation");
    // Channels are written one at a time into the existing packed colour, and each leaves the
    // other three bytes untouched.
    for (const auto& channel : colourKeys)
        lightColor = withChannel (lightColor, channel.shift, set.getFloatPropertyValue (juce::String ("lightColor") + channel.suffix));
    lightStrength = set.getFloatPropertyValue ("lightStrength");
    for (const auto& channel : colourKeys)
        shadowColor = withChannel (shadowColor, channel.shift, set.getFloatPropertyValue (juce::String ("shadowColor") + channel.suffix));
    shadowStrength = set.getFloatPropertyValue ("shadowStrength");
    shadowHeight = set.getFloatPropertyValue ("shadowHeight");
    shadowRadius = set.getFloatPropertyValue ("shadowRadius");
    featherDistance = set.getFloatPropertyValue ("featherDistance");
    // Saved as int 1 or 0 and read back as a float, so any non-zero stored value selects.
    selected = set.getFloatPropertyValue ("selected") != 0.0f;
    lightElevationLowerModifier = set.getFloatPropertyValue ("lightElevationLowerModifier");
    // Only this key passes a fallback, 1, which matches the member's default upper bound.
    lightElevationUpperModifier = set.getFloatPropertyValue ("lightElevationUpperModifier", 1.0f);
}
