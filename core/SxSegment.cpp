/*
 * Plane segment geometry: saving and loading the two ends as a nested property set, filling the
 * direction cache, an exact integer crossing test, point and segment distances, stretching a
 * segment to a box, and building segments from placement and box edges. intersect underlies
 * distanceToSegment and, through intersectSegment, extendToBox. Only updateGeometry writes the
 * cache that toLocalCoordinates and distanceSquaredTo read, so it has to run again after the ends
 * change.
 */
#include "core/SxSegment.h"

#include "core/SxGeometryMath.h"
#include "core/SxNestedSet.h"
#include "core/SxPlacement.h"

#include <cmath>

void SxSegment::saveToPropertySet (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet nested;
    nested.setFloat ("mPt1.x", mPt1.x);
    nested.setFloat ("mPt1.y", mPt1.y);
    nested.setFloat ("mPt2.x", mPt2.x);
    nested.setFloat ("mPt2.y", mPt2.y);
    sxnested::store (parent, key, nested);
}

void SxSegment::loadFromPropertySet (const SxPropertySet& parent, const juce::String& key)
{
    SxPropertySet nested;
    // A missing key leaves both ends as they were rather than zeroing them.
    if (! sxnested::fetch (parent, key, nested))
        return;

    mPt1 = { sxnested::readFloat (nested, "mPt1.x"), sxnested::readFloat (nested, "mPt1.y") };
    mPt2 = { sxnested::readFloat (nested, "mPt2.x"), sxnested::readFloat (nested, "mPt2.y") };
}

void SxSegment::updateGeometry()
{
    // Example: (0,0) to (0,5) becomes (0,0) to (0.01,5), giving dx = 0.01, dy = 5 and a length of
    // about 5.00001; a point segment gets both nudges and a length of about 0.0141.
    if (mPt1.x == mPt2.x)
        mPt2.x += 0.01f;
    if (mPt1.y == mPt2.y)
        mPt2.y += 0.01f;

    dx = (double) mPt2.x - mPt1.x;
    dy = (double) mPt2.y - mPt1.y;
    length = std::sqrt (dx * dx + dy * dy);
    // At coordinates where 0.01 is below the float spacing the nudge cannot separate the ends.
    invLength = length > 0.0 ? 1.0 / length : 0.0;
    unitX = dx * invLength;
    unitY = dy * invLength;
}

bool SxSegment::intersect (SxSegment other, juce::Point<float>& crossing) const
{
    // The products reach the sixth power of 2^40 at most, so 128-bit arithmetic never overflows;
    // for picture coordinates the results equal those of plain 64-bit arithmetic.
    using Wide = __int128;
    const Wide x1 = sxgeom::truncToInt64Capped (mPt1.x), y1 = sxgeom::truncToInt64Capped (mPt1.y);
    const Wide x2 = sxgeom::truncToInt64Capped (mPt2.x), y2 = sxgeom::truncToInt64Capped (mPt2.y);
    const Wide x3 = sxgeom::truncToInt64Capped (other.mPt1.x), y3 = sxgeom::truncToInt64Capped (other.mPt1.y);
    const Wide x4 = sxgeom::truncToInt64Capped (other.mPt2.x), y4 = sxgeom::truncToInt64Capped (other.mPt2.y);

    auto sameSign = [] (Wide a, Wide b) { return (a < 0) == (b < 0); };

    // a1, b1 and c1 describe the line through this segment as a1·x + b1·y + c1 = 0. r3 and r4 put
    // the other segment's ends into it, and two non-zero results of one sign mean both ends lie on
    // one side. A zero result is an end on the line, so touching still passes.
    const Wide a1 = y2 - y1, b1 = x1 - x2, c1 = x2 * y1 - x1 * y2;
    const Wide r3 = a1 * x3 + b1 * y3 + c1, r4 = a1 * x4 + b1 * y4 + c1;
    if (r3 != 0 && r4 != 0 && sameSign (r3, r4))
        return false;

    const Wide a2 = y4 - y3, b2 = x3 - x4, c2 = x4 * y3 - x3 * y4;
    const Wide r1 = a2 * x1 + b2 * y1 + c2, r2 = a2 * x2 + b2 * y2 + c2;
    if (r1 != 0 && r2 != 0 && sameSign (r1, r2))
        return false;

    // Zero when the lines are parallel; collinear segments pass both side tests with all results
    // zero and stop here.
    const Wide denom = a1 * b2 - a2 * b1;
    if (denom == 0)
        return false;

    // Adding half of |denom| with the numerator's sign makes the truncating division round halves
    // away from zero. Example: (0,0)-(4,4) against (0,4)-(4,0) gives denom -32, offset 16 and both
    // numerators -64, so each coordinate is (-64 - 16) / -32 = 2.
    const Wide offset = (denom < 0 ? -denom : denom) / 2;
    auto rounded = [denom, offset] (Wide num) { return (num < 0 ? num - offset : num + offset) / denom; };

    crossing = { (float) rounded (b1 * c2 - b2 * c1), (float) rounded (a2 * c1 - a1 * c2) };
    return true;
}

double SxSegment::distanceToPoint (float x, float y) const
{
    const float ddx = mPt2.x - mPt1.x, ddy = mPt2.y - mPt1.y;
    const float lengthSquared = ddx * ddx + ddy * ddy;
    // A zero-length segment gets t = -1, so its distance is measured to mPt1; the negated test
    // below also sends a NaN t there.
    const float t = lengthSquared != 0.0f ? ((x - mPt1.x) * ddx + (y - mPt1.y) * ddy) / lengthSquared : -1.0f;

    juce::Point<float> nearest;
    if (! (t >= 0.0f))
        nearest = mPt1;
    else if (t > 1.0f)
        nearest = mPt2;
    else
        nearest = { mPt1.x + t * ddx, mPt1.y + t * ddy };

    const float ex = x - nearest.x, ey = y - nearest.y;
    return (double) std::sqrt (ex * ex + ey * ey);
}

double SxSegment::distanceToSegment (SxSegment other) const
{
    juce::Point<float> ignored;
    if (intersect (other, ignored))
        return 0.0;

    // The starting value caps the result at 65535 when every end distance is larger.
    double best = 65535.0;
    best = std::min (best, other.distanceToPoint (mPt1.x, mPt1.y));
    best = std::min (best, other.distanceToPoint (mPt2.x, mPt2.y));
    best = std::min (best, distanceToPoint (other.mPt1.x, other.mPt1.y));
    best = std::min (best, distanceToPoint (other.mPt2.x, other.mPt2.y));
    return best;
}

void SxSegment::toLocalCoordinates (juce::Point<float>& p) const
{
    const double px = (double) p.x - mPt1.x, py = (double) p.y - mPt1.y;
    p = { (float) (px * unitX + py * unitY), (float) (unitX * py - unitY * px) };
}

double SxSegment::distanceSquaredTo (juce::Point<float> p) const
{
    const double px = (double) p.x - mPt1.x, py = (double) p.y - mPt1.y;
    const double along = px * unitX + py * unitY;

    if (along < 0.0)
        return px * px + py * py;

    // Example: unit (1, 0), length 10 and p (12, 1) give along 12, so the result is the squared
    // distance to mPt2, 4 + 1 = 5.
    if (along > length)
    {
        const double qx = (double) p.x - mPt2.x, qy = (double) p.y - mPt2.y;
        return qx * qx + qy * qy;
    }

    const double across = unitX * py - unitY * px;
    return across * across;
}

void SxSegment::extendToBox (SxBoundingBox box)
{
    const juce::Point<float> middle { (mPt1.x + mPt2.x) * 0.5f, (mPt1.y + mPt2.y) * 0.5f };
    if (! box.contains (middle.x, middle.y))
        return;

    const auto direction = mPt2 - mPt1;
    const float len = std::sqrt (direction.x * direction.x + direction.y * direction.y);
    if (! (len > 0.0f) || ! std::isfinite (len))
        return; // a point has no line to extend along

    const auto unit = direction / len;
    juce::Point<float> crossing;

    // Rays 5000 units long run from the midpoint in each direction. The first box edge each ray
    // crosses becomes the new end, and an end stays where it was when its ray crosses no edge.
    if (intersectSegment (box, SxSegment (middle, middle - unit * 5000.0f), crossing))
        mPt1 = crossing;
    if (intersectSegment (box, SxSegment (middle, middle + unit * 5000.0f), crossing))
        mPt2 = crossing;
}

SxSegment SxSegment::fromPlacementEdge (const SxPlacement& placement, int edge)
{
    static constexpr int ends[4][2] = { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 } };
    // Out-of-range edges are clamped, so 7 gives the top edge and -1 the left.
    const int e = juce::jlimit (0, 3, edge);
    return SxSegment (placement.corners[ends[e][0]], placement.corners[ends[e][1]]);
}

void getBoxEdges (const SxBoundingBox& box, SxSegment (&edges)[4])
{
    edges[0] = { box.x0, box.y0, box.x1, box.y0 };
    edges[1] = { box.x1, box.y0, box.x1, box.y1 };
    edges[2] = { box.x1, box.y1, box.x0, box.y1 };
    edges[3] = { box.x0, box.y1, box.x0, box.y0 };
}

bool intersectSegment (const SxBoundingBox& box, SxSegment segment, juce::Point<float>& crossing)
{
    SxSegment edges[4];
    getBoxEdges (box, edges);

    for (auto& edge : edges)
        if (segment.intersect (edge, crossing))
            return true;

    return false;
}
