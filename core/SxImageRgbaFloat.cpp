/*
 * Allocates a zero-filled width × height buffer of four floats per pixel and frees it only when
 * ownsPixels is set.
 */
#include "core/SxImageRgbaFloat.h"
#include "core/SxPixelLoops.h"

#include <new>

SxImageRgbaFloat::SxImageRgbaFloat (int w, int h)
{
    pixels = sxpixels::allocateZeroedPixels<float> (w, h, 4);
    width = w;
    height = h;
    ownsPixels = true;
}

SxImageRgbaFloat::~SxImageRgbaFloat()
{
    if (ownsPixels)
        delete[] pixels;
}
