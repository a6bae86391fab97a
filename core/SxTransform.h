#pragma once

#include "core/SxBoundingBox.h"

#include <juce_graphics/juce_graphics.h>

// A rectangle placed on the picture: centre, size (the stored keys call it "scale") and rotation,
// with the four corners and a cached mapping from picture points into the rectangle's unit square.
//
// Rotation sense: the point at offset (dx, dy) in the item's own frame (dx along the width, dy along
// the height, y downwards) lies at (cx + dx*cos + dy*sin, cy - dx*sin + dy*cos).
//
// The members after `scale` are derived. Whoever changes `center`, `orientation` or `scale`
// (directly, through rescale or through dragHandle) calls updateCorners() afterwards; the hit tests,
// handle positions, bounds and overlap tests read the cached values as they stand.
class SxTransform
{
public:
    SxTransform() = default;
    SxTransform (const SxTransform&) = default;
    SxTransform& operator= (const SxTransform&) = default;
    virtual ~SxTransform() = default;

    // Recomputes the corners and the unit-square mapping from centre, size and orientation. A zero
    // width or height gives a finite, degenerate mapping under which nothing is inside.
    virtual void updateCorners();

    // Carries centre and size from a picture of oldSize to one of newSize with rescalePoint's mode
    // (1 stretch, 2 fill, 3 fit, 4 fit centred). New size first, old size second. Corners stay stale.
    virtual void rescale (juce::Point<float> newSize, juce::Point<float> oldSize, int rescaleMode);

    // Integer box of the corners: (minX, minY, maxX - 1, maxY - 1), minima starting at 50000 and
    // maxima at 0, each new extreme truncated toward zero.
    SxBoundingBox getBounds() const;

    void getSinCos (float& sinOut, float& cosOut) const;

    // Resizes by dragging handle 0..3 (corners 0..3) or 4..7 (top, bottom, left, right edge middle)
    // to a picture position. The opposite corner or edge stays; with `constrain` a corner keeps the
    // width-to-height ratio and an edge grows symmetrically about the centre. Sizes never fall below
    // the minimum. Corners stay stale.
    void dragHandle (int handle, juce::Point<float> position, bool constrain, juce::Point<float> minimumSize);
    void dragHandle (int handle, float x, float y, bool constrain, float minimumWidth, float minimumHeight);

    // Picture point to (u, v) in the unit square (u from corner 0 towards corner 2, v from corner 0
    // towards corner 1), from the cached mapping.
    juce::Point<float> mapToUnitSquare (juce::Point<float> picturePoint) const;
    void mapToUnitSquare (float& x, float& y) const;

    // (u, v) to the picture point lerp (lerp (c0, c1, v), lerp (c2, c3, v), u), from the corners.
    juce::Point<float> mapFromUnitSquare (juce::Point<float> uv) const;
    void mapFromUnitSquare (float& u, float& v) const;

    // True when the cached mapping spans an area (non-zero width and height when last updated).
    bool hasArea() const noexcept { return invTopLength != 0.0f && invSideScale != 0.0f; }

    juce::Point<float> center { 0.0f, 0.0f };
    double orientation = 0.0;
    juce::Point<float> scale { 100.0f, 100.0f };

    // Corner 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right, as they lie at orientation 0.
    juce::Point<float> corners[4] {};

    float shearTerm = 0.0f, bilinearU = 0.0f, bilinearV = 0.0f;
    juce::Point<float> mapOrigin { 0.0f, 0.0f };
    float invTopLength = 0.0f;
    juce::Point<float> topAxis { 0.0f, 0.0f };
    float invSideScale = 0.0f;
};
