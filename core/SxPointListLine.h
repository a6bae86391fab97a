#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class SxPropertySet;

// A free polyline (the rip effect's drawn strokes) with the size of the picture its points refer to
// (0 x 0 when none was set).
class SxPointListLine
{
public:
    // Every x by newWidth / oldWidth, every y by newHeight / oldHeight; the reference size becomes
    // the new size. An axis whose old size is 0 has no factor and keeps its coordinates.
    void rescale (float newWidth, float newHeight, float oldWidth, float oldHeight);

    // One text value under `key`: the framework's base-64 block form of, little-endian, an int32
    // count, the points as float pairs, then the reference size when both dimensions are non-zero.
    void saveToPropertySet (SxPropertySet& parent, const juce::String& key) const;

    // Reads the block form, or the older nested form ("Count", "Item=%dValueX", "Item=%dValueY"),
    // which leaves the reference size as it was. Counts are capped by the data present; missing
    // values and non-finite numbers read as 0. A missing key, or a block text whose declared size
    // its characters cannot carry, gives an empty line. The reference size is read whenever eight
    // bytes follow the points, and is 0 x 0 otherwise.
    void loadFromPropertySet (const SxPropertySet& parent, const juce::String& key);

    std::vector<juce::Point<float>> points;
    float referenceWidth = 0.0f;
    float referenceHeight = 0.0f;
};

// Moves every inner point toward the middle of its neighbours by `amount`, in order, each using the
// already moved previous point; the ends stay. Fewer than three points are left alone.
void smoothPolyline (std::vector<juce::Point<float>>& points, float amount);

// Keeps the first point, every point at least `spacing` from the last kept one, and the last point.
void thinPolyline (SxPointListLine& line, float spacing);

// Thins the line in place, then returns a copy whose pieces are cut into steps of `spacing`, so no
// piece is longer than the spacing. The copy carries the line's reference size. A spacing that is
// not positive only thins.
SxPointListLine resamplePolyline (SxPointListLine& line, float spacing);
