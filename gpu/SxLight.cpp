#include "gpu/SxLight.h"

#include "core/SxPropertySet.h"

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
    const double e = ((double) lightElevationLowerModifier
                      + ((double) lightElevationUpperModifier - (double) lightElevationLowerModifier) * (double) elevation)
                     * halfPi;
    const double a = (double) azimuth * juce::MathConstants<double>::twoPi;
    const double vx = std::cos (a) * std::cos (e), vy = std::sin (a) * std::cos (e), vz = std::sin (e);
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

juce::uint32 withChannel (juce::uint32 colour, int shift, double value)
{
    // Stored channels are read as numbers and kept as their integer part, within a byte.
    const auto byte = (juce::uint32) juce::jlimit (0, 255, (int) value);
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
    SxPropertySet::setXmlValue (parent, key, set);
}

void SxLight::loadFromPropertySet (juce::PropertySet& parent, const juce::String& key)
{
    SxPropertySet set;
    if (! SxPropertySet::getXmlValue (parent, key, set))
        return;

    lightType = set.getIntValue ("lightType", 0);
    azimuth = (float) set.getDoubleValue ("lightDirection.azimuth", 0.0);
    elevation = (float) set.getDoubleValue ("lightDirection.elevation", 0.0);
    for (const auto& channel : colourKeys)
        lightColor = withChannel (lightColor, channel.shift,
                                  set.getDoubleValue (juce::String ("lightColor") + channel.suffix, 0.0));
    lightStrength = (float) set.getDoubleValue ("lightStrength", 0.0);
    for (const auto& channel : colourKeys)
        shadowColor = withChannel (shadowColor, channel.shift,
                                   set.getDoubleValue (juce::String ("shadowColor") + channel.suffix, 0.0));
    shadowStrength = (float) set.getDoubleValue ("shadowStrength", 0.0);
    shadowHeight = (float) set.getDoubleValue ("shadowHeight", 0.0);
    shadowRadius = (float) set.getDoubleValue ("shadowRadius", 0.0);
    featherDistance = (float) set.getDoubleValue ("featherDistance", 0.0);
    selected = set.getDoubleValue ("selected", 0.0) != 0.0;
    lightElevationLowerModifier = (float) set.getDoubleValue ("lightElevationLowerModifier", 0.0);
    lightElevationUpperModifier = (float) set.getDoubleValue ("lightElevationUpperModifier", 1.0);
}
