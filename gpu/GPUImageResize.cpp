#include "gpu/GPUImageResize.h"

#include "gpu/GPUImageOpenGLESContext.h"

#include "core/SxImageRgbaBytes.h"

#include <cstring>
#include <memory>
#include <vector>

const char* const GPUImageResize::kVertexShader =
    "precision highp float; precision highp int;\n"
    "attribute vec4 position;\n"
    "attribute vec2 inputTextureCoordinate;\n"
    "varying vec2 textureCoordinate;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = position;\n"
    "    textureCoordinate = inputTextureCoordinate;\n"
    "}\n";

const char* const GPUImageResize::kFragmentShader =
    ZANDREL_SWIZZLE_SHADER_PREFIX
    "precision highp float; precision highp int;\n"
    "varying vec2 textureCoordinate;\n"
    "uniform sampler2D inputImageTexture;\n"
    "uniform sampler2D srcImageTexture;\n"
    "uniform highp float texelWidth;\n"
    "uniform highp float texelHeight;\n"
    "uniform highp float srcWidth;\n"
    "uniform highp float srcHeight;\n"
    "uniform highp float scale;\n"
    "uniform int resizeType;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D (srcImageTexture, textureCoordinate);\n"
    "}\n";

GPUImageResize::GPUImageResize()
{
    // One program serves every tile and every resize: only the source, size and window change.
    useProgramCache = true;
}

void GPUImageResize::initializeOutputTexture()
{
    initWithShaders (kVertexShader, kFragmentShader);
    sourceTextureUniform = program->getUniformLocation ("srcImageTexture");
    texelWidthUniform = program->getUniformLocation ("texelWidth");
    texelHeightUniform = program->getUniformLocation ("texelHeight");
    sourceWidthUniform = program->getUniformLocation ("srcWidth");
    sourceHeightUniform = program->getUniformLocation ("srcHeight");
    scaleUniform = program->getUniformLocation ("scale");
    resizeTypeUniform = program->getUniformLocation ("resizeType");
}

void GPUImageResize::deleteOutputTexture()
{
    GPUImageOpenGLESContext::useContext();
    if (outputTexture != 0)
        glDeleteTextures (1, &outputTexture);
    if (sourceTexture != 0)
        glDeleteTextures (1, &sourceTexture);
    outputTexture = sourceTexture = 0;
}

void GPUImageResize::setupFilterForSize (float width, float height)
{
    juce::ignoreUnused (height);
    texelWidth = sourceWidth > 0 ? 1.0f / (float) sourceWidth : 0.0f;
    texelHeight = sourceHeight > 0 ? 1.0f / (float) sourceHeight : 0.0f;
    GPUImageOpenGLESContext::useContext();
    if (program == nullptr)
        return;
    program->use();
    glUniform1f (texelWidthUniform, texelWidth);
    glUniform1f (texelHeightUniform, texelHeight);
    glUniform1f (sourceWidthUniform, (float) sourceWidth);
    glUniform1f (sourceHeightUniform, (float) sourceHeight);
    scale = sourceWidth > 0 ? width / (float) sourceWidth : 0.0f;
    glUniform1f (scaleUniform, scale);
    glUniform1i (resizeTypeUniform, resizeType);
}

void GPUImageResize::setSourceImage (const juce::uint8* pixels, int width, int height, int type)
{
    sourcePixels = pixels;
    sourceWidth = width;
    sourceHeight = height;
    resizeType = type;
    // The framebuffer survives a change of source when the tile size stays: refresh what depends on it.
    if (framebuffer != 0)
        setupFilterForSize (inputSize.width, inputSize.height);
}

void GPUImageResize::setSourceWindow (float u0, float v0, float u1, float v1)
{
    const float window[8] = { u0, v0, u1, v0, u0, v1, u1, v1 };
    std::memcpy (sourceWindow, window, sizeof (window));
    hasSourceWindow = true;
}

void GPUImageResize::renderToTexture (const float* vertices, const float* textureCoordinates, GLuint texture)
{
    if (! prepareDraw (vertices, hasSourceWindow ? sourceWindow : textureCoordinates, texture))
        return;

    // One source texture per filter, re-specified at every render: a new one each time would leak all but
    // the last when a filter renders more than once.
    glActiveTexture (GL_TEXTURE3);
    if (sourceTexture == 0)
        glGenTextures (1, &sourceTexture);
    glBindTexture (GL_TEXTURE_2D, sourceTexture);
    const GLint filter = (scale > 1.0f && resizeType == 2) ? GL_NEAREST : GL_LINEAR;
    setTextureSampling (filter);
    glUniform1i (sourceTextureUniform, 3);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, sourceWidth, sourceHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, sourcePixels);

    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
}

//==============================================================================
namespace
{
// One filter and its tile buffer serve every tiled resize of the run. Textures of the same size are then
// re-filled rather than allocated again, which the software renderer makes expensive. Used only inside a
// GPU job, so never by two threads at once.
struct SharedResizeChain
{
    std::unique_ptr<GPUImageResize> filter;
    std::vector<juce::uint8> sourceTile;
};

SharedResizeChain& sharedChain()
{
    static auto* chain = new SharedResizeChain(); // outlives static destruction, like the context
    return *chain;
}
} // namespace

void releaseTiledResizeResources()
{
    ScopedGPUJob job;
    auto& chain = sharedChain();
    if (chain.filter != nullptr)
        chain.filter->cleanupOutput();
    chain.filter.reset();
    chain.sourceTile = {};
}

bool resizePixelsOnGPU (const juce::uint8* source, int sourceWidth, int sourceHeight,
                        juce::uint8* target, int targetWidth, int targetHeight, TiledResizeSettings settings)
{
    if (source == nullptr || target == nullptr)
        return false;

    ScopedGPUJob job;
    if (! job.isGPUAvailable())
        return false;

    // No texture limit means no GPU pass. Enlarging tiles grow by nearly their own size in overlap, so
    // keep them within half the limit.
    const int maximumTexture = GPUImageOpenGLESContext::getMaximumTextureSize();
    settings.tileSize = juce::jmin (settings.tileSize, maximumTexture / 2);
    const auto plan = planTiledResize (sourceWidth, sourceHeight, targetWidth, targetHeight, settings);
    if (! plan.isValid())
        return false;

    while (glGetError() != GL_NO_ERROR) {}

    // The filter is driven directly: a raw input in front of it would only pass on the tile size, at the
    // price of a texture of that size that nothing samples.
    auto& chain = sharedChain();
    if (chain.filter == nullptr)
    {
        chain.filter = std::make_unique<GPUImageResize>();
        chain.filter->initializeOutputTexture();
    }
    auto* resize = chain.filter.get();
    bool ok = resize->getProgram() != nullptr && resize->getProgram()->isLinked();

    auto& sourceTile = chain.sourceTile;
    for (const auto& t : plan.tiles)
    {
        if (! ok)
            break;

        const int sw = t.source.getWidth(), sh = t.source.getHeight();
        sourceTile.resize ((size_t) sw * (size_t) sh * 4);
        for (int y = 0; y < sh; ++y)
            std::memcpy (sourceTile.data() + (size_t) y * (size_t) sw * 4,
                         source + ((size_t) ((int) t.source.y0 + y) * (size_t) sourceWidth + (size_t) t.source.x0) * 4,
                         (size_t) sw * 4);

        resize->setSourceImage (sourceTile.data(), sw, sh, 1);
        resize->setSourceWindow (t.u0, t.v0, t.u1, t.v1);
        resize->setInputSize ((float) t.output.getWidth(), (float) t.output.getHeight(), 0);
        resize->newFrameReady();
        ok = resize->isUsable();

        int bytesPerRow = 0;
        const juce::uint8* pixels = resize->newImageFromCurrentOutput (bytesPerRow);
        ok = ok && glGetError() == GL_NO_ERROR;
        if (ok)
            copyTileIntoPixels (target, targetWidth, targetHeight, pixels, bytesPerRow, t.output, t.margins);
        resize->releaseImageBuffer();
    }
    resize->setSourceImage (nullptr, 0, 0, 1);

    // A filter that failed once is not trusted again.
    if (! ok)
        releaseTiledResizeResources();
    return ok;
}

void resizeImageTiled (SxImageRgbaBytes& image, float width, float height, TiledResizeSettings settings)
{
    const int newWidth = (int) width, newHeight = (int) height;
    if (newWidth > 0 && newHeight > 0 && image.getPixels() != nullptr)
    {
        SxImageRgbaBytes result (newWidth, newHeight);
        if (resizePixelsOnGPU ((const juce::uint8*) image.getPixels(), image.width, image.height,
                               (juce::uint8*) result.getPixels(), newWidth, newHeight, settings))
        {
            image.takePixelsFrom (result);
            return;
        }
    }
    // The CPU takes over. A size that is not positive leaves an empty picture, not a refused allocation.
    image.resize (juce::jmax (0, newWidth), juce::jmax (0, newHeight));
}

void resizeImageTiled (SxImageRgbaBytes& image, float width, float height)
{
    resizeImageTiled (image, width, height, TiledResizeSettings {});
}
