#pragma once

#include "core/SxSmartPtr.h"

// A floating four-channel buffer: four floats per pixel (A, R, G, B), rows without gaps.
// Nothing in the application creates one yet.
class SxImageRgbaFloat : public SxSmartPtr
{
public:
    SxImageRgbaFloat() noexcept = default;
    SxImageRgbaFloat (int width, int height);
    ~SxImageRgbaFloat() override;

    SxImageRgbaFloat (const SxImageRgbaFloat&) = delete;
    SxImageRgbaFloat& operator= (const SxImageRgbaFloat&) = delete;

    float* pixels = nullptr;
    int width = 0, height = 0;
    bool ownsPixels = false;
};
