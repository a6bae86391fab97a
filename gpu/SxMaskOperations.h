#pragma once

#include "core/RegionLabelMap.h"
#include "core/SxBoundingBox.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

class SxImageAlphaByte;
class SxBevelCallback;

// Operations on 8-bit masks. Source and destination may be the same map; where their sizes
// differ, the overlapping top-left part is processed. A null map does nothing.

// Every output pixel is the truncated mean int(S / N) of the source values in the square of
// radius int(radius + 0.5) around it, clipped to the map (N counts only pixels inside it), so
// a constant map stays constant up to its borders. Radii below 1 copy. The cost per pixel does
// not depend on the radius.
void boxBlurAlphaMap (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius);

// Blur by a real radius: up to 3 the box blurs of the two neighbouring whole radii mixed by the
// fraction (a whole radius is one box blur), from 3 on two box passes of radius / 2.
void blurAlphaMap (const SxImageAlphaByte* source, SxImageAlphaByte* destination, float radius);

// Grows the mask's outline into a dome-shaped ramp of the given radius: each value becomes the
// larger of itself and the highest int((1 - sqrt ((a^2 + b^2) / r^2)) * 255) over the outline
// pixels, a and b the offsets to one less half a pixel (0 for no offset). Outline pixels are at
// least 128 with one of their eight neighbours inside the map below 128. `outward` false works on
// the inverted mask and inverts the result: a ramp inside the outline. A bevel profile, when
// given, maps every value (v / 255, x, y, 1) afterwards. The source is never changed.
void domeDilateAlphaMap (const SxImageAlphaByte* source, SxImageAlphaByte* destination, int radius,
                         bool outward, const SxBevelCallback* bevel);

// The dome values themselves: for every pixel the smallest 4 (a^2 + b^2) (whole numbers) over
// the outline pixels, or -1 when none lies within the radius. Exposed for the tests that
// compare it with the full search.
std::vector<int> nearestOutlineDistances (const SxImageAlphaByte& working, int radius);

// Most pieces labelConnectedRegions numbers per call.
constexpr int maxLabelledRegions = 1000;

// Numbers the 4-connected pieces of mask values above 199, from 1 in scan order, appending one
// box (inclusive pixel bounds) and one seed (the piece's first pixel) per piece; stops after
// maxLabelledRegions pieces. `labels` may be null; a map of another size is remade at the mask's.
void labelConnectedRegions (const SxImageAlphaByte* mask, RegionLabelMap* labels,
                            std::vector<SxBoundingBox>& boxes, std::vector<juce::Point<float>>& seeds);

// Scan-line fill of the piece around (x, y): labels the 4-connected unlabelled pixels of value
// 200 or more and writes their box. The box is (x, y, x, y) when (x, y) itself is not fillable.
void floodFillRegion (const SxImageAlphaByte* mask, RegionLabelMap* labels, SxBoundingBox* box,
                      int x, int y, juce::int16 label);
