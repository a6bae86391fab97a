#pragma once

#include "gpu/GPUImageInput.h"

#include <juce_core/juce_core.h>

#include <vector>

class SxImageRgbaBytes;

// A source in the filter graph: owns an output texture and an ordered list of targets, each with the input
// index under which it receives this output. The list does not own its targets, except that removeTarget
// destroys the target it removes.
class GPUImageOutput : public GPUImageInput
{
public:
    GPUImageOutput() = default;
    ~GPUImageOutput() override = default;

    bool shouldIgnoreUpdatesToThisTarget() override { return ignoresUpdates; }

    virtual void initializeOutputTexture();
    virtual void cleanupOutput();
    virtual void createOutputTexture();
    virtual void setInputTextureForTarget (GPUImageInput* target, int index);
    virtual void addTargetAtIndex (GPUImageInput* target, int index);
    virtual void addTarget (GPUImageInput* target);
    virtual void removeTarget (GPUImageInput* target);
    virtual void removeAllTargets();
    virtual void deleteOutputTexture();
    virtual void forceProcessingAtSize (float /*width*/, float /*height*/) {}
    virtual void forceProcessingAtMaximumSize (float /*width*/, float /*height*/) {}
    // The current output as packed A, R, G, B rows, valid until releaseImageBuffer; null from a plain source.
    virtual const juce::uint8* newImageFromCurrentOutput (int& bytesPerRow);
    virtual void releaseImageBuffer() {}
    // Reads the output into the image; false (image untouched) when it is missing or smaller than the output.
    virtual bool readPixelsInto (SxImageRgbaBytes* /*image*/) { return false; }
    virtual void reservedHook() {}

    const std::vector<GPUImageInput*>& getTargets() const { return targets; }
    GLuint getOutputTexture() const { return outputTexture; }
    GPUImageSize getInputSize() const { return inputSize; }
    void setIgnoresUpdates (bool shouldIgnore) { ignoresUpdates = shouldIgnore; }

protected:
    std::vector<GPUImageInput*> targets;
    std::vector<int> targetIndices;
    GLuint outputTexture = 0;
    GPUImageSize inputSize;
    GPUImageSize forcedMaximumSize;
    bool forcedSize = false;
    bool ignoresUpdates = false;
    GPUImageInput* targetToIgnore = nullptr;

    JUCE_DECLARE_NON_COPYABLE (GPUImageOutput)
};

// Filtering for the bound 2-D texture, edges clamped (textures of any size need that in ES 2).
void setTextureSampling (GLint filter);
