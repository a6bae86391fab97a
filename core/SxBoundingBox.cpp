/*
 * Axis-aligned float boxes with two empty states: the inverted sentinel at plus and minus 50000,
 * which addPoint and addBox grow from, and the all-zero box. Queries treat either one as empty.
 * intersectWith clamps edges into another box, while fitKeepingAspect and coverKeepingAspect place
 * a box of the same aspect inside or around a target. Free helpers rescale points by mode, rotate
 * them, measure distances and project a point onto a segment.
 */
#include "core/SxBoundingBox.h"

#include <cmath>

// Inverted, so the first point or box added replaces it outright.
const SxBoundingBox SxBoundingBox::empty { 50000.0f, 50000.0f, -50000.0f, -50000.0f };

bool SxBoundingBox::isSentinel() const noexcept
{
    return x0 == empty.x0 && y0 == empty.y0 && x1 == empty.x1 && y1 == empty.y1;
}

bool SxBoundingBox::isAllZero() const noexcept
{
    return x0 == 0.0f && y0 == 0.0f && x1 == 0.0f && y1 == 0.0f;
}

bool SxBoundingBox::isEmpty() const noexcept
{
    return isSentinel() || isAllZero();
}

bool SxBoundingBox::contains (float x, float y) const noexcept
{
    if (isEmpty())
        return false;
    return x0 <= x && x <= x1 && y0 <= y && y <= y1;
}

void SxBoundingBox::intersectWith (SxBoundingBox other) noexcept
{
    // An empty box simply takes on the other box.
    if (isEmpty())
    {
        *this = other;
        return;
    }
    // Each edge is clamped into the other box's range, so boxes that do not overlap collapse onto
    // an edge instead of turning inside out: x 0..10 against 20..30 becomes 20..20.
    x1 = std::max (std::min (x1, other.x1), other.x0);
    x0 = std::min (std::max (x0, other.x0), other.x1);
    y0 = std::min (std::max (y0, other.y0), other.y1);
    y1 = std::max (std::min (y1, other.y1), other.y0);
}

void SxBoundingBox::expand (float amount) noexcept
{
    if (isEmpty())
        return;
    x0 -= amount;
    y0 -= amount;
    x1 += amount;
    y1 += amount;
}

void SxBoundingBox::addPoint (float x, float y) noexcept
{
    // Only the sentinel counts as empty here, so an all-zero box grows from the origin: adding (5,
    // 5) gives 0..5.
    if (isSentinel())
    {
        *this = { x, y, x, y };
        return;
    }
    x0 = std::min (x, x0);
    x1 = std::max (x, x1);
    y0 = std::min (y, y0);
    y1 = std::max (y, y1);
}

void SxBoundingBox::addBox (SxBoundingBox other) noexcept
{
    if (isSentinel())
    {
        *this = other;
        return;
    }
    x0 = std::min (x0, other.x0);
    y0 = std::min (y0, other.y0);
    x1 = std::max (x1, other.x1);
    y1 = std::max (y1, other.y1);
}

bool SxBoundingBox::intersects (SxBoundingBox other) const noexcept
{
    if (isEmpty())
        return false;
    // A box turned inside out never intersects anything.
    if (x1 < x0 || y1 < y0 || other.x1 < other.x0 || other.y1 < other.y0)
        return false;

    // Edges are truncated to integers, and boxes that only touch still count as intersecting.
    const int ax0 = sxTruncToInt (x0), ay0 = sxTruncToInt (y0), ax1 = sxTruncToInt (x1), ay1 = sxTruncToInt (y1);
    const int bx0 = sxTruncToInt (other.x0), by0 = sxTruncToInt (other.y0), bx1 = sxTruncToInt (other.x1), by1 = sxTruncToInt (other.y1);
    return std::min (ay1, by1) >= std::max (ay0, by0) && std::min (ax1, bx1) >= std::max (ax0, bx0);
}

void SxBoundingBox::fitKeepingAspect (SxBoundingBox target) noexcept
{
    // 64-bit products: a box of 2^30 pixels times a target of 2^30 must not overflow.
    const juce::int64 w = sxTruncToInt (x1 - x0), h = sxTruncToInt (y1 - y0);
    const juce::int64 tw = sxTruncToInt (target.x1 - target.x0), th = sxTruncToInt (target.y1 - target.y0);
    if (w == 0 || h == 0)
        return;

    // The width is tried first and the height takes over if that is too tall; a 200 x 100 box in a
    // 100 x 100 target gives 100 x 50, placed at 0, 25 to 100, 75.
    juce::int64 nh = tw * h / w, nw;
    if (nh > th)
    {
        nh = th;
        nw = th * w / h;
    }
    else
    {
        nw = tw;
    }

    const juce::int64 left = (tw - nw) / 2, top = (th - nh) / 2;
    x0 = (float) left;
    y0 = (float) top;
    x1 = (float) (left + nw);
    y1 = (float) (top + nh);
}

void SxBoundingBox::coverKeepingAspect (SxBoundingBox target) noexcept
{
    // Sizes are inclusive pixel counts; box 0..199 by 0..99 over target 0..99 by 0..99 becomes
    // -50..149 by 0..99.
    const double w = sxTruncToInt (x1 - x0 + 1.0f), h = sxTruncToInt (y1 - y0 + 1.0f);
    const double tw = sxTruncToInt (target.x1 - target.x0 + 1.0f), th = sxTruncToInt (target.y1 - target.y0 + 1.0f);
    if (w == 0.0 || h == 0.0)
        return;

    const double ratio = w / h;
    double nw = tw, nh = tw / ratio;
    if (th > nh)
    {
        nw = ratio * th;
        nh = th;
    }

    const double left = target.x0 - (nw - tw) * 0.5;
    const double top = target.y0 - (nh - th) * 0.5;
    x0 = (float) left;
    x1 = (float) (left + nw - 1.0);
    y0 = (float) top;
    y1 = (float) (top + nh - 1.0);
}

// Mode 1 scales each axis on its own, 2 uses the larger factor, 3 the smaller, and 4 the smaller
// with the result centred; any other mode leaves the point as it is.
void rescalePoint (float& x, float& y, float newWidth, float newHeight, float oldWidth, float oldHeight, int mode)
{
    const float fx = newWidth / oldWidth, fy = newHeight / oldHeight;
    switch (mode)
    {
        case 1: x *= fx; y *= fy; break;
        case 2: { const float f = std::max (fx, fy); x *= f; y *= f; break; }
        case 3: { const float f = std::min (fx, fy); x *= f; y *= f; break; }
        case 4:
        {
            const float f = std::min (fx, fy);
            const float xf = x * f, yf = y * f;
            // For example old 100 x 50, new 200 x 200: f = 2, the offsets are 0 and 50, and (10,
            // 10) becomes (20, 70).
            x = (float) (((double) newWidth - (double) oldWidth * (double) f) * 0.5 + (double) xf);
            y = (float) (((double) newHeight - (double) oldHeight * (double) f) * 0.5 + (double) yf);
            break;
        }
        default: break;
    }
}

void rescalePoint (juce::Point<float>& p, float newWidth, float newHeight, float oldWidth, float oldHeight, int mode)
{
    rescalePoint (p.x, p.y, newWidth, newHeight, oldWidth, oldHeight, mode);
}

void rescalePoint (juce::Point<float>& p, juce::Point<float> newSize, juce::Point<float> oldSize, int mode)
{
    rescalePoint (p.x, p.y, newSize.x, newSize.y, oldSize.x, oldSize.y, mode);
}

void normaliseVector (float& x, float& y, float& z)
{
    const float len = std::sqrt (x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
}

juce::Point<float> rotatePoint (juce::Point<float> p, float angle)
{
    const float c = std::cos (angle), s = std::sin (angle);
    // For example (1, 0) rotated by a quarter turn (pi / 2) gives (0, -1).
    return { p.x * c + p.y * s, p.y * c - p.x * s };
}

juce::Point<float> midPoint (juce::Point<float> a, juce::Point<float> b)
{
    return { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f };
}

float squaredDistance (juce::Point<float> a, juce::Point<float> b)
{
    return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
}

float pointDistance (juce::Point<float> a, juce::Point<float> b)
{
    return std::sqrt (squaredDistance (a, b));
}

juce::Point<float> pointInSegmentFrame (juce::Point<float> a, juce::Point<float> b, juce::Point<float> p)
{
    const float l2 = squaredDistance (a, b);
    // `along` is 0 at a and 1 at b; `across` is the signed distance from the line divided by the
    // segment length, so a = (0, 0), b = (2, 0), p = (1, 1) gives (0.5, 0.5).
    const float along = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / l2;
    const float across = ((p.y - a.y) * (b.x - a.x) - (p.x - a.x) * (b.y - a.y)) / l2;
    return { along, across };
}
