// Loads the four geometry records from a fuzzed property-set stream and runs what the effects run
// on them: flatten, polygon fill, hit tests, overlap, the coverage loops and a save/load round trip.
// Input: one control byte, then the stream form of a property set.
#include "core/SxBezierCurve.h"
#include "core/SxImageAlphaByte.h"
#include "core/SxImageRgbaBytes.h"
#include "core/SxPlacement.h"
#include "core/SxPointListLine.h"
#include "core/SxPropertySet.h"
#include "core/SxSegment.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;

    // The control byte drives every choice below. Bits 0 to 3 pick the edges, bits 0 to 2 the drag
    // handle, bit 3 constrain and bit 4 the clip, while bits 3 and up give the step count and
    // control % 5 gives the mode.
    const int control = data[0];
    juce::MemoryInputStream in (data + 1, size - 1, false);
    SxPropertySet set;
    // The stream is fuzzed, so the set may hold any keys and values, and each load below has to
    // cope with missing or odd entries.
    set.readFromStream (in);

    const int mode = control % 5;
    // Control 0 gives -2 steps; control 88 gives (88 >> 3) % 12 = 11, so 9 steps.
    const float steps = (float) ((control >> 3) % 12) - 2.0f; // includes 0 and negatives

    SxPlacement placement, other;
    placement.loadFromPropertySet (set, "placement", 64.0f, 48.0f, mode);
    // The second placement is loaded with the mirrored mode 4 - mode, which differs from the first
    // one's except when mode is 2.
    other.loadFromPropertySet (set, "other", 64.0f, 48.0f, 4 - mode);

    SxSegment segment;
    segment.loadFromPropertySet (set, "segment");
    segment.updateGeometry();

    SxPointListLine line;
    line.loadFromPropertySet (set, "line");

    SxBezierCurve curve;
    curve.loadFromPropertySet (set, "curve");

    SxImageAlphaByte mask (64, 48), shape (5, 3);
    shape.fill (200);
    SxImageRgbaBytes picture (64, 48);

    std::vector<juce::Point<float>> outline;
    curve.flatten (steps, outline);
    // The curve is rescaled only after flattening, so the outline keeps the 64 x 48 coordinates of
    // the mask.
    curve.rescale ({ 128.0f, 96.0f }, { 64.0f, 48.0f });
    fillPolygon (outline, mask, 255);

    smoothPolyline (line.points, 0.5f);
    auto resampled = resamplePolyline (line, 10.0f);
    fillPolygon (resampled.points, mask, 0);
    line.rescale (32.0f, 24.0f, 64.0f, 48.0f);

    juce::Point<float> crossing;
    // The results of these queries are discarded; the calls only run on whatever geometry was
    // loaded.
    segment.intersect (SxSegment::fromPlacementEdge (placement, control & 3), crossing);
    segment.distanceToSegment (SxSegment::fromPlacementEdge (other, (control >> 2) & 3));
    segment.distanceSquaredTo (placement.center);
    segment.extendToBox ({ 0.0f, 0.0f, 63.0f, 47.0f });

    placement.hitTest (segment.mPt1.x, segment.mPt1.y, true);
    placement.intersects (other);
    placement.getOverlapBounds (other);
    placement.intersectsBox (other.getBounds());
    // The drag target is the segment's second point, which comes from the fuzzed data and may be
    // any float.
    placement.dragHandle (control & 7, segment.mPt2, (control & 8) != 0, { 1.0f, 1.0f });
    // placement is both the receiver and the second argument here and in the next call.
    placement.rescaleBetween (other, placement);
    placement.remapBetweenTransforms (other, placement);

    placement.accumulateCoverage (mask);
    placement.accumulateMask (mask, shape, 0.5f);
    const SxBoundingBox clip (-10.0f, 5.0f, 40.0f, 100.0f);
    // Colour is drawn through the 5 x 3 shape. When bit 4 is set, it is clipped by a box that
    // reaches past the 64 x 48 picture on the left and at the bottom.
    placement.drawColourThroughMask (picture, shape, 0xff0000ffu, (control & 16) ? &clip : nullptr, 1.0f);

    SxPropertySet saved;
    placement.saveToPropertySet (saved, "placement", 64.0f, 48.0f, mode);
    segment.saveToPropertySet (saved, "segment");
    line.saveToPropertySet (saved, "line");
    curve.saveToPropertySet (saved, "curve");
    // Reloads with a picture size ten times the one used for saving.
    placement.loadFromPropertySet (saved, "placement", 640.0f, 480.0f, mode);
    line.loadFromPropertySet (saved, "line");
    curve.loadFromPropertySet (saved, "curve");
    return 0;
}
