#pragma once

#include <juce_graphics/juce_graphics.h>

// A float box with inclusive edges: x0 left, y0 top, x1 right, y1 bottom. The empty box is the
// sentinel (50000, 50000, -50000, -50000); an all-zero box also counts as empty for contains,
// isEmpty, intersectWith, expand and intersects (addPoint and addBox see only the sentinel).
struct SxBoundingBox
{
    float x0 = 50000.0f, y0 = 50000.0f, x1 = -50000.0f, y1 = -50000.0f;

    SxBoundingBox() noexcept = default;
    SxBoundingBox (float left, float top, float right, float bottom) noexcept
        : x0 (left), y0 (top), x1 (right), y1 (bottom) {}

    static const SxBoundingBox empty;

    bool isSentinel() const noexcept;
    bool isAllZero() const noexcept;

    bool contains (float x, float y) const noexcept;
    bool isEmpty() const noexcept;
    void intersectWith (SxBoundingBox other) noexcept;
    void intersectWith (float left, float top, float right, float bottom) noexcept { intersectWith ({ left, top, right, bottom }); }
    void expand (float amount) noexcept;
    void addPoint (float x, float y) noexcept;
    void addBox (SxBoundingBox other) noexcept;
    bool intersects (SxBoundingBox other) const noexcept;
    void fitKeepingAspect (SxBoundingBox target) noexcept;
    void coverKeepingAspect (SxBoundingBox target) noexcept;

    float getWidth() const noexcept  { return x1 - x0; }
    float getHeight() const noexcept { return y1 - y0; }

    bool operator== (const SxBoundingBox& o) const noexcept { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
    bool operator!= (const SxBoundingBox& o) const noexcept { return ! operator== (o); }
};

// Carries a position from a picture of oldSize to one of newSize. Modes: 1 stretch, 2 fill
// (larger factor), 3 fit (smaller factor), 4 fit centred (positions only); others leave it.
void rescalePoint (juce::Point<float>& p, juce::Point<float> newSize, juce::Point<float> oldSize, int mode);
void rescalePoint (juce::Point<float>& p, float newWidth, float newHeight, float oldWidth, float oldHeight, int mode);
void rescalePoint (float& x, float& y, float newWidth, float newHeight, float oldWidth, float oldHeight, int mode);

// Small point operations.
void normaliseVector (float& x, float& y, float& z);
juce::Point<float> rotatePoint (juce::Point<float> p, float angle);
juce::Point<float> midPoint (juce::Point<float> a, juce::Point<float> b);
float squaredDistance (juce::Point<float> a, juce::Point<float> b);
float pointDistance (juce::Point<float> a, juce::Point<float> b);
inline float squareOf (float x) noexcept { return x * x; }
// P in the frame of segment A->B, in units of its length: (along, across).
juce::Point<float> pointInSegmentFrame (juce::Point<float> a, juce::Point<float> b, juce::Point<float> p);

// Truncates toward zero, first limiting the value to +-2^30 and mapping NaN to 0, so that a
// wild float never turns into undefined behaviour when it becomes a pixel coordinate.
inline int sxTruncToInt (float v) noexcept
{
    if (! (v == v)) return 0;
    if (v > 1073741824.0f) return 1073741824;
    if (v < -1073741824.0f) return -1073741824;
    return (int) v;
}

inline int sxTruncToInt (double v) noexcept
{
    if (! (v == v)) return 0;
    if (v > 1073741824.0) return 1073741824;
    if (v < -1073741824.0) return -1073741824;
    return (int) v;
}
