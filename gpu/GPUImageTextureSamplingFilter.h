/*
 * Gives a filter texel-size and strength uniforms, looked up when its shaders are built, with
 * texel sizes filled from each new size.
 */
#pragma once

#include "gpu/GPUImageFilter.h"

// Adds the texel-size uniforms that neighbourhood shaders need.
class GPUImageTextureSamplingFilter : public GPUImageFilter
{
public:
    void initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource) override;
    void setupFilterForSize (float width, float height) override;
    virtual void setStrength (float strength);

    juce::String getFilterClassName() const override { return "GPUImageTextureSamplingFilter"; }

protected:
    // -1 until initWithShaders finds them.
    GLint texelWidthUniform = -1, texelHeightUniform = -1, strengthUniform = -1;
    float texelWidth = 0, texelHeight = 0;
};
