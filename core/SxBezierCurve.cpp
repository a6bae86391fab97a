/*
 * Cubic Bezier chains in which each point holds an anchor and two handles. getSegment pairs a
 * point's leaving handle with the next point's arriving handle, wrapping to the first point on a
 * closed curve. SxBezierSegment turns its four control points into polynomial coefficients that
 * pointAt evaluates. flatten samples every piece into a polyline, rescale stretches all points,
 * and the property-set pair writes and reads the points under numbered keys.
 */
#include "core/SxBezierCurve.h"

#include "core/SxBoundingBox.h"
#include "core/SxNestedSet.h"

#include <cmath>

void SxBezierPoint::rescale (juce::Point<float> newSize, juce::Point<float> oldSize)
{
    // A zero old size has no factor; the point stays rather than becoming infinite.
    if (oldSize.x == 0.0f || oldSize.y == 0.0f)
        return;

    // Mode 1 stretches each axis by its own factor, newSize / oldSize.
    for (auto* p : { &mAnchor, &mHandle1, &mHandle2 })
        rescalePoint (*p, newSize, oldSize, 1);
}

SxBezierSegment::SxBezierSegment (juce::Point<float> p0, juce::Point<float> c1, juce::Point<float> c2, juce::Point<float> p3)
    : P0 (p0), C1 (c1), C2 (c2), P3 (p3)
{
    // The power-basis form of the cubic; for example x values 0, 1, 2, 3 give c = 3, b = 0 and a =
    // 0, so x(t) = 3t, a line traced at constant speed.
    cx = 3.0 * ((double) C1.x - P0.x);
    bx = 3.0 * ((double) C2.x - C1.x) - cx;
    ax = (double) P3.x - P0.x - cx - bx;
    cy = 3.0 * ((double) C1.y - P0.y);
    by = 3.0 * ((double) C2.y - C1.y) - cy;
    ay = (double) P3.y - P0.y - cy - by;
}

juce::Point<float> SxBezierSegment::pointAt (double t) const
{
    const double t2 = t * t, t3 = t2 * t;
    // At t = 0 this gives P0; at t = 1 the sum a + b + c + P0 equals P3.
    return { (float) (ax * t3 + bx * t2 + cx * t + P0.x), (float) (ay * t3 + by * t2 + cy * t + P0.y) };
}

SxBezierSegment SxBezierCurve::getSegment (int index) const
{
    const int count = (int) points.size();
    if (index < 0 || index >= count)
        return {};

    const auto& p = points[(size_t) index];
    // A lone point has no neighbour, so its piece starts and ends on the anchor.
    if (count == 1)
        return { p.mAnchor, p.mHandle2, p.mAnchor, p.mAnchor };

    if (index == count - 1)
    {
        if (closed)
            return { p.mAnchor, p.mHandle2, points[0].mHandle1, points[0].mAnchor };
        // On an open curve the last point has no piece after it, so a collapsed one is returned.
        return { p.mAnchor, p.mHandle2, p.mAnchor, p.mAnchor };
    }

    const auto& next = points[(size_t) index + 1];
    return { p.mAnchor, p.mHandle2, next.mHandle1, next.mAnchor };
}

void SxBezierCurve::flatten (float stepsPerSegment, std::vector<juce::Point<float>>& out) const
{
    if (points.empty())
        return;

    // A non-positive count would never advance t; a huge one would exhaust memory.
    double steps = stepsPerSegment;
    // Written negated so that a NaN also falls back to 1.
    if (! (steps > 0.0))
        steps = 1.0;
    steps = std::min (steps, 100000.0);

    const double step = 1.0 / steps;
    // An open curve of n points has n - 1 pieces and a closed one has n; a single point still
    // gives one collapsed piece.
    const int segmentCount = std::max (1, (int) points.size() - (closed ? 0 : 1));
    const size_t first = out.size();

    for (int i = 0; i < segmentCount; ++i)
    {
        const auto segment = getSegment (i);
        // The tenth-of-a-step slack keeps t = 1 despite rounding; 4 steps yield t = 0, 0.25, 0.5,
        // 0.75 and 1, so neighbouring pieces repeat their shared end.
        for (double t = 0.0; t <= 1.0 + 0.1 * step; t += step)
            out.push_back (segment.pointAt (t));
    }

    // Only points appended by this call are checked; the start is repeated at the end unless the
    // last point already equals it.
    if (closed && out.size() > first)
    {
        const auto start = out[first];
        if (out.back().x != start.x || out.back().y != start.y)
            out.push_back (start);
    }
}

int SxBezierCurve::rescale (juce::Point<float> newSize, juce::Point<float> oldSize)
{
    for (auto& p : points)
        p.rescale (newSize, oldSize);
    // Every point is rescaled, even when oldSize has a zero axis and the points therefore stay as
    // they are.
    return (int) points.size();
}

void SxBezierCurve::saveToPropertySet (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setBool ("Closed", closed);
    nested.setBool ("PositivePath", positivePath);
    nested.setInt ("PointCount", (int) points.size());

    for (size_t i = 0; i < points.size(); ++i)
    {
        // The prefix is the index as decimal text, so point 3's anchor x is stored under
        // "3mAnchor.x".
        const juce::String prefix (i);
        const auto& p = points[i];
        nested.setFloat (prefix + "mAnchor.x", p.mAnchor.x);
        nested.setFloat (prefix + "mAnchor.y", p.mAnchor.y);
        nested.setFloat (prefix + "mHandle1.x", p.mHandle1.x);
        nested.setFloat (prefix + "mHandle1.y", p.mHandle1.y);
        nested.setFloat (prefix + "mHandle2.x", p.mHandle2.x);
        nested.setFloat (prefix + "mHandle2.y", p.mHandle2.y);
    }

    sxnested::store (parent, key, nested);
}

void SxBezierCurve::loadFromPropertySet (const SxPropertySet& parent, const juce::String& key)
{
    SxPropertySet nested;
    if (! sxnested::fetch (parent, key, nested))
        return;

    // Flags are read as integers, and any non-zero value counts as true.
    closed = nested.getIntValue ("Closed", 0) != 0;
    positivePath = nested.getIntValue ("PositivePath", 0) != 0;
    points.clear();

    // The stored count is capped before it is used to reserve memory.
    const int count = sxnested::cappedCount (nested, nested.getIntValue ("PointCount", 0));
    points.reserve ((size_t) count);

    auto read = [&nested] (const juce::String& prefix, const char* name)
    {
        return juce::Point<float> (sxnested::readFloat (nested, prefix + name + ".x"),
                                   sxnested::readFloat (nested, prefix + name + ".y"));
    };

    for (int i = 0; i < count; ++i)
    {
        const juce::String prefix (i);
        points.push_back ({ read (prefix, "mAnchor"), read (prefix, "mHandle1"), read (prefix, "mHandle2") });
    }
}
