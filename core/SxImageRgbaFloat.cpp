#include "core/SxImageRgbaFloat.h"
#include "core/SxImageRgbaBytes.h"

#include <new>

SxImageRgbaFloat::SxImageRgbaFloat (int w, int h)
{
    if (! sxIsValidImageSize (w, h))
        throw std::bad_alloc();
    const size_t count = (size_t) w * (size_t) h * 4;
    pixels = count > 0 ? new float[count]() : nullptr;
    width = w;
    height = h;
    ownsPixels = true;
}

SxImageRgbaFloat::~SxImageRgbaFloat()
{
    if (ownsPixels)
        delete[] pixels;
}
