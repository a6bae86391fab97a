/*
 * Implements the source side of the filter graph. It holds an output texture, created lazily in
 * the shared context, and the parallel targets and targetIndices vectors, which stay the same
 * length and order. Adding a target hands it this output's texture under its index. Removing a
 * target clears that input and destroys the target. cleanupOutput forgets all targets without
 * notifying them and frees the texture.
 */
#include "gpu/GPUImageOutput.h"

#include "gpu/GPUImageOpenGLESContext.h"

#include <algorithm>

void GPUImageOutput::initializeOutputTexture()
{
    // Creates a texture only when none exists, so repeated calls never make a second one.
    if (outputTexture == 0)
        createOutputTexture();
}

void GPUImageOutput::cleanupOutput()
{
    removeAllTargets();
    deleteOutputTexture();
}

// Makes only a texture name, with no storage; storage comes from whoever uploads, such as
// processData. It is unbound afterwards so that later work on unit 0 does not change it.
void GPUImageOutput::createOutputTexture()
{
    GPUImageOpenGLESContext::useContext();
    glActiveTexture (GL_TEXTURE0);
    glGenTextures (1, &outputTexture);
    glBindTexture (GL_TEXTURE_2D, outputTexture);
    setTextureSampling (GL_LINEAR);
    glBindTexture (GL_TEXTURE_2D, 0);
    GPUImageOpenGLESContext::releaseContext();
}

void GPUImageOutput::setInputTextureForTarget (GPUImageInput* target, int index)
{
    target->setInputTexture (outputTexture, index);
}

void GPUImageOutput::addTargetAtIndex (GPUImageInput* target, int index)
{
    // A null or duplicate target is ignored, so each target is listed once and the two vectors
    // stay aligned. The target receives the texture before it is listed.
    if (target == nullptr || std::find (targets.begin(), targets.end(), target) != targets.end())
        return;
    setInputTextureForTarget (target, index);
    targets.push_back (target);
    targetIndices.push_back (index);
}

void GPUImageOutput::addTarget (GPUImageInput* target)
{
    if (target == nullptr)
        return;
    // The target chooses its own index; targetToIgnore records only the most recent target that
    // asks to be ignored.
    addTargetAtIndex (target, target->nextAvailableTextureIndex());
    if (target->shouldIgnoreUpdatesToThisTarget())
        targetToIgnore = target;
}

void GPUImageOutput::removeTarget (GPUImageInput* target)
{
    auto it = std::find (targets.begin(), targets.end(), target);
    if (it == targets.end())
        return;

    if (targetToIgnore == target)
        targetToIgnore = nullptr;

    // Both vectors are pushed and erased together, so the same position finds the target's index.
    const auto position = (size_t) (it - targets.begin());
    const int index = targetIndices[position];
    // Size and texture are zeroed under the index the target was given.
    target->setInputSize (0, 0, index);
    target->setInputTexture (0, index);
    targets.erase (it);
    targetIndices.erase (targetIndices.begin() + (std::ptrdiff_t) position);

    // A target that is itself a source first drops its own targets and frees its texture, then it
    // is deleted.
    if (auto* output = dynamic_cast<GPUImageOutput*> (target))
        output->cleanupOutput();
    delete target;
}

void GPUImageOutput::removeAllTargets()
{
    // Only forgets the targets: unlike removeTarget, it neither tells them nor deletes them.
    targets.clear();
    targetIndices.clear();
    targetToIgnore = nullptr;
}

void GPUImageOutput::deleteOutputTexture()
{
    GPUImageOpenGLESContext::useContext();
    if (outputTexture != 0)
    {
        glDeleteTextures (1, &outputTexture);
        outputTexture = 0;
    }
}

const juce::uint8* GPUImageOutput::newImageFromCurrentOutput (int& bytesPerRow)
{
    // A plain source has no read-back; the byte count is zeroed so callers do not walk the null
    // pointer.
    bytesPerRow = 0;
    return nullptr;
}

void setTextureSampling (GLint filter)
{
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
