#pragma once

#include "core/SxBoundingBox.h"

#include <juce_graphics/juce_graphics.h>

class SxPropertySet;
class SxPlacement;

// A straight segment (crease, cut and fold lines, placement edges) with a cached direction.
// The cache (dx .. invLength) is filled only by updateGeometry(): construction, loading and
// extendToBox leave it as it was, so callers update it before toLocalCoordinates and
// distanceSquaredTo.
class SxSegment
{
public:
    SxSegment() = default;
    SxSegment (juce::Point<float> first, juce::Point<float> second) : mPt1 (first), mPt2 (second) {}
    SxSegment (float x1, float y1, float x2, float y2) : mPt1 (x1, y1), mPt2 (x2, y2) {}
    SxSegment (const SxSegment&) = default;
    SxSegment& operator= (const SxSegment&) = default;
    virtual ~SxSegment() = default;

    // Nested set under `key` with "mPt1.x", "mPt1.y", "mPt2.x", "mPt2.y". Loading does nothing when
    // the key holds no nested set; missing or non-finite values in a present set read as 0.
    virtual void saveToPropertySet (SxPropertySet& parent, const juce::String& key) const;
    virtual void loadFromPropertySet (const SxPropertySet& parent, const juce::String& key);

    // Nudges an axis-parallel segment by 0.01 (x and/or y of the second end), so the cached
    // direction never divides by zero, then fills the cache from the ends.
    void updateGeometry();

    // Integer crossing test on the truncated end points (touching ends count, collinear segments do
    // not); the crossing is the true one rounded half away from zero.
    bool intersect (SxSegment other, juce::Point<float>& crossing) const;

    // Distance from a point to the nearest point of the segment, from the ends alone.
    double distanceToPoint (float x, float y) const;

    // 0 when the segments cross, else the smallest end-to-segment distance, never above 65535.
    double distanceToSegment (SxSegment other) const;

    // (along, across) in the segment's frame, from the cache.
    void toLocalCoordinates (juce::Point<float>& p) const;
    double distanceSquaredTo (juce::Point<float> p) const;

    // When the midpoint lies in the box, stretches the segment along its line to the box's edges.
    void extendToBox (SxBoundingBox box);

    // The edge of a placement: 0 left (corner 0 to 1), 1 bottom (1 to 3), 2 right (3 to 2),
    // 3 top (2 to 0); the cache is zero.
    static SxSegment fromPlacementEdge (const SxPlacement& placement, int edge);

    juce::Point<float> mPt1 { 0.0f, 0.0f };
    juce::Point<float> mPt2 { 0.0f, 0.0f };

    double dx = 0.0, dy = 0.0, length = 0.0;
    double unitX = 0.0, unitY = 0.0, invLength = 0.0;
};

// The box's edges as segments: top, right, bottom, left, each running clockwise.
void getBoxEdges (const SxBoundingBox& box, SxSegment (&edges)[4]);

// The first crossing of a segment with the box's edges, tried top, right, bottom, left.
bool intersectSegment (const SxBoundingBox& box, SxSegment segment, juce::Point<float>& crossing);
