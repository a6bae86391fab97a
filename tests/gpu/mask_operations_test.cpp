// Mask blurs, outline dome dilation, piece labelling and custom-shape preparation.
#include <gtest/gtest.h>

#include "core/RegionLabelMap.h"
#include "core/SxImageAlphaByte.h"
#include "gpu/SxBevelCallback.h"
#include "gpu/SxMaskOperations.h"

#include <cmath>
#include <cstdint>
#include <queue>
#include <random>

namespace
{
// Each byte comes from one draw of a generator seeded with seed, so a seed always gives the same
// map. A draw whose value mod 100 falls below zeroPercent forces a 0; otherwise bits 8 to 15 of
// the draw are used.
SxImageAlphaByte randomMap (int w, int h, unsigned seed, int zeroPercent = 0)
{
    SxImageAlphaByte m (w, h);
    std::mt19937 rng (seed);
    for (size_t i = 0; i < m.getNumBytes(); ++i)
    {
        const unsigned v = rng();
        m.getData()[i] = (int) (v % 100) < zeroPercent ? 0 : (juce::uint8) (v >> 8);
    }
    return m;
}

// The truncated mean of every clipped square, from a summed-area table.
SxImageAlphaByte referenceBoxBlur (const SxImageAlphaByte& src, int r)
{
    const int w = src.getWidth(), h = src.getHeight();
    // The table has one extra zero row and column, so at(x0, y0) reads 0 at the map edge without
    // any bounds checks. 64-bit sums hold up to 255 × w × h.
    std::vector<std::int64_t> sat ((size_t) (w + 1) * (size_t) (h + 1), 0);
    auto at = [&] (int x, int y) -> std::int64_t& { return sat[(size_t) y * (size_t) (w + 1) + (size_t) x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at (x + 1, y + 1) = src.getValue (x, y) + at (x, y + 1) + at (x + 1, y) - at (x, y);

    SxImageAlphaByte out (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Windows are clipped to the map, and n counts only the pixels inside it. With r = 2
            // at x = 0, the window spans x 0..2, or 3 columns rather than 5.
            const int x0 = std::max (0, x - r), x1 = std::min (w - 1, x + r);
            const int y0 = std::max (0, y - r), y1 = std::min (h - 1, y + r);
            const std::int64_t s = at (x1 + 1, y1 + 1) - at (x0, y1 + 1) - at (x1 + 1, y0) + at (x0, y0);
            const std::int64_t n = (std::int64_t) (x1 - x0 + 1) * (y1 - y0 + 1);
            // Integer division truncates, so a clipped window summing 5 over 2 pixels gives 2.
            out.setValue (x, y, (juce::uint8) (s / n));
        }
    return out;
}

bool sameValues (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    // Maps of different size never match, whatever their bytes.
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
           && std::equal (a.getData(), a.getData() + a.getNumBytes(), b.getData());
}

bool isOutline (const SxImageAlphaByte& m, int x, int y)
{
    // An outline pixel is at least 128 and has at least one 8-neighbour inside the map below 128.
    // Pixels beyond the map edge never count as outside.
    if (m.getValue (x, y) < 128)
        return false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < m.getWidth() && ny < m.getHeight() && m.getValue (nx, ny) < 128)
                return true;
        }
    return false;
}

// The dilation searched in full over the square around every pixel.
SxImageAlphaByte bruteDomeDilate (const SxImageAlphaByte& src, int r, bool outward)
{
    SxImageAlphaByte work (src);
    // Inward dilation is done by inverting the map, dilating outward, and inverting back.
    if (! outward)
        work.invert();
    SxImageAlphaByte out (work);
    const int w = work.getWidth(), h = work.getHeight();
    // The outline flags depend only on work, so they are found once before the search.
    std::vector<bool> outline ((size_t) (w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            outline[(size_t) (y * w + x)] = isOutline (work, x, y);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            int best = 0;
            // The square of side 2r + 1 is clipped to the map.
            for (int dy = std::max (-r, -y); dy <= std::min (r, h - 1 - y); ++dy)
                for (int dx = std::max (-r, -x); dx <= std::min (r, w - 1 - x); ++dx)
                {
                    if (! outline[(size_t) ((y + dy) * w + x + dx)])
                        continue;
                    // Each nonzero offset is shortened by half a pixel. At r = 4, offset (1, 0)
                    // gives a = 0.5, q = 0.25 / 16 and √q = 0.125, so the value is ⌊0.875 × 255⌋ =
                    // 223.
                    const double a = dx == 0 ? 0.0 : std::abs (dx) - 0.5, b = dy == 0 ? 0.0 : std::abs (dy) - 0.5;
                    const double q = (a * a + b * b) / ((double) r * r);
                    if (q < 1.0)
                        best = std::max (best, (int) ((1.0 - std::sqrt (q)) * 255.0));
                }
            // Taking the maximum with the pixel's own value means the dilation never lowers a
            // pixel.
            out.setValue (x, y, (juce::uint8) std::max (best, (int) work.getValue (x, y)));
        }
    if (! outward)
        out.invert();
    return out;
}

void fillSquare (SxImageAlphaByte& m, int x0, int y0, int size, juce::uint8 v = 255)
{
    // fillRect takes inclusive end coordinates, so the square covers size pixels on each side. For
    // example, fillSquare(m, 2, 2, 5) covers 2..6.
    m.fillRect ((float) x0, (float) y0, (float) (x0 + size - 1), (float) (y0 + size - 1), v);
}
} // namespace

TEST (BoxBlur, EqualsTruncatedMeanOfClippedSquares)
{
    const SxImageAlphaByte src = randomMap (4000, 48, 11);
    // The float radius is rounded by adding 0.5 and truncating, so 16.6 gives 17. The in-place
    // pass must give the same bytes as the separate output.
    for (float radius : { 1.0f, 2.0f, 5.0f, 16.6f /* rounds to 17 */ })
    {
        SxImageAlphaByte out (4000, 48);
        boxBlurAlphaMap (&src, &out, radius);
        const SxImageAlphaByte expected = referenceBoxBlur (src, (int) (radius + 0.5f));
        EXPECT_TRUE (sameValues (out, expected)) << radius;

        SxImageAlphaByte inPlace (src);
        boxBlurAlphaMap (&inPlace, &inPlace, radius);
        EXPECT_TRUE (sameValues (inPlace, expected)) << radius;
    }

    // Windows of 2^13 pixels and more take the corrected quotient.
    const SxImageAlphaByte wide = randomMap (300, 200, 13);
    // Radius 44 gives an 89 × 89 window of 7921 pixels, just under 8192. Radius 45 gives 91 × 91 =
    // 8281, so the radii here fall on both sides of that boundary.
    for (int radius : { 44, 45, 64, 90 })
    {
        SxImageAlphaByte out (300, 200);
        boxBlurAlphaMap (&wide, &out, (float) radius);
        EXPECT_TRUE (sameValues (out, referenceBoxBlur (wide, radius))) << radius;
    }

    // Windows wider than the map are clipped to it.
    const SxImageAlphaByte small = randomMap (7, 5, 3);
    SxImageAlphaByte out (7, 5);
    // A radius of 40 on a 7 × 5 map clips every window to the whole map, so every pixel becomes
    // the truncated mean of all 35 values.
    boxBlurAlphaMap (&small, &out, 40.0f);
    EXPECT_TRUE (sameValues (out, referenceBoxBlur (small, 40)));
}

TEST (BoxBlur, ConstantMapsStayConstantAndSmallRadiiCopy)
{
    SxImageAlphaByte flat (37, 23);
    flat.fill (201);
    // The truncated mean of equal values is that value, so both blurs must keep 201 everywhere,
    // including at non-integer radii.
    for (float radius : { 1.0f, 3.0f, 12.0f, 100.0f })
    {
        SxImageAlphaByte a (37, 23), b (37, 23);
        boxBlurAlphaMap (&flat, &a, radius);
        blurAlphaMap (&flat, &b, radius + 0.3f);
        for (size_t i = 0; i < a.getNumBytes(); ++i)
        {
            ASSERT_EQ (a.getData()[i], 201) << radius;
            ASSERT_EQ (b.getData()[i], 201) << radius;
        }
    }

    const SxImageAlphaByte src = randomMap (9, 9, 5);
    // These radii leave the map unchanged. 0.99 would round to 1, so the copy case is decided on
    // the radius before rounding.
    for (float radius : { 0.99f, 0.0f, -4.0f })
    {
        SxImageAlphaByte out (9, 9);
        boxBlurAlphaMap (&src, &out, radius);
        EXPECT_TRUE (sameValues (out, src)) << radius;
    }
    SxImageAlphaByte out (9, 9);
    // A NaN radius also copies the map unchanged.
    blurAlphaMap (&src, &out, std::nanf (""));
    EXPECT_TRUE (sameValues (out, src));
}

TEST (Blur, RealRadiiMixOrSplitBoxBlurs)
{
    const SxImageAlphaByte src = randomMap (120, 80, 21);
    auto box = [&] (const SxImageAlphaByte& in, float r) {
        SxImageAlphaByte o (in.getWidth(), in.getHeight());
        boxBlurAlphaMap (&in, &o, r);
        return o;
    };
    auto blur = [&] (float r) {
        SxImageAlphaByte o (src);
        blurAlphaMap (&o, &o, r); // in place
        return o;
    };

    // An integer radius is a single box blur.
    EXPECT_TRUE (sameValues (blur (2.0f), box (src, 2.0f)));

    SxImageAlphaByte half (src);
    // Radius 0.5 is the source with half of a radius-1 box blur mixed in.
    mixAlphaImages (half, 0.5f, box (src, 1.0f));
    EXPECT_TRUE (sameValues (blur (0.5f), half));

    SxImageAlphaByte between = box (src, 1.0f);
    // Radius 1.5 is a half-and-half mix of the box blurs at radii 1 and 2.
    mixAlphaImages (between, 0.5f, box (src, 2.0f));
    EXPECT_TRUE (sameValues (blur (1.5f), between));

    // Radius 7 is split into two box passes of 3.5, and each 3.5 rounds to 4.
    EXPECT_TRUE (sameValues (blur (7.0f), box (box (src, 3.5f), 3.5f)));
}

TEST (DomeDilation, SinglePixelGivesTheDomeProfile)
{
    SxImageAlphaByte m (15, 15);
    m.setValue (7, 7, 255);
    SxImageAlphaByte out (15, 15);
    domeDilateAlphaMap (&m, &out, 4, true, nullptr);
    // These values follow the dome traced in bruteDomeDilate: offset 1 gives 223, offset 2 gives
    // 159 in either axis, and offset 3 gives ⌊0.375 × 255⌋ = 95.
    EXPECT_EQ (out.getValue (7, 7), 255);
    EXPECT_EQ (out.getValue (8, 7), 223);
    EXPECT_EQ (out.getValue (9, 7), 159);
    EXPECT_EQ (out.getValue (7, 5), 159);
    EXPECT_EQ (out.getValue (10, 7), (int) ((1.0 - 2.5 / 4.0) * 255.0));
    EXPECT_EQ (out.getValue (12, 7), 0); // beyond the radius
    EXPECT_EQ (m.getValue (8, 7), 0);    // the source is untouched

    // A straight profile makes every reached pixel opaque.
    const SxBevelStraight straight;
    // The callback replaces the dome curve, so the pixel at offset 3 becomes fully opaque, while
    // pixels outside the radius still get nothing.
    domeDilateAlphaMap (&m, &out, 4, true, &straight);
    EXPECT_EQ (out.getValue (10, 7), 255);
    EXPECT_EQ (out.getValue (12, 7), 0);
}

TEST (DomeDilation, EqualsTheFullSearchOnRandomMasks)
{
    std::mt19937 rng (7);
    for (int trial = 0; trial < 200; ++trial)
    {
        // Every tenth mask is tall, so that the rows run through several blocks of look-ahead.
        const bool tall = trial % 10 == 9;
        // Ordinary trials use maps up to 40 × 30 with radii up to 12. Tall trials use maps up to
        // 12 wide, 150 to 449 high, with radii up to 90.
        const int w = 1 + (int) (rng() % (tall ? 12 : 40)), h = tall ? 150 + (int) (rng() % 300) : 1 + (int) (rng() % 30);
        const int radius = 1 + (int) (rng() % (tall ? 90 : 12));
        // Sparse, dense and mid-grey masks: few or many outline pixels.
        SxImageAlphaByte m = randomMap (w, h, rng(), (int) (rng() % 100));
        // Trials alternate between outward and inward, so both directions cover all mask kinds.
        const bool outward = (trial % 2) == 0;

        SxImageAlphaByte out (w, h);
        domeDilateAlphaMap (&m, &out, radius, outward, nullptr);
        const SxImageAlphaByte expected = bruteDomeDilate (m, radius, outward);
        ASSERT_TRUE (sameValues (out, expected)) << "trial " << trial << " " << w << "x" << h << " r " << radius;

        SxImageAlphaByte inPlace (m);
        domeDilateAlphaMap (&inPlace, &inPlace, radius, outward, nullptr);
        ASSERT_TRUE (sameValues (inPlace, expected)) << "trial " << trial;
    }
}

TEST (DomeDilation, InwardRampRisesFromTheOutline)
{
    SxImageAlphaByte m (40, 40);
    fillSquare (m, 5, 5, 30);
    SxImageAlphaByte out (40, 40);
    // Inverted, the outline lies in column 4 just outside the square. Column 5 is one step from it
    // and gets 223, which inverts back to 32. Column 11 is 7 steps away, beyond radius 6, so it
    // stays 255.
    domeDilateAlphaMap (&m, &out, 6, false, nullptr);
    EXPECT_EQ (out.getValue (2, 20), 0);     // outside stays clear
    EXPECT_EQ (out.getValue (20, 20), 255);  // deeper than the radius
    EXPECT_LT (out.getValue (5, 20), out.getValue (7, 20));
    EXPECT_LT (out.getValue (7, 20), out.getValue (9, 20));
    EXPECT_EQ (out.getValue (11, 20), 255);
}

// Pieces are 4-connected, start at values of 200 and up, and are numbered from 1 in the raster
// order of their first pixel. The second piece's seed is that first pixel, (7, 7).
TEST (Labelling, PiecesAreFourConnectedAndMatchABreadthFirstSearch)
{
    SxImageAlphaByte corners (20, 20);
    fillSquare (corners, 2, 2, 5);
    fillSquare (corners, 7, 7, 5); // touches the first only at a corner
    std::vector<SxBoundingBox> boxes;
    std::vector<juce::Point<float>> seeds;
    RegionLabelMap labels (20, 20);
    labelConnectedRegions (&corners, &labels, boxes, seeds);
    ASSERT_EQ (boxes.size(), 2u);
    EXPECT_EQ (boxes[0], SxBoundingBox (2, 2, 6, 6));
    EXPECT_EQ (boxes[1], SxBoundingBox (7, 7, 11, 11));
    EXPECT_EQ (seeds[1], juce::Point<float> (7, 7));
    EXPECT_EQ (labels.get (6, 6), 1);
    EXPECT_EQ (labels.get (7, 7), 2);

    // Random masks with spirals of runs: same pieces, numbers and boxes as a plain search.
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        SxImageAlphaByte m = randomMap (61, 47, seed, 45);
        RegionLabelMap got (61, 47);
        boxes.clear();
        seeds.clear();
        labelConnectedRegions (&m, &got, boxes, seeds);

        // The reference search numbers pieces in the same raster order, so the label numbers and
        // box order must match exactly, not just the set of pieces.
        std::vector<int> expected (61 * 47, 0);
        int count = 0;
        for (int y = 0; y < 47; ++y)
            for (int x = 0; x < 61; ++x)
            {
                if (m.getValue (x, y) < 200 || expected[(size_t) (y * 61 + x)] != 0)
                    continue;
                ++count;
                SxBoundingBox b (x, y, x, y);
                std::queue<std::pair<int, int>> q;
                q.push ({ x, y });
                expected[(size_t) (y * 61 + x)] = count;
                while (! q.empty())
                {
                    auto [px, py] = q.front();
                    q.pop();
                    b.addPoint (px, py);
                    const int nx[] = { px - 1, px + 1, px, px }, ny[] = { py, py, py - 1, py + 1 };
                    for (int i = 0; i < 4; ++i)
                        if (nx[i] >= 0 && ny[i] >= 0 && nx[i] < 61 && ny[i] < 47 && m.getValue (nx[i], ny[i]) >= 200
                            && expected[(size_t) (ny[i] * 61 + nx[i])] == 0)
                        {
                            expected[(size_t) (ny[i] * 61 + nx[i])] = count;
                            q.push ({ nx[i], ny[i] });
                        }
                }
                // Checked before boxes is indexed, so that an extra reference piece fails the test
                // instead of reading past the end.
                ASSERT_LT ((size_t) count - 1, boxes.size());
                EXPECT_EQ (boxes[(size_t) count - 1], b) << seed << " piece " << count;
            }
        ASSERT_EQ (boxes.size(), (size_t) count) << seed;
        for (int i = 0; i < 61 * 47; ++i)
            ASSERT_EQ (got.labels[i], expected[(size_t) i]) << seed << " at " << i;
    }
}

TEST (Labelling, StopsAfterAThousandPieces)
{
    // Isolated pixels on every other row and column give 100 pieces per row. The 1001st pixel is
    // the first one in row 20, and piece 1000 is the last one in row 18, at x = 198.
    SxImageAlphaByte m (200, 22);
    int placed = 0;
    for (int y = 0; y < 22 && placed < 1001; y += 2)
        for (int x = 0; x < 200 && placed < 1001; x += 2, ++placed)
            m.setValue (x, y, 200);
    std::vector<SxBoundingBox> boxes;
    std::vector<juce::Point<float>> seeds;
    RegionLabelMap labels (5, 5); // the wrong size: remade at the mask's
    labelConnectedRegions (&m, &labels, boxes, seeds);
    EXPECT_EQ (boxes.size(), 1000u);
    EXPECT_EQ (seeds.size(), 1000u);
    ASSERT_EQ (labels.width, 200);
    EXPECT_EQ (labels.get (0, 20), 0); // the 1001st pixel stays unlabelled
    EXPECT_EQ (labels.get (198, 18), 1000);

    // Without a label map, and with values of 199 that never start a piece.
    m.fill (199);
    boxes.clear();
    // A null label map is accepted, and a value of 199 never starts a piece.
    labelConnectedRegions (&m, nullptr, boxes, seeds);
    EXPECT_TRUE (boxes.empty());
}

TEST (CustomShape, CleansAndValidates)
{
    // A light figure on black: kept as it is.
    SxImageAlphaByte figure (300, 200);
    // A light figure on black is returned true and unchanged.
    fillSquare (figure, 40, 40, 60);
    fillSquare (figure, 150, 50, 80);
    SxImageAlphaByte light (figure);
    EXPECT_TRUE (light.prepareCustomShapeMask());
    EXPECT_TRUE (sameValues (light, figure));

    // The same figure dark on white, in grey tones: made two-valued and light on dark.
    SxImageAlphaByte dark (figure);
    // The dark-on-light grey copy is turned into exactly the same two-valued, light-on-dark
    // figure.
    for (size_t i = 0; i < dark.getNumBytes(); ++i)
        dark.getData()[i] = dark.getData()[i] ? 20 : 230;
    EXPECT_TRUE (dark.prepareCustomShapeMask());
    EXPECT_TRUE (sameValues (dark, figure));

    // A noisy scan: hundreds of specks go with the median filter.
    SxImageAlphaByte scan (1024, 700);
    fillSquare (scan, 300, 200, 300);
    std::mt19937 rng (4);
    // The 600 single-pixel specks must all be removed, leaving the one square as the only piece.
    for (int i = 0; i < 600; ++i)
        scan.setValue (5 + (int) (rng() % 1000), 5 + (int) (rng() % 680), 255);
    ASSERT_TRUE (scan.prepareCustomShapeMask());
    std::vector<SxBoundingBox> boxes;
    std::vector<juce::Point<float>> seeds;
    labelConnectedRegions (&scan, nullptr, boxes, seeds);
    EXPECT_EQ (boxes.size(), 1u);

    // Nothing, or too many real pieces: refused and left alone.
    SxImageAlphaByte empty (50, 50);
    // An empty map is refused, and so is a default-constructed map with no size.
    EXPECT_FALSE (empty.prepareCustomShapeMask());
    SxImageAlphaByte many (400, 400);
    for (int i = 0; i < 36; ++i)
        fillSquare (many, 10 + (i % 6) * 60, 10 + (i / 6) * 60, 40, 180);
    const SxImageAlphaByte before (many);
    EXPECT_FALSE (many.prepareCustomShapeMask());
    EXPECT_TRUE (sameValues (many, before));
    SxImageAlphaByte none;
    EXPECT_FALSE (none.prepareCustomShapeMask());
}
