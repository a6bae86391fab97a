#pragma once

#include <cstdint>
#include <vector>

class SxImageRgbaBytes;

// Unsharp-mask sharpening of a finished picture: blurs with a Gaussian (a sampled kernel below sigma
// 10, three box blurs from 10 on) and pushes every byte away from its blurred value by `amount`
// (0 leaves the source, -1 gives the blur). All four bytes of a pixel count as channels. Note the
// order: destination first. The destination must have the source's size; both may be one image.
void gaussianBlurImage (SxImageRgbaBytes& destination, SxImageRgbaBytes& source, double sigma, double amount);

// The same on raw packed 4-byte pixels.
void gaussianBlurPixels (uint8_t* destination, const uint8_t* source, int width, int height, double sigma, double amount);

// The packed pixels of column x, one per row; 0 for every row when x lies outside the image.
void copyImageColumn (SxImageRgbaBytes& image, int32_t* out, int x);

// The blur's sampled kernel for a sigma below 10 (built for a standard deviation one larger than
// |sigma|; odd length, symmetric, sums to 1), and the box width used from sigma 10 on.
std::vector<double> makeGaussianKernel (double sigma);
int gaussianBoxSize (double sigma);
