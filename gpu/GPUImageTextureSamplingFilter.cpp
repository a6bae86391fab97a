/*
 * Supplies the texel-size and strength uniforms of filters whose shaders sample neighbours:
 * initWithShaders finds their locations, and the two setters later write them, each making the
 * context current and the program in use first.
 */
#include "gpu/GPUImageTextureSamplingFilter.h"

#include "gpu/GPUImageOpenGLESContext.h"

void GPUImageTextureSamplingFilter::initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    GPUImageFilter::initWithShaders (vertexSource, fragmentSource);
    texelWidthUniform = program->getUniformLocation ("texelWidth");
    texelHeightUniform = program->getUniformLocation ("texelHeight");
    strengthUniform = program->getUniformLocation ("strength");
}

void GPUImageTextureSamplingFilter::setupFilterForSize (float width, float height)
{
    GPUImageOpenGLESContext::useContext();
    if (program == nullptr)
        return;
    program->use();
    // One texel of the new size: a 512-wide output gives 1/512. Without a program the method
    // returns first, so the stored sizes keep their old values.
    texelWidth = 1.0f / width;
    texelHeight = 1.0f / height;
    glUniform1f (texelWidthUniform, texelWidth);
    glUniform1f (texelHeightUniform, texelHeight);
}

void GPUImageTextureSamplingFilter::setStrength (float strength)
{
    GPUImageOpenGLESContext::useContext();
    if (program == nullptr)
        return;
    program->use();
    glUniform1f (strengthUniform, strength);
}
