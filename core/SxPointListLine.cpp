/*
 * Rescales a line's points to a new picture size, stores them as one base-64 block (count, float
 * pairs, then an optional reference size) and reads back either that block or an older nested
 * form. The free functions smooth, thin and resample a polyline. resamplePolyline calls
 * thinPolyline first, so the line passed to it changes as well as the copy it returns.
 */
#include "core/SxPointListLine.h"

#include "core/SxBase64.h"
#include "core/SxNestedSet.h"

#include <cmath>

void SxPointListLine::rescale (float newWidth, float newHeight, float oldWidth, float oldHeight)
{
    // For example, an old width of 2000 and a new one of 1000 give fx = 0.5, so x = 800 becomes
    // 400.
    const float fx = oldWidth != 0.0f ? newWidth / oldWidth : 1.0f;
    const float fy = oldHeight != 0.0f ? newHeight / oldHeight : 1.0f;

    for (auto& p : points)
        p = { p.x * fx, p.y * fy };

    referenceWidth = newWidth;
    referenceHeight = newHeight;
}

void SxPointListLine::saveToPropertySet (SxPropertySet& parent, const juce::String& key) const
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) points.size());
    for (auto& p : points)
    {
        out.writeFloat (p.x);
        out.writeFloat (p.y);
    }

    // Leaving out a zero size makes the block end after the points, which the loader reads back as
    // 0 x 0.
    if (referenceWidth != 0.0f && referenceHeight != 0.0f)
    {
        out.writeFloat (referenceWidth);
        out.writeFloat (referenceHeight);
    }

    parent.setString (key, SxBase64::encode (out.getMemoryBlock()));
}

void SxPointListLine::loadFromPropertySet (const SxPropertySet& parent, const juce::String& key)
{
    points.clear();

    SxPropertySet older;
    if (sxnested::fetch (parent, key, older))
    {
        // The stored count is passed through cappedCount before it sizes the reserve and the loop.
        const int count = sxnested::cappedCount (older, older.getIntValue ("Count", 0));
        points.reserve ((size_t) count);
        for (int i = 0; i < count; ++i)
            points.push_back ({ sxnested::readFloat (older, "Item=" + juce::String (i) + "ValueX"),
                                sxnested::readFloat (older, "Item=" + juce::String (i) + "ValueY") });
        return;
    }

    const auto text = parent.getValue (key, {});
    if (text.isEmpty())
        return;

    // A text whose declared size its characters cannot carry is damaged: no points.
    juce::MemoryBlock block;
    if (! SxBase64::decode (text, block))
        return;

    juce::MemoryInputStream in (block, false);
    auto readFloat = [&in] { return sxgeom::finiteOr0 (in.readFloat()); };

    // Each point takes 8 bytes after the 4-byte count. A 28-byte block holds (28 - 4) / 8 = 3
    // points, so a stored count of 10 reads 3 points and a negative count reads none.
    const int stored = block.getSize() >= 4 ? in.readInt() : 0;
    const auto available = (juce::int64) (block.getSize() >= 4 ? (block.getSize() - 4) / 8 : 0);
    const int count = (int) juce::jlimit ((juce::int64) 0, available, (juce::int64) stored);

    points.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        // Reading x into its own variable first keeps the two reads in the stored order, x before
        // y.
        const float x = readFloat();
        points.push_back ({ x, readFloat() });
    }

    // The size follows only when it was set at saving; a block that ends after the points has none.
    if (in.getNumBytesRemaining() >= 8)
    {
        referenceWidth = readFloat();
        referenceHeight = readFloat();
    }
    else
    {
        referenceWidth = referenceHeight = 0.0f;
    }
}

void smoothPolyline (std::vector<juce::Point<float>>& points, float amount)
{
    if (points.size() < 3)
        return;

    // With amount 0.5 and points (0,0), (10,10), (20,0), the middle point becomes (10,0) * 0.5 +
    // (10,10) * 0.5 = (10,5).
    for (size_t i = 1; i + 1 < points.size(); ++i)
        points[i] = ((points[i - 1] + points[i + 1]) * 0.5f) * amount + points[i] * (1.0f - amount);
}

void thinPolyline (SxPointListLine& line, float spacing)
{
    auto& pts = line.points;
    if (pts.empty())
        return;

    std::vector<juce::Point<float>> kept { pts.front() };
    auto reference = pts.front();

    for (size_t i = 1; i < pts.size(); ++i)
    {
        // The last point is kept even when it is closer than the spacing. With spacing 5 and x
        // values 0, 3, 6, 7, the kept points are 0, 6 and 7.
        if (pts[i].getDistanceFrom (reference) >= spacing || i + 1 == pts.size())
        {
            kept.push_back (pts[i]);
            reference = pts[i];
        }
    }

    pts = std::move (kept);
}

SxPointListLine resamplePolyline (SxPointListLine& line, float spacing)
{
    thinPolyline (line, spacing);

    SxPointListLine out;
    out.referenceWidth = line.referenceWidth;
    out.referenceHeight = line.referenceHeight;

    const auto& pts = line.points;
    if (pts.empty())
        return out;

    if (! (spacing > 0.0f))
    {
        out.points = pts;
        return out;
    }

    // Strokes are drawn on the working copy (longer side 1200 pixels): 2.6 million pixels of stroke
    // at a spacing of 10 is far beyond any of them, and a damaged line stops here.
    constexpr size_t maximumPoints = 1u << 18;

    out.points.push_back (pts.front());
    auto current = pts.front();

    for (size_t i = 1; i < pts.size(); ++i)
    {
        const auto d = pts[i] - current;
        const float len = std::sqrt (d.x * d.x + d.y * d.y);
        // With len 25 and spacing 10, pieces = 2.5 and extra = 1.5. k = 1 and k = 2 add points 10
        // and 20 along the piece, and current moves to 20, so the remaining 5 is carried into the
        // next piece. A piece no longer than the spacing adds nothing and leaves current where it
        // is, so the next piece is measured from that same point.
        const float pieces = std::max (len / spacing, 1.0f);
        const auto step = d / pieces;
        const float extra = pieces - 1.0f;

        if (extra > 0.0f)
        {
            // The point cap applies to the whole output, so once it is reached the later pieces
            // add nothing. Only the final point is still appended.
            for (int k = 1; (float) (k - 1) < extra && out.points.size() < maximumPoints; ++k)
                out.points.push_back (current + step * (float) k);
            current = out.points.back();
        }
    }

    out.points.push_back (pts.back());
    return out;
}
