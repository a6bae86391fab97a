#pragma once

#include <cstdint>

class SxImageAlphaByte;
class SxImageRgbaBytes;

// Median filters whose cost per pixel does not depend on the radius (histograms per column, updated
// row by row, worked in vertical stripes that keep the column histograms in about 512 KiB; radii 1
// and 2, where comparing the few values is far cheaper, go by vector min/max instead). Each
// output pixel is the median of the (2 radius + 1)^2 window around it; the borders repeat the edge
// rows and columns. Source and destination may be the same image; the destination must have the
// source's size. A negative radius counts as 0.

void medianFilterAlphaImage (SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius);
void medianFilterRgbaImage (SxImageRgbaBytes& source, SxImageRgbaBytes& destination, int radius);

// The same on raw pixels: `channels` interleaved 8-bit channels per pixel (1 or 4), rows packed.
void medianFilter (const uint8_t* source, uint8_t* destination, int width, int height, int channels, int radius);
