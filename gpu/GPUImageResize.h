#pragma once

#include "gpu/GPUImageFilter.h"
#include "gpu/TileGeometry.h"

class SxImageRgbaBytes;

// Scales a source picture into its framebuffer. The raw input in front of it only gives the chain its size;
// the picture comes from the source pixels, uploaded on unit 3 at every render. Resize type 2 samples the
// nearest pixel when enlarging; everything else samples bilinearly.
class GPUImageResize : public GPUImageFilter
{
public:
    GPUImageResize();

    void initializeOutputTexture() override;
    void deleteOutputTexture() override;
    void setupFilterForSize (float width, float height) override;
    void renderToTexture (const float* vertices, const float* textureCoordinates, GLuint texture) override;
    juce::String getFilterClassName() const override { return "GPUImageResize"; }

    // The pixels must stay valid until the render.
    virtual void setSourceImage (const juce::uint8* pixels, int width, int height, int resizeType);
    // Samples the source between these texture coordinates instead of the rotation's full square, so that a
    // tile samples exactly the part of the source the whole picture's mapping gives it.
    void setSourceWindow (float u0, float v0, float u1, float v1);

    float getScale() const { return scale; }

    static const char* const kVertexShader;
    static const char* const kFragmentShader;

private:
    GLint texelWidthUniform = -1, texelHeightUniform = -1;
    float texelWidth = 0, texelHeight = 0;
    GLint sourceTextureUniform = -1;
    GLuint sourceTexture = 0;
    GLint sourceWidthUniform = -1, sourceHeightUniform = -1, scaleUniform = -1;
    const juce::uint8* sourcePixels = nullptr;
    int sourceWidth = 0, sourceHeight = 0;
    float scale = 0;
    int resizeType = 0;
    GLint resizeTypeUniform = -1;
    bool hasSourceWindow = false;
    float sourceWindow[8] = {};
};

// Scales the image in place to int(width) x int(height) on the GPU, in tiles of at most 2000 pixels a side,
// bilinearly. The image keeps its identity; only its pixels and size change. When the GPU cannot do it
// (no context, a size that is not positive, a scale beyond what the tiles hold, a failed program or
// framebuffer) the CPU resize does the work instead.
void resizeImageTiled (SxImageRgbaBytes& image, float width, float height);
// The same with other tiles (the tests use small tiles to exercise many seams).
void resizeImageTiled (SxImageRgbaBytes& image, float width, float height, TiledResizeSettings settings);

// Frees the GL textures and buffers that the tiled resize keeps between calls (they are made again on demand).
void releaseTiledResizeResources();

// The GPU pass on raw A, R, G, B pixels; false, with the target untouched or partly written, when it
// cannot run, so that the caller takes its CPU path.
bool resizePixelsOnGPU (const juce::uint8* source, int sourceWidth, int sourceHeight,
                        juce::uint8* target, int targetWidth, int targetHeight, TiledResizeSettings settings = {});
