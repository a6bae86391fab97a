/*
 * Keeps the geometry of a rotated rectangle. updateCorners derives the four corners from centre,
 * size and orientation, and caches the terms that map picture points into the rectangle's unit
 * square. rescale and dragHandle change only centre and size, so updateCorners must run after
 * them. mapToUnitSquare reads only the cached terms and mapFromUnitSquare only the corners, so
 * both reflect the last updateCorners. getBounds boxes the corners and getSinCos evaluates the
 * orientation.
 */
#include "core/SxTransform.h"

#include "core/SxGeometryMath.h"

#include <cmath>

void SxTransform::updateCorners()
{
    const double s = std::sin (orientation);
    const double c = std::cos (orientation);
    const float w = scale.x, h = scale.y;
    const float cx = center.x, cy = center.y;

    // a and b are half the height along the rotated height axis, and e and d half the width along
    // the rotated width axis. At orientation 0, size 100 x 50 and centre (0, 0), a = 0, b = -25, e
    // = 50 and d = 0, so corner 0 is (-50, -25) and corner 3 is (50, 25).
    const float a = (float) (h * s * -0.5);
    const float b = (float) (h * c * -0.5);
    const float e = (float) (w * c * 0.5);
    const float d = (float) (w * s * -0.5);

    corners[0] = { cx + a - e, cy + b - d };
    corners[1] = { cx - a - e, cy - b - d };
    corners[2] = { cx + a + e, cy + b + d };
    corners[3] = { cx - a + e, cy - b + d };

    // Corner 0 is the origin of the mapping and the top edge from 0 to 2 its first axis.
    // Coordinates are taken along and across that edge, divided by its length.
    mapOrigin = corners[0];
    const float topX = corners[2].x - corners[0].x;
    const float topY = corners[2].y - corners[0].y;
    const double length = std::sqrt ((double) topX * topX + (double) topY * topY);

    shearTerm = bilinearU = bilinearV = 0.0f;
    invSideScale = 0.0f;

    // The negated comparison also catches a NaN length.
    if (! (length > 0.0) || ! std::isfinite (length))
    {
        // No width: keep the axis the width would have so the cache stays finite; nothing is inside.
        invTopLength = 0.0f;
        topAxis = { (float) c, (float) -s };
        return;
    }

    invTopLength = (float) (1.0 / length);
    topAxis = { (float) (topX / length), (float) (topY / length) };

    // Expresses a corner in the frame of the top edge scaled to unit length, in which corner 2 is
    // (1, 0). For 100 x 50 at orientation 0, corner 1 comes out as (0, 0.5).
    auto normalised = [this, length] (juce::Point<float> p, float& along, float& across)
    {
        const float dx = p.x - mapOrigin.x, dy = p.y - mapOrigin.y;
        along = (float) ((dx * topAxis.x + dy * topAxis.y) / length);
        across = (float) ((dy * topAxis.x - dx * topAxis.y) / length);
    };

    // Only corners 1 and 3 are needed, since corner 0 is (0, 0) and corner 2 is (1, 0) in this
    // frame.
    float x1, y1, x3, y3;
    normalised (corners[1], x1, y1);
    normalised (corners[3], x3, y3);

    if (y1 == 0.0f || ! std::isfinite (y1))
        return; // no height: invSideScale stays 0

    // For the rectangles built above, x1 = 0, x3 = 1 and y3 = y1, so k = 1 and shearTerm,
    // bilinearU and bilinearV are zero up to rounding. For example, 100 x 50 gives y1 = y3 = 0.5.
    const float k = y3 / y1;
    shearTerm = -x1;
    bilinearU = k != 0.0f ? ((x3 - x1 * k) - 1.0f) / k : 0.0f;
    bilinearV = k - 1.0f;
    // Turns a picture distance across the top edge into a fraction of the height: 1/100 * 1/0.5 =
    // 1/50 for the 100 x 50 example.
    invSideScale = invTopLength * (1.0f / y1);
}

void SxTransform::rescale (juce::Point<float> newSize, juce::Point<float> oldSize, int rescaleMode)
{
    // The orientation is left as it is.
    rescalePoint (center, newSize, oldSize, rescaleMode);
    rescalePoint (scale, newSize, oldSize, rescaleMode);
}

SxBoundingBox SxTransform::getBounds() const
{
    // Each comparison is made against the value already truncated, so a corner at x 10.7 sets maxX
    // to 10 and the box ends at 9.
    int minX = 50000, minY = 50000, maxX = 0, maxY = 0;

    for (auto& p : corners)
    {
        if (p.x < (float) minX) minX = sxTruncToInt (p.x);
        if (p.y < (float) minY) minY = sxTruncToInt (p.y);
        if (p.x > (float) maxX) maxX = sxTruncToInt (p.x);
        if (p.y > (float) maxY) maxY = sxTruncToInt (p.y);
    }

    return { (float) minX, (float) minY, (float) (maxX - 1), (float) (maxY - 1) };
}

void SxTransform::getSinCos (float& sinOut, float& cosOut) const
{
    sinOut = (float) std::sin (orientation);
    cosOut = (float) std::cos (orientation);
}

void SxTransform::dragHandle (int handle, float x, float y, bool constrain, float minimumWidth, float minimumHeight)
{
    dragHandle (handle, { x, y }, constrain, { minimumWidth, minimumHeight });
}

void SxTransform::dragHandle (int handle, juce::Point<float> position, bool constrain, juce::Point<float> minimumSize)
{
    if (handle < 0 || handle > 7)
        return;

    const float w = scale.x, h = scale.y;
    const float s = (float) std::sin (orientation);
    const float c = (float) std::cos (orientation);
    // ex and ey are the unit width and height directions in the picture, so the offset (dx, dy)
    // lies at centre + ex * dx + ey * dy, as the rotation sense requires.
    const juce::Point<float> ex { c, -s }, ey { s, c };

    juce::Point<float> reference;
    // The reference is the point that stays put: the diagonally opposite corner for handles 0 to
    // 3, and the middle of the opposite edge for 4 to 7. Handle 4 (top), for example, keeps the
    // bottom middle at centre + ey * h / 2.
    switch (handle)
    {
        case 0: reference = corners[3]; break;
        case 1: reference = corners[2]; break;
        case 2: reference = corners[1]; break;
        case 3: reference = corners[0]; break;
        case 4: reference = center + ey * (h * 0.5f); break;
        case 5: reference = center - ey * (h * 0.5f); break;
        case 6: reference = center + ex * (w * 0.5f); break;
        default: reference = center - ex * (w * 0.5f); break;
    }

    // Projects the drag onto the item's own axes, so the new size is the distance from the fixed
    // reference measured in the item's frame.
    const auto d = position - reference;
    const float alongWidth = d.x * ex.x + d.y * ex.y;
    const float alongHeight = d.x * ey.x + d.y * ey.y;

    const bool left = handle == 0 || handle == 1 || handle == 6;
    const bool top = handle == 0 || handle == 2 || handle == 4;
    const bool changesWidth = handle <= 3 || handle >= 6;
    const bool changesHeight = handle <= 5;

    float newW = w, newH = h;
    if (changesWidth)
        newW = std::max (left ? -alongWidth : alongWidth, minimumSize.x);
    if (changesHeight)
        newH = std::max (top ? -alongHeight : alongHeight, minimumSize.y);

    if (handle <= 3)
    {
        // The ratio is only meaningful for a size with area; a flat item resizes freely.
        if (constrain && w != 0.0f && h != 0.0f && std::isfinite (w / h))
        {
            const float ratio = w / h;
            // Whichever side grew more relative to the ratio wins and the other side follows it.
            // With w:h = 2:1, newW 80 and newH 30 give |80| > |60|, so newH becomes 40.
            if (std::abs (newW) > std::abs (newH * ratio))
                newH = (newH < 0.0f ? -1.0f : 1.0f) * std::abs (newW / ratio);
            else
                newW = (newW < 0.0f ? -1.0f : 1.0f) * std::abs (newH * ratio);
        }

        const float signX = left ? -1.0f : 1.0f;
        const float signY = top ? -1.0f : 1.0f;
        // Moves the centre by half the size change, away from the fixed corner, so that corner
        // stays where it was. Growing the width by 20 from a right handle moves the centre 10
        // along ex.
        center += ex * (signX * (newW - w) * 0.5f) + ey * (signY * (newH - h) * 0.5f);
        scale = { newW, newH };
        return;
    }

    // Under constrain an edge handle keeps the centre where it is. The change at the dragged edge
    // is mirrored at the opposite edge, so the size grows by twice newW - w (or newH - h).
    if (constrain)
    {
        // Both edges move; the result keeps the minimum like the one-sided drag does.
        if (changesWidth)
            scale.x = std::max (w + 2.0f * (newW - w), minimumSize.x);
        else
            scale.y = std::max (h + 2.0f * (newH - h), minimumSize.y);
        return;
    }

    switch (handle)
    {
        // The top and left handles move the centre towards negative ey or ex, because their edge
        // lies on that side.
        case 4: center -= ey * ((newH - h) * 0.5f); scale.y = newH; break;
        case 5: center += ey * ((newH - h) * 0.5f); scale.y = newH; break;
        case 6: center -= ex * ((newW - w) * 0.5f); scale.x = newW; break;
        default: center += ex * ((newW - w) * 0.5f); scale.x = newW; break;
    }
}

void SxTransform::mapToUnitSquare (float& x, float& y) const
{
    const float dx = x - mapOrigin.x, dy = y - mapOrigin.y;
    // a is the point's distance across the top edge as a fraction of the height, and b its
    // distance along the edge as a fraction of the width, plus the shear term. The two divisions
    // undo the bilinear terms and reduce to x = b, y = a when those terms are zero. For the 100 x
    // 50 example at centre (0, 0), the point (0, 0) maps to (0.5, 0.5).
    const float a = (topAxis.x * dy - topAxis.y * dx) * invSideScale;
    const float b = shearTerm * a + (topAxis.x * dx + topAxis.y * dy) * invTopLength;
    x = (float) (b / ((double) bilinearU * a + 1.0));
    y = (float) (a / ((double) bilinearV * b + 1.0));
}

juce::Point<float> SxTransform::mapToUnitSquare (juce::Point<float> p) const
{
    mapToUnitSquare (p.x, p.y);
    return p;
}

void SxTransform::mapFromUnitSquare (float& u, float& v) const
{
    // v runs down the left and right edges, then u blends between them, so (1, 1) gives corner 3.
    const auto left = corners[0] + (corners[1] - corners[0]) * v;
    const auto right = corners[2] + (corners[3] - corners[2]) * v;
    const auto p = left + (right - left) * u;
    u = p.x;
    v = p.y;
}

juce::Point<float> SxTransform::mapFromUnitSquare (juce::Point<float> uv) const
{
    mapFromUnitSquare (uv.x, uv.y);
    return uv;
}
