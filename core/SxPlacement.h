#pragma once

#include "core/SxBoundingBox.h"
#include "core/SxTransform.h"

class SxPropertySet;
class SxImageRgbaBytes;
class SxImageAlphaByte;

// A placed item of an effect (tile, strip, fragment, layout item): a transform with a selected flag,
// its property-set form, hit testing, handles, overlap tests and coverage loops. Subclasses in the
// effects append their own virtual operations after these.
class SxPlacement : public SxTransform
{
public:
    SxPlacement() { updateCorners(); }
    SxPlacement (const SxPlacement&) = default;
    SxPlacement& operator= (const SxPlacement&) = default;
    explicit SxPlacement (const SxTransform& transform) : SxTransform (transform) {}

    // Assigning a transform keeps isSelected.
    SxPlacement& operator= (const SxTransform& transform)
    {
        SxTransform::operator= (transform);
        return *this;
    }

    // Stores a nested set under `key`: "origImageSize.x/.y" (the picture size given here),
    // "transform.center.x/.y", "transform.scale.x/.y", "transform.orientation", "isSelected".
    // Mode 1 first normalises centre and size to a 1000 x 1000 picture.
    virtual void saveToPropertySet (SxPropertySet& parent, const juce::String& key,
                                    float imageWidth, float imageHeight, int mode) const;

    // Reads the nested set back for a picture of the given size. Mode 1, or a set without its
    // picture size, rescales from 1000 x 1000 with the given mode; otherwise the size is fitted
    // (mode 3) and the centre fitted and centred (mode 4) from the stored picture size. Missing
    // keys and non-finite numbers read as 0. The corners are updated.
    virtual void loadFromPropertySet (const SxPropertySet& parent, const juce::String& key,
                                      float imageWidth, float imageHeight, int mode);

    // Carries this placement from the frame `source` into the frame `target`: size by the ratio of
    // the frames' sizes, orientation by their difference, centre through the unit squares.
    virtual void rescaleBetween (SxTransform target, SxTransform source);

    // Re-expresses the corners from `source`'s unit square in `target`'s quadrilateral and derives
    // centre, size and orientation from them.
    void remapBetweenTransforms (SxTransform target, SxTransform source);

    // Coverage 0..1: 1 inside (0 <= u < 1, 0 <= v < 1), else 0; with `soft`, points up to one pixel
    // outside an edge get a coverage falling linearly to 0. An item without area covers nothing.
    float hitTest (float x, float y, bool soft) const;
    bool containsPoint (juce::Point<float> p) const { return hitTest (p.x, p.y, true) != 0.0f; }

    // 0..3 the corners, 4 top, 5 bottom, 6 left, 7 right edge middle.
    juce::Point<float> getHandlePoint (int index) const;
    void getHandlePoint (juce::Point<float>& out, int index) const { out = getHandlePoint (index); }

    // True when one outline holds all corners of the other or the outlines overlap with area.
    bool intersects (SxTransform other) const;

    // True when the outline and the box overlap: a corner of one inside the other or crossing edges.
    bool intersectsBox (SxBoundingBox box) const;

    // Bounding box of the intersection of the two outlines; the empty box when they share no area.
    SxBoundingBox getOverlapBounds (SxTransform other) const;

    // Paints `colour` (packed pixel, alpha in the low byte) over the target through the mask mapped
    // onto the placement (nearest sample). `clip` may be null.
    void drawColourThroughMask (SxImageRgbaBytes& target, SxImageAlphaByte& mask, juce::uint32 colour,
                                const SxBoundingBox* clip, float opacity);

    // Adds the soft coverage into the target as a union v + c * (255 - v) / 255.
    void accumulateCoverage (SxImageAlphaByte& target);

    // Adds the mask, mapped onto the placement and sampled bilinearly, into the target as a union.
    void accumulateMask (SxImageAlphaByte& target, SxImageAlphaByte& mask, float opacity);

    bool isSelected = false;
};
