#pragma once

#include "gpu/GPUImageOutput.h"

// Starts a chain: uploads image bytes (A, R, G, B per pixel, sent to GL as RGBA) as its output texture.
class GPUImageRawDataInput : public GPUImageOutput
{
public:
    GPUImageRawDataInput() = default;

    // Only uploads; the chain runs on notifyTargetsOfNewFrame. Null pixels allocate the texture without data.
    virtual void processData (const juce::uint8* pixels, float width, float height);
    void uploadBytes (const juce::uint8* pixels);
    void notifyTargetsOfNewFrame();
    GPUImageSize getImageSize() const { return { width, height }; }

private:
    float width = 0, height = 0;
};
