// Rasterising into 8-bit masks: thin and wide lines, and the scan-line polygon fill.
#include "core/SxImageAlphaByte.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Coordinates further out than this are pulled in before rasterising: far enough that nothing a
// caller draws on a real picture changes, near enough that a wild or NaN value cannot make a
// loop or an allocation run over an enormous range.
constexpr int coordinateLimit = 1 << 20;
constexpr int maxLineWidth = 4096;

inline int limitedCoordinate (float v) noexcept
{
    return std::clamp (sxTruncToInt (v), -coordinateLimit, coordinateLimit);
}

inline bool inside (const SxImageAlphaByte& m, std::int64_t x, std::int64_t y) noexcept
{
    return x >= 0 && y >= 0 && x < m.width && y < m.height;
}
} // namespace

void SxImageAlphaByte::drawThinLine (float fx0, float fy0, float fx1, float fy1, juce::uint8 value) noexcept
{
    const std::int64_t x0 = sxTruncToInt (fx0), y0 = sxTruncToInt (fy0);
    const std::int64_t x1 = sxTruncToInt (fx1), y1 = sxTruncToInt (fy1);

    if (x0 == x1 && y0 == y1)
    {
        if (fx0 >= 0.0f && fx0 < (float) width && fy0 >= 0.0f && fy0 < (float) height)
            data[(size_t) y0 * (size_t) width + (size_t) x0] = value;
        return;
    }

    const std::int64_t dx = x1 - x0, dy = y1 - y0;
    const std::int64_t minX = std::min (x0, x1), maxX = std::max (x0, x1);
    const std::int64_t minY = std::min (y0, y1), maxY = std::max (y0, y1);

    auto plot = [&] (std::int64_t x, std::int64_t y)
    {
        if (x >= minX && x <= maxX && y >= minY && y <= maxY && inside (*this, x, y))
            data[(size_t) y * (size_t) width + (size_t) x] = value;
    };

    // Each pixel's position depends only on the end points, so the walk can skip the part of the
    // line outside the buffer without changing which pixels are set.
    if (std::abs (dx) < std::abs (dy))
    {
        for (std::int64_t y = std::max<std::int64_t> (minY, 0); y <= std::min<std::int64_t> (maxY, height - 1); ++y)
            plot (x0 + ((y - y0) * dx) / dy, y);
    }
    else
    {
        for (std::int64_t x = std::max<std::int64_t> (minX, 0); x <= std::min<std::int64_t> (maxX, width - 1); ++x)
            plot (x, y0 + ((x - x0) * dy) / dx);
    }
}

void SxImageAlphaByte::drawLine (float fx0, float fy0, float fx1, float fy1, juce::uint8 value, float lineWidth) noexcept
{
    if (lineWidth == 1.0f || ! (lineWidth == lineWidth))
    {
        drawThinLine (fx0, fy0, fx1, fy1, value);
        return;
    }
    // Far wider than any stroke the tools draw; keeps the walk across the line bounded.
    lineWidth = std::min (lineWidth, (float) maxLineWidth);

    int x0 = limitedCoordinate (fx0), y0 = limitedCoordinate (fy0);
    const int x1 = limitedCoordinate (fx1), y1 = limitedCoordinate (fy1);
    const std::int64_t dx = std::abs (x1 - x0), dy = std::abs (y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    std::int64_t err = dx - dy;
    const float ed = dx + dy == 0 ? 1.0f : std::sqrt ((float) dx * (float) dx + (float) dy * (float) dy);
    const float wd = (lineWidth + 1.0f) / 2.0f;
    const float reach = ed * wd;

    auto plot = [&] (int x, int y, std::int64_t e)
    {
        const float intensity = std::max (0.0f, 255.0f * ((float) std::abs (e) / ed - wd + 1.0f));
        if (sxTruncToInt (intensity) != 255 && inside (*this, x, y))
            data[(size_t) y * (size_t) width + (size_t) x] = value;
    };

    for (;;)
    {
        plot (x0, y0, err - dx + dy);
        std::int64_t e2 = err;
        int x2 = x0;

        if (2 * e2 >= -dx)
        {
            int y2 = y0;
            // This run stays in column x0: outside the buffer's columns it can set nothing.
            if (x0 >= 0 && x0 < width)
            {
                for (std::int64_t e = e2 + dy; (float) e < reach && (y2 != y1 || dx > dy); e += dx)
                {
                    y2 += sy;
                    if ((sy > 0 && y2 >= height) || (sy < 0 && y2 < 0))
                        break;   // moving away from the buffer: nothing further can land in it
                    plot (x0, y2, e);
                }
            }
            if (x0 == x1)
                break;
            e2 = err;
            err -= dy;
            x0 += sx;
        }

        if (2 * e2 <= dy)
        {
            if (y0 >= 0 && y0 < height)
            {
                for (std::int64_t e = dx - e2; (float) e < reach && (x2 != x1 || dx < dy); e += dy)
                {
                    x2 += sx;
                    if ((sx > 0 && x2 >= width) || (sx < 0 && x2 < 0))
                        break;
                    plot (x2, y0, e);
                }
            }
            if (y0 == y1)
                break;
            err += dx;
            y0 += sy;
        }
    }
}

//==============================================================================
namespace
{
struct PolygonEdge
{
    int x, yTop, yMax, dx, dy, error;
};
} // namespace

void fillPolygon (std::vector<juce::Point<float>>& polygon, SxImageAlphaByte& mask, juce::uint8 value)
{
    if (polygon.empty())
        return;

    if (polygon.back().x != polygon.front().x || polygon.back().y != polygon.front().y)
        polygon.push_back (polygon.front());

    const size_t n = polygon.size();
    int minY = 5000000, maxY = 0;
    std::vector<PolygonEdge> edges;
    edges.reserve (n);

    for (size_t i = 0; i < n; ++i)
    {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % n];
        const int ya = limitedCoordinate (a.y), yb = limitedCoordinate (b.y);
        minY = std::min (minY, ya);
        maxY = std::max (maxY, ya);
        if (ya == yb)
            continue;
        const int xa = limitedCoordinate (a.x), xb = limitedCoordinate (b.x);
        if (ya < yb)
            edges.push_back ({ xa, ya, yb, xb - xa, yb - ya, 0 });
        else
            edges.push_back ({ xb, yb, ya, xa - xb, ya - yb, 0 });
    }

    if (edges.empty() || mask.width <= 0 || mask.height <= 0)
        return;

    // Sorted by top row in place of one bucket per row; rows below the mask change nothing, so the
    // scan stops at its last row.
    std::stable_sort (edges.begin(), edges.end(), [] (const PolygonEdge& l, const PolygonEdge& r) { return l.yTop < r.yTop; });
    const int lastRow = std::min (maxY, mask.height - 1);

    std::vector<PolygonEdge*> active;
    size_t nextEdge = 0;

    for (int y = minY; y <= lastRow; ++y)
    {
        // Remove edges that end on this row, step the rest.
        size_t kept = 0;
        for (auto* e : active)
        {
            if (e->yMax == y)
                continue;
            if (e->dx != 0)
            {
                const int q = e->dx / e->dy;
                int err = 2 * e->dx + e->error - 2 * e->dy * q;
                e->x += q;
                if (err > e->dy || err < -e->dy)
                {
                    if (e->dx > 0) { e->x += 1; err -= 2 * e->dy; }
                    else           { e->x -= 1; err += 2 * e->dy; }
                }
                e->error = err;
            }
            active[kept++] = e;
        }
        active.resize (kept);

        // Insert this row's new edges, keeping the list ordered by x.
        while (nextEdge < edges.size() && edges[nextEdge].yTop == y)
        {
            PolygonEdge* fresh = &edges[nextEdge++];
            auto pos = active.begin();
            for (; pos != active.end(); ++pos)
            {
                const PolygonEdge* e = *pos;
                if (e->x > fresh->x)
                    break;
                if (e->x == fresh->x && (std::int64_t) e->dx * fresh->dy >= (std::int64_t) e->dy * fresh->dx)
                    break;
            }
            active.insert (pos, fresh);
        }

        if (y < 0)
            continue;

        juce::uint8* row = mask.getLinePointer (y);
        for (size_t k = 0; k + 1 < active.size(); k += 2)
        {
            const int from = std::max (active[k]->x + 1, 0);
            const int to = std::min (active[k + 1]->x - 1, mask.width - 1);
            if (from <= to)
                std::fill (row + from, row + to + 1, value);
        }
    }
}
