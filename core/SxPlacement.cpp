#include "core/SxPlacement.h"

#include "core/SxGeometryMath.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxNestedSet.h"
#include "core/SxPixelLoops.h"
#include "core/SxSegment.h"

#include <polyclipping/clipper.hpp>

#include <cmath>

namespace
{
    float coverage (const SxTransform& t, float x, float y, bool soft)
    {
        if (! t.hasArea())
            return 0.0f;

        float u = x, v = y;
        t.mapToUnitSquare (u, v);
        const float inside = (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) ? 1.0f : 0.0f;
        if (! soft)
            return inside;

        auto fallOff = [] (float w, float size)
        {
            if (w < 0.0f) return std::min (-size * w, 1.0f);
            if (w > 1.0f) return std::min ((w - 1.0f) * size, 1.0f);
            return 0.0f;
        };

        const double gx = fallOff (u, t.scale.x), gy = fallOff (v, t.scale.y);
        const double cover = (1.0 - gy) * (1.0 - gx);
        return cover < 1.0 ? (float) cover : inside;
    }

    // Keeps a rescale of a placement finite: a zero or non-finite old size has no factor to apply.
    void rescaleFinite (SxTransform& t, juce::Point<float> newSize, juce::Point<float> oldSize, int mode)
    {
        if (oldSize.x == 0.0f || oldSize.y == 0.0f || ! std::isfinite (oldSize.x) || ! std::isfinite (oldSize.y))
            return;
        t.rescale (newSize, oldSize, mode);
    }

    // The pixels a coverage loop visits: the placement's bounds grown by 2, limited to the target
    // (and to the clip box when there is one).
    sxpixels::IntRect loopArea (SxPlacement& p, int width, int height, const SxBoundingBox* clip)
    {
        p.updateCorners();
        auto area = p.getBounds();
        area.expand (2.0f);
        area.intersectWith (SxBoundingBox (0.0f, 0.0f, (float) (width - 1), (float) (height - 1)));
        if (clip != nullptr)
            area.intersectWith (*clip);

        // A clip box outside the picture can pull the area off it; the limit keeps every access inside.
        return sxpixels::limitTo ({ sxTruncToInt (area.x0), sxTruncToInt (area.y0),
                                    sxTruncToInt (std::floor (area.x1)), sxTruncToInt (std::floor (area.y1)) },
                                  width, height);
    }

    // Calls visit (x, y, coverage, uv) for every integer pixel of the loop area that the placement
    // covers (hard or soft test), uv being the pixel position in the unit square.
    template <typename Visit>
    void visitCoveredPixels (SxPlacement& p, int width, int height, const SxBoundingBox* clip, bool soft, Visit&& visit)
    {
        const auto area = loopArea (p, width, height, clip);
        for (int y = area.y0; y <= area.y1; ++y)
            for (int x = area.x0; x <= area.x1; ++x)
                if (const float cover = coverage (p, (float) x, (float) y, soft); cover != 0.0f)
                    visit (x, y, cover, p.mapToUnitSquare ({ (float) x, (float) y }));
    }

    juce::uint8 scaledByOpacity (int value, float opacity)
    {
        return opacity == 1.0f ? (juce::uint8) value : (juce::uint8) (sxTruncToInt ((float) value * opacity) & 255);
    }

    void sanitise (SxTransform& t)
    {
        t.center = { sxgeom::finiteOr0 (t.center.x), sxgeom::finiteOr0 (t.center.y) };
        t.scale = { sxgeom::finiteOr0 (t.scale.x), sxgeom::finiteOr0 (t.scale.y) };
        t.orientation = sxgeom::finiteOr0 (t.orientation);
    }

    //==============================================================================
    // Overlap through Clipper, which works on integers. Picture coordinates are scaled by 1024 (a
    // power of two, so the scaling itself is exact) and rounded: 1/1024 pixel is the float spacing
    // of coordinates near 8000 pixels, far below anything a box of whole pixels shows, and
    // coordinates up to about a million pixels stay inside Clipper's fast 64-bit range. Inputs are
    // capped at 1e9 pixels, well inside the range Clipper accepts at all.
    constexpr double clipperScale = 1024.0;
    constexpr double clipperCoordinateCap = 1.0e9;

    // Intersections thinner than this (twice the area over the perimeter, in pixels) are slivers
    // left by float rounding where two outlines only share an edge; they are not overlap.
    constexpr double sliverTolerance = 0.01;

    ClipperLib::cInt toClipper (float v)
    {
        const double capped = juce::jlimit (-clipperCoordinateCap, clipperCoordinateCap, (double) sxgeom::finiteOr0 (v));
        return (ClipperLib::cInt) std::llround (capped * clipperScale);
    }

    ClipperLib::Path outline (const SxTransform& t)
    {
        ClipperLib::Path path;
        for (int index : { 0, 1, 3, 2 })
            path.emplace_back (toClipper (t.corners[index].x), toClipper (t.corners[index].y));
        return path;
    }

    double perimeter (const ClipperLib::Path& path)
    {
        double sum = 0.0;
        for (size_t i = 0; i < path.size(); ++i)
        {
            auto& a = path[i];
            auto& b = path[(i + 1) % path.size()];
            sum += std::hypot ((double) (b.X - a.X), (double) (b.Y - a.Y));
        }
        return sum / clipperScale;
    }
}

//==============================================================================
void SxPlacement::saveToPropertySet (SxPropertySet& parent, const juce::String& key,
                                     float imageWidth, float imageHeight, int mode) const
{
    SxTransform copy (*this);
    if (mode == 1)
        rescaleFinite (copy, { 1000.0f, 1000.0f }, { imageWidth, imageHeight }, 1);

    SxPropertySet nested;
    nested.setFloat ("origImageSize.x", imageWidth);
    nested.setFloat ("origImageSize.y", imageHeight);
    nested.setFloat ("transform.center.x", copy.center.x);
    nested.setFloat ("transform.center.y", copy.center.y);
    nested.setFloat ("transform.scale.x", copy.scale.x);
    nested.setFloat ("transform.scale.y", copy.scale.y);
    nested.setFloat ("transform.orientation", (float) copy.orientation);
    nested.setBool ("isSelected", isSelected);
    sxnested::store (parent, key, nested);
}

void SxPlacement::loadFromPropertySet (const SxPropertySet& parent, const juce::String& key,
                                       float imageWidth, float imageHeight, int mode)
{
    SxPropertySet nested;
    sxnested::fetch (parent, key, nested);

    isSelected = nested.getIntValue ("isSelected", 0) != 0;

    SxTransform read;
    read.center = { sxnested::readFloat (nested, "transform.center.x"), sxnested::readFloat (nested, "transform.center.y") };
    read.scale = { sxnested::readFloat (nested, "transform.scale.x"), sxnested::readFloat (nested, "transform.scale.y") };
    const juce::Point<float> stored { sxnested::readFloat (nested, "origImageSize.x"), sxnested::readFloat (nested, "origImageSize.y") };
    const juce::Point<float> target { imageWidth, imageHeight };

    if (mode == 1 || stored.x == 0.0f || stored.y == 0.0f)
    {
        rescaleFinite (read, target, { 1000.0f, 1000.0f }, mode);
    }
    else
    {
        rescalePoint (read.scale, target, stored, 3);
        rescalePoint (read.center, target, stored, 4);
    }

    center = read.center;
    scale = read.scale;
    orientation = sxgeom::finiteOr0 (nested.getDoubleValue ("transform.orientation", 0.0));
    sanitise (*this);
    updateCorners();
}

void SxPlacement::rescaleBetween (SxTransform target, SxTransform source)
{
    // A flat source frame has no ratio to carry; that axis keeps its size.
    if (source.scale.x != 0.0f)
        scale.x *= target.scale.x / source.scale.x;
    if (source.scale.y != 0.0f)
        scale.y *= target.scale.y / source.scale.y;

    orientation += target.orientation - source.orientation;
    center = target.mapFromUnitSquare (source.mapToUnitSquare (center));
    sanitise (*this);
    updateCorners();
}

void SxPlacement::remapBetweenTransforms (SxTransform target, SxTransform source)
{
    juce::Point<float> q[4];
    for (int index : { 0, 2, 1, 3 })
        q[index] = target.mapFromUnitSquare (source.mapToUnitSquare (corners[index]));

    const float height = (float) SxSegment (q[1], q[3]).distanceToSegment (SxSegment (q[0], q[2]));
    const float width = (float) SxSegment (q[0], q[1]).distanceToSegment (SxSegment (q[3], q[2]));
    center = (q[0] + q[3]) * 0.5f;
    scale = { width, height };

    if (width > height)
    {
        const auto d = center - (q[0] + q[1]) * 0.5f;
        orientation = std::atan2 ((double) d.x, (double) d.y) - juce::MathConstants<double>::halfPi;
    }
    else
    {
        const auto d = center - (q[0] + q[2]) * 0.5f;
        orientation = std::atan2 ((double) d.x, (double) d.y);
    }

    sanitise (*this);
    updateCorners();
}

float SxPlacement::hitTest (float x, float y, bool soft) const
{
    return coverage (*this, x, y, soft);
}

juce::Point<float> SxPlacement::getHandlePoint (int index) const
{
    auto middle = [this] (int a, int b) { return (corners[a] + corners[b]) * 0.5f; };

    switch (index)
    {
        case 0: case 1: case 2: case 3: return corners[index];
        case 4: return middle (0, 2);
        case 5: return middle (1, 3);
        case 6: return middle (0, 1);
        case 7: return middle (2, 3);
        default: return center;
    }
}

bool SxPlacement::intersects (SxTransform other) const
{
    auto allCornersIn = [] (const SxTransform& outer, const SxTransform& inner)
    {
        for (int index : { 0, 2, 1, 3 })
            if (coverage (outer, inner.corners[index].x, inner.corners[index].y, true) == 0.0f)
                return false;
        return true;
    };

    if (allCornersIn (*this, other) || allCornersIn (other, *this))
        return true;

    return ! getOverlapBounds (other).isEmpty();
}

SxBoundingBox SxPlacement::getOverlapBounds (SxTransform other) const
{
    // Outlines whose boxes are apart cannot overlap; most pairs a caller tests are.
    SxBoundingBox mine, theirs;
    for (int i = 0; i < 4; ++i)
    {
        mine.addPoint (corners[i].x, corners[i].y);
        theirs.addPoint (other.corners[i].x, other.corners[i].y);
    }
    if (mine.x1 < theirs.x0 || theirs.x1 < mine.x0 || mine.y1 < theirs.y0 || theirs.y1 < mine.y0)
        return SxBoundingBox::empty;

    ClipperLib::Paths solution;

    try
    {
        ClipperLib::Clipper clipper;
        clipper.AddPath (outline (*this), ClipperLib::ptSubject, true);
        clipper.AddPath (outline (other), ClipperLib::ptClip, true);
        clipper.Execute (ClipperLib::ctIntersection, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    }
    catch (...)
    {
        return SxBoundingBox::empty; // Clipper refuses coordinates it cannot handle; the capped inputs never get there
    }

    SxBoundingBox box = SxBoundingBox::empty;

    for (auto& path : solution)
    {
        if (path.size() < 3)
            continue;

        const double area = std::abs (ClipperLib::Area (path)) / (clipperScale * clipperScale);
        const double around = perimeter (path);
        if (around <= 0.0 || 2.0 * area / around < sliverTolerance)
            continue;

        for (auto& p : path)
        {
            const float x = (float) ((double) p.X / clipperScale);
            const float y = (float) ((double) p.Y / clipperScale);
            box.addPoint (x, y);
        }
    }

    return box;
}

bool SxPlacement::intersectsBox (SxBoundingBox box) const
{
    if (box.isEmpty())
        return false;

    for (int index : { 0, 2, 1, 3 })
        if (box.contains (corners[index].x, corners[index].y))
            return true;

    const juce::Point<float> boxCorners[4] = { { box.x0, box.y0 }, { box.x0, box.y1 }, { box.x1, box.y0 }, { box.x1, box.y1 } };
    bool allInside = true;
    for (auto& p : boxCorners)
        allInside = allInside && containsPoint (p);
    if (allInside)
        return true;

    // Any crossing of the outlines' edges means overlap, however many there are: a square and the
    // same square turned 45 degrees cross eight times with no corner inside the other.
    SxSegment boxEdges[4];
    getBoxEdges (box, boxEdges);
    juce::Point<float> crossing;

    for (int edge = 0; edge < 4; ++edge)
    {
        const auto placementEdge = SxSegment::fromPlacementEdge (*this, edge);
        for (auto& boxEdge : boxEdges)
            if (placementEdge.intersect (boxEdge, crossing))
                return true;
    }

    return false;
}

//==============================================================================
void SxPlacement::drawColourThroughMask (SxImageRgbaBytes& target, SxImageAlphaByte& mask, juce::uint32 colour,
                                         const SxBoundingBox* clip, float opacity)
{
    const int maskWidth = mask.getWidth(), maskHeight = mask.getHeight();
    if (maskWidth <= 0 || maskHeight <= 0)
        return;

    visitCoveredPixels (*this, target.getWidth(), target.getHeight(), clip, false,
                        [&] (int x, int y, float, juce::Point<float> uv)
    {
        const int m = scaledByOpacity (mask.getValue (sxTruncToInt ((float) maskWidth * uv.x),
                                                      sxTruncToInt ((float) maskHeight * uv.y)), opacity);
        const juce::uint32 a = (colour & 255u) * (juce::uint32) m + 128u;
        const juce::uint32 alpha = (a + (a >> 8)) >> 8;
        blendPixelOver (target.getLinePointer (y) + (size_t) x * 4, (colour & 0xFFFFFF00u) | alpha);
    });
}

void SxPlacement::accumulateCoverage (SxImageAlphaByte& target)
{
    visitCoveredPixels (*this, target.getWidth(), target.getHeight(), nullptr, true,
                        [&] (int x, int y, float cover, juce::Point<float>)
    {
        auto& value = target.getLinePointer (y)[x];
        const int t = (sxTruncToInt (cover * 255.0f) & 255) * (255 - value);
        value = (juce::uint8) (value + t / 255);
    });
}

void SxPlacement::accumulateMask (SxImageAlphaByte& target, SxImageAlphaByte& mask, float opacity)
{
    const int maskWidth = mask.getWidth(), maskHeight = mask.getHeight();
    if (maskWidth <= 0 || maskHeight <= 0)
        return;

    visitCoveredPixels (*this, target.getWidth(), target.getHeight(), nullptr, false,
                        [&] (int x, int y, float, juce::Point<float> uv)
    {
        // The sampler leaves the column range to its caller.
        const float sx = juce::jlimit (0.0f, (float) (maskWidth - 1), (float) maskWidth * uv.x);
        juce::uint8 sampled = 0;
        sampleAlphaImage (mask, sx, (float) maskHeight * uv.y, sampled, 1);

        auto& value = target.getLinePointer (y)[x];
        value = (juce::uint8) (value + (255 - value) * scaledByOpacity (sampled, opacity) / 255);
    });
}
