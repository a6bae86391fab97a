/*
 * Uploads a caller's pixel buffer into the output texture, creating the texture on first use. As a
 * separate step, it gives each target the image size under its index and tells it a frame is
 * ready.
 */
#include "gpu/GPUImageRawDataInput.h"

#include "gpu/GPUImageOpenGLESContext.h"

void GPUImageRawDataInput::processData (const juce::uint8* pixels, float newWidth, float newHeight)
{
    if (outputTexture == 0)
        createOutputTexture();
    width = newWidth;
    height = newHeight;
    uploadBytes (pixels);
}

void GPUImageRawDataInput::uploadBytes (const juce::uint8* pixels)
{
    GPUImageOpenGLESContext::useContext();
    glBindTexture (GL_TEXTURE_2D, outputTexture);
    // Rows are read with 4-byte alignment; at 4 bytes per pixel every row is a multiple of 4, so
    // no padding is expected.
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei) width, (GLsizei) height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void GPUImageRawDataInput::notifyTargetsOfNewFrame()
{
    for (size_t i = 0; i < targets.size(); ++i)
    {
        // The size is set before newFrameReady, so the target has it when it renders.
        targets[i]->setInputSize (width, height, targetIndices[i]);
        targets[i]->newFrameReady();
    }
}
