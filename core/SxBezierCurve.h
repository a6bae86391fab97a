#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class SxPropertySet;

// One point of a Bezier chain: the anchor, the handle of the segment arriving at it (mHandle1) and
// the handle of the segment leaving it (mHandle2).
struct SxBezierPoint
{
    // Stretches anchor and handles per axis from oldSize to newSize.
    void rescale (juce::Point<float> newSize, juce::Point<float> oldSize);

    juce::Point<float> mAnchor, mHandle1, mHandle2;
};

// One cubic piece: B(t) = a t^3 + b t^2 + c t + P0 per axis.
struct SxBezierSegment
{
    SxBezierSegment() = default;
    SxBezierSegment (juce::Point<float> p0, juce::Point<float> c1, juce::Point<float> c2, juce::Point<float> p3);

    juce::Point<float> pointAt (double t) const;

    juce::Point<float> P0, C1, C2, P3;
    double ax = 0, bx = 0, cx = 0;
    double ay = 0, by = 0, cy = 0;
};

// A closed or open chain of cubic Bezier points (the traced outlines of the slice fragments).
class SxBezierCurve
{
public:
    SxBezierCurve() = default;
    SxBezierCurve (const SxBezierCurve&) = default;
    SxBezierCurve& operator= (const SxBezierCurve&) = default;
    virtual ~SxBezierCurve() = default;

    // Nested set with "Closed", "PositivePath", "PointCount" and per point i the keys
    // i + "mAnchor.x" .. i + "mHandle2.y". Loading does nothing without a nested set under the key;
    // "PointCount" is capped by the values present, and missing or non-finite values read as 0.
    virtual void saveToPropertySet (SxPropertySet& parent, const juce::String& key) const;
    virtual void loadFromPropertySet (const SxPropertySet& parent, const juce::String& key);

    // The piece leaving point `index`; the closing piece for the last point of a closed curve.
    // A lone point (or an index with no following point) gives a piece collapsed onto its anchor.
    SxBezierSegment getSegment (int index) const;

    // Appends the outline sampled at parameter steps of 1 / stepsPerSegment, each piece's ends
    // included, and closes a closed outline. A step count that is not positive samples the piece ends
    // only; counts above 100000 are taken as 100000.
    void flatten (float stepsPerSegment, std::vector<juce::Point<float>>& out) const;

    // Stretches every point from oldSize to newSize; returns the number of points.
    int rescale (juce::Point<float> newSize, juce::Point<float> oldSize);

    std::vector<SxBezierPoint> points;
    bool closed = false;
    bool positivePath = true;
};
