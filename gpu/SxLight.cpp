#include "gpu/SxLight.h"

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
