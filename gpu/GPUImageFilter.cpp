/*
 * Implements the base filter node. initWithShaders prepares the output texture and gets a program,
 * shared through ProgramCache by class name when the cache is on; it then binds the attributes,
 * links the program and looks up its locations. A frame comes in through setInputTexture and
 * setInputSize, which rebuilds the framebuffer when the size changes. newFrameReady then draws the
 * quad with the coordinate row for the input rotation, waits for GL to finish, and passes the
 * output size and the frame on to each target. Uniform values are stored by name and uploaded on
 * every draw. preventRendering stays set from a read-back until releaseImageBuffer, and draws are
 * skipped in that time.
 */
#include "gpu/GPUImageFilter.h"

#include "gpu/GPUImageOpenGLESContext.h"

#include "core/SxImageRgbaBytes.h"

#include <algorithm>

// Passes each quad position through unchanged and hands the first two texture coordinate
// components to the fragment stage.
const char* const GPUImageFilter::kPassthroughVertexShader =
    "attribute vec4 position;\n"
    "attribute vec4 inputTextureCoordinate;\n"
    "varying vec2 textureCoordinate;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = position;\n"
    "    textureCoordinate = inputTextureCoordinate.xy;\n"
    "}\n";

// swizzleOut undoes swizzleIn, so each texel is copied unchanged. For c = (r, g, b, a), swizzleIn
// gives (g, b, a, r), and swizzleOut turns that back into (r, g, b, a).
const char* const GPUImageFilter::kSwizzledPassthroughFragmentShader =
    ZANDREL_SWIZZLE_SHADER_PREFIX
    "\n"
    "varying highp vec2 textureCoordinate;\n"
    "uniform sampler2D inputImageTexture;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = swizzleOut (swizzleIn (texture2D (inputImageTexture, textureCoordinate)));\n"
    "}\n";

// Works like the passthrough vertex shader, but also forwards a second set of coordinates for
// filters that read two images.
const char* const GPUImageFilter::kTwoInputVertexShader =
    "attribute vec4 position;\n"
    "attribute vec4 inputTextureCoordinate;\n"
    "attribute vec4 inputTextureCoordinate2;\n"
    "varying vec2 textureCoordinate;\n"
    "varying vec2 textureCoordinate2;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = position;\n"
    "    textureCoordinate = inputTextureCoordinate.xy;\n"
    "    textureCoordinate2 = inputTextureCoordinate2.xy;\n"
    "}\n";

namespace
{
// The four corners as x, y pairs in triangle-strip order: bottom-left, bottom-right, top-left,
// top-right. Together they cover all of clip space.
const float kQuadVertices[8] = { -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };

// One row per rotation 0–5, giving texture coordinates for the four quad vertices in the same
// order. Row 0 maps the quad straight onto the texture. Every other row is
// textureCoordinateForRotation applied to row 0; for example, row 1 maps (x, y) to (1−y, x), so
// the bottom-left corner samples (1, 0).
const float kRotationCoordinates[6][8] = {
    { 0, 0, 1, 0, 0, 1, 1, 1 },
    { 1, 0, 1, 1, 0, 0, 0, 1 },
    { 0, 1, 0, 0, 1, 1, 1, 0 },
    { 0, 1, 1, 1, 0, 0, 1, 0 },
    { 1, 0, 0, 0, 1, 1, 0, 1 },
    { 0, 0, 0, 1, 1, 0, 1, 1 },
};

template <typename List, typename Value>
void storeUniform (List& list, Value value, const juce::String& name)
{
    // Drops any earlier value stored under the same name, so each name appears once and the last
    // value set wins. A new or replaced name goes to the end of the list.
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const auto& u) { return u.name == name; }), list.end());
    list.push_back ({ value, name });
}
} // namespace

const float* GPUImageFilter::coordinatesForRotation (int rotation)
{
    // Returns null rather than clamping, so each caller picks its own fallback.
    return rotation >= 0 && rotation < 6 ? kRotationCoordinates[rotation] : nullptr;
}

const float* GPUImageFilter::quadVertices()
{
    return kQuadVertices;
}

//==============================================================================
void GPUImageFilter::newFrameReady()
{
    const float* coordinates = coordinatesForRotation (inputRotation);
    // Falls back to row 0 if inputRotation holds a value outside 0–5.
    renderToTexture (kQuadVertices, coordinates != nullptr ? coordinates : kRotationCoordinates[0], inputTexture);
    // Blocks until the draw has completed, before any target is told about the frame.
    glFinish();
    informTargetsAboutNewFrame();
}

void GPUImageFilter::setInputTexture (GLuint texture, int)
{
    inputTexture = texture;
}

void GPUImageFilter::setInputSize (float width, float height, int)
{
    // The framebuffer is kept when the size is unchanged. A size change that arrives during a
    // read-back is dropped, not deferred.
    if (preventRendering || (width == inputSize.width && height == inputSize.height))
        return;
    inputSize = { width, height };
    GPUImageOpenGLESContext::useContext();
    recreateFramebuffer();
}

void GPUImageFilter::setInputRotation (int rotation, int)
{
    // Rotations outside 0-5 have no coordinate row.
    if (coordinatesForRotation (rotation) != nullptr)
        inputRotation = rotation;
}

void GPUImageFilter::endProcessing()
{
    for (auto* target : targets)
        target->endProcessing();
}

//==============================================================================
void GPUImageFilter::cleanupOutput()
{
    removeAllTargets();
    deleteOutputTexture();
    destroyFramebuffer();
    deleteProgram();
}

void GPUImageFilter::forceProcessingAtSize (float width, float height)
{
    // Passing 0, 0 turns forcing off. Any other size replaces the input size at once and clears
    // the maximum. Neither case rebuilds the framebuffer.
    if (width != 0 || height != 0)
    {
        inputSize = { width, height };
        forcedMaximumSize = {};
        forcedSize = true;
    }
    else
    {
        forcedSize = false;
    }
}

void GPUImageFilter::forceProcessingAtMaximumSize (float width, float height)
{
    // Passing 0, 0 turns forcing off. Otherwise only the maximum is recorded, and inputSize is
    // left as it is.
    if (width != 0 || height != 0)
    {
        forcedMaximumSize = { width, height };
        forcedSize = true;
    }
    else
    {
        forcedSize = false;
    }
}

// Returns a pointer into readBackBuffer. It stays valid until releaseImageBuffer or the next
// read-back, and rendering stays blocked until then.
const juce::uint8* GPUImageFilter::newImageFromCurrentOutput (int& bytesPerRow)
{
    GPUImageOpenGLESContext::useContext();
    bindFramebufferForReading();
    preventRendering = true;

    const auto size = getFramebufferSize();
    // Negative sizes clamp to 0. For example, a 256 × 128 framebuffer gives bytesPerRow 1024 and a
    // buffer of 131072 bytes.
    const int width = juce::jmax (0, (int) size.width), height = juce::jmax (0, (int) size.height);
    bytesPerRow = width * 4;

    // Zero-filled, so that a failed read leaves no uninitialised bytes behind.
    readBackBuffer.assign ((size_t) width * (size_t) height * 4, 0);
    // Without a framebuffer, or with zero area, the read is skipped and the buffer is left zeroed
    // or empty.
    if (framebuffer != 0 && ! readBackBuffer.empty())
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBackBuffer.data());

    return readBackBuffer.data();
}

void GPUImageFilter::releaseImageBuffer()
{
    // The memory stays with the filter for its next read-back (tiles of one size follow each other).
    readBackBuffer.clear();
    // Rendering resumes only here.
    preventRendering = false;
}

bool GPUImageFilter::readPixelsInto (SxImageRgbaBytes* image)
{
    GPUImageOpenGLESContext::useContext();
    bindFramebufferForReading();

    const auto size = getFramebufferSize();
    const int width = (int) size.width, height = (int) size.height;
    // Only the pixel count is checked, using 64-bit products so large sizes cannot overflow. The
    // image's own width need not match, because rows are written at the framebuffer's width; for
    // example, a 100 × 50 framebuffer accepts an 80 × 80 image.
    if (image == nullptr || image->getPixels() == nullptr || framebuffer == 0 || width <= 0 || height <= 0
        || (juce::int64) image->width * image->height < (juce::int64) width * height)
        return false;

    // Here rendering is blocked only for the read itself.
    preventRendering = true;
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image->getPixels());
    preventRendering = false;
    return true;
}

//==============================================================================
void GPUImageFilter::initWithFragmentShader (const juce::String& fragmentSource)
{
    initWithShaders (kPassthroughVertexShader, fragmentSource);
}

void GPUImageFilter::initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    // The output texture is made once and kept when the filter is initialised again.
    if (outputTexture == 0)
        createOutputTexture();

    preventRendering = false;
    inputRotation = 0;
    std::fill (std::begin (backgroundColor), std::end (backgroundColor), 0.0f);

    // The context must be current before programForShaders runs, because that call may compile
    // shaders.
    GPUImageOpenGLESContext::useContext();
    program = programForShaders (vertexSource, fragmentSource);

    // Attributes can only be bound before linking. A cached program that is already linked skips
    // this step and keeps the indices it was first bound with.
    if (! program->isLinked())
        initializeAttributes();

    // isProgramReady links the program here if needed. On failure setup still goes on and only
    // logs, so isUsable stays false.
    if (! isProgramReady())
    {
        juce::Logger::writeToLog ("GPU: the program of " + getFilterClassName() + " failed to build: "
                                  + program->getProgramLog() + " " + program->getFragmentShaderLog() + " "
                                  + program->getVertexShaderLog());
    }

    // The indices come from the attribute list. A program that never had these names added gives
    // -1, and prepareDraw then refuses to draw.
    positionAttribute = program->getAttributeIndex ("position");
    textureCoordinateAttribute = program->getAttributeIndex ("inputTextureCoordinate");
    inputTextureUniform = program->getUniformLocation ("inputImageTexture");

    program->use();
}

GLProgram* GPUImageFilter::programForShaders (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    // The name is fetched once and kept, so it stays the cache key for this filter.
    if (className.isEmpty())
        className = getFilterClassName();

    if (useProgramCache)
    {
        if (auto* cached = ProgramCache::findProgram (className))
        {
            // With source checking on, a cached program built from different fragment text is
            // dropped and rebuilt. With checking off, the cached program is reused whatever source
            // is passed.
            if (checkFragmentSource && ProgramCache::getFragmentSource (className) != fragmentSource)
            {
                ProgramCache::removeProgram (className);
                // The cache owned it. Filters of one class are built and used one after another, so no other
                // filter still draws with it.
                delete cached;
            }
            else
            {
                cached->use();
                return cached;
            }
        }
    }

    // Without the cache, this filter owns the program and deleteProgram frees it. With the cache,
    // the cache entry holds it and deleteProgram leaves it alone.
    auto* created = new GLProgram (vertexSource, fragmentSource);
    if (useProgramCache)
        ProgramCache::addProgram (created, className, fragmentSource);
    return created;
}

bool GPUImageFilter::isProgramReady()
{
    // Links on the first check. A failed link is tried again on every later call.
    return program != nullptr && (program->isLinked() || program->link());
}

void GPUImageFilter::deleteProgram()
{
    // Cached programs are shared by class, so only an uncached program is deleted here.
    if (program != nullptr && ! useProgramCache)
    {
        delete program;
        program = nullptr;
    }
}

void GPUImageFilter::initializeAttributes()
{
    program->addAttribute ("position");
    program->addAttribute ("inputTextureCoordinate");
}

GPUImageSize GPUImageFilter::rotatedSize (float width, float height)
{
    // Rotations 1, 2 and 5 exchange the x and y axes, so width and height swap. For example, 640 ×
    // 480 at rotation 5 gives 480 × 640.
    if (inputRotation == 1 || inputRotation == 2 || inputRotation == 5)
        return { height, width };
    return { width, height };
}

// Matches the coordinate row for the same rotation. For example, rotation 1 takes (0.25, 0) to (1,
// 0.25).
juce::Point<float> GPUImageFilter::textureCoordinateForRotation (float x, float y, int rotation)
{
    switch (rotation)
    {
        case 1: return { 1.0f - y, x };
        case 2: return { y, 1.0f - x };
        case 3: return { x, 1.0f - y };
        case 4: return { 1.0f - x, y };
        case 5: return { y, x };
        default: return { x, y };
    }
}

void GPUImageFilter::recreateFramebuffer()
{
    destroyFramebuffer();
    // If the new size truncates to zero, no framebuffer is created, and the filter is left without
    // one.
    createFramebufferIfNeeded();
}

GPUImageSize GPUImageFilter::getFramebufferSize()
{
    // The base class renders at its input size; subclasses may override this.
    return inputSize;
}

// The output texture becomes colour attachment 0, so draws land in it. Its storage is reallocated
// at the new size with no initial contents.
void GPUImageFilter::createFramebuffer (float width, float height)
{
    glActiveTexture (GL_TEXTURE1);
    glGenFramebuffers (1, &framebuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glBindTexture (GL_TEXTURE_2D, outputTexture);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei) width, (GLsizei) height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outputTexture, 0);
    // The completeness result is recorded for isUsable.
    framebufferComplete = glCheckFramebufferStatus (GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindTexture (GL_TEXTURE_2D, 0);
}

void GPUImageFilter::destroyFramebuffer()
{
    // Without a framebuffer there is nothing to do. The output texture is not deleted here.
    if (framebuffer == 0)
        return;
    GPUImageOpenGLESContext::useContext();
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers (1, &framebuffer);
    framebuffer = 0;
    framebufferComplete = false;
}

void GPUImageFilter::createFramebufferIfNeeded()
{
    // Sizes below 1 truncate to 0 and skip creation, for example 0.5 × 100.
    if ((int) inputSize.width == 0 || (int) inputSize.height == 0)
        return;

    if (framebuffer == 0)
    {
        const auto size = getFramebufferSize();
        createFramebuffer (size.width, size.height);
        // Runs only when a framebuffer is newly created, so subclasses get one call for each new
        // size.
        setupFilterForSize (size.width, size.height);
    }

    const auto size = getFramebufferSize();
    // Binds the framebuffer and sets the viewport on every call, so the next draw or read goes to
    // this filter's framebuffer even after another filter bound its own.
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glViewport (0, 0, (GLsizei) size.width, (GLsizei) size.height);
}

void GPUImageFilter::bindFramebufferForReading()
{
    createFramebufferIfNeeded();
}

void GPUImageFilter::setFramebuffer (GLuint newFramebuffer, GLuint texture, float width, float height)
{
    // Adopts a framebuffer and texture made elsewhere. Completeness is assumed from a non-zero
    // handle rather than checked.
    framebuffer = newFramebuffer;
    outputTexture = texture;
    framebufferComplete = newFramebuffer != 0;
    // Truncated to whole pixels, so 99.7 becomes 99.
    inputSize = { (float) (int) width, (float) (int) height };
}

void GPUImageFilter::renderToTexture (const float* vertices, const float* textureCoordinates, GLuint texture)
{
    if (prepareDraw (vertices, textureCoordinates, texture))
        glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
}

bool GPUImageFilter::prepareDraw (const float* vertices, const float* textureCoordinates, GLuint texture)
{
    // Skipped while a read-back is in progress.
    if (preventRendering)
        return false;

    GPUImageOpenGLESContext::useContext();
    createFramebufferIfNeeded();
    // Without a framebuffer of our own the draw would land on whatever is bound.
    if (framebuffer == 0 || program == nullptr || positionAttribute < 0 || textureCoordinateAttribute < 0)
        return false;

    glUseProgram (program->getProgramHandle());
    // Uniforms are sent again on every draw, because nothing records what the program already
    // holds.
    uploadUniformValues();

    glClearColor (backgroundColor[0], backgroundColor[1], backgroundColor[2], backgroundColor[3]);
    glClear (GL_COLOR_BUFFER_BIT);

    // The main input uses unit 2, which leaves units 0 and 1, used when output textures and
    // framebuffers are created, untouched.
    glActiveTexture (GL_TEXTURE2);
    glBindTexture (GL_TEXTURE_2D, texture);
    glUniform1i (inputTextureUniform, 2);

    glEnableVertexAttribArray ((GLuint) positionAttribute);
    glEnableVertexAttribArray ((GLuint) textureCoordinateAttribute);
    // Two floats per vertex, tightly packed and read from client memory, so the arrays must stay
    // valid until the draw call.
    glVertexAttribPointer ((GLuint) positionAttribute, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer ((GLuint) textureCoordinateAttribute, 2, GL_FLOAT, GL_FALSE, 0, textureCoordinates);
    return true;
}

void GPUImageFilter::informTargetsAboutNewFrame()
{
    // Each target gets this filter's output size and its own input index before newFrameReady.
    // targetToIgnore is skipped. targetIndices must run parallel to targets.
    const auto size = outputFrameSize();
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (targets[i] == targetToIgnore)
            continue;
        targets[i]->setInputSize (size.width, size.height, targetIndices[i]);
        targets[i]->newFrameReady();
    }
}

GPUImageSize GPUImageFilter::outputFrameSize()
{
    return inputSize;
}

void GPUImageFilter::setBackgroundColor (float r, float g, float b, float a)
{
    backgroundColor[0] = r;
    backgroundColor[1] = g;
    backgroundColor[2] = b;
    backgroundColor[3] = a;
}

void GPUImageFilter::setUniformValue (int value, const juce::String& name)
{
    storeUniform (intUniforms, value, name);
}

void GPUImageFilter::setUniformValue (float value, const juce::String& name)
{
    storeUniform (floatUniforms, value, name);
}

void GPUImageFilter::setUniformValue (juce::Point<float> value, const juce::String& name)
{
    storeUniform (vec2Uniforms, value, name);
}

void GPUImageFilter::uploadUniformValues()
{
    // Each location is looked up by name on every upload. A name the program lacks gives -1, and
    // GL ignores uniform calls with that location.
    GPUImageOpenGLESContext::useContext();
    if (program == nullptr)
        return;
    const GLuint handle = program->getProgramHandle();
    glUseProgram (handle);
    for (const auto& u : intUniforms)
        glUniform1i (glGetUniformLocation (handle, u.name.toRawUTF8()), u.value);
    for (const auto& u : floatUniforms)
        glUniform1f (glGetUniformLocation (handle, u.name.toRawUTF8()), u.value);
    for (const auto& u : vec2Uniforms)
    {
        const GLfloat v[2] = { u.value.x, u.value.y };
        glUniform2fv (glGetUniformLocation (handle, u.name.toRawUTF8()), 1, v);
    }
}

bool GPUImageFilter::isUsable() const
{
    // All four conditions must hold; a framebuffer adopted through setFramebuffer counts as
    // complete whenever its handle is non-zero.
    return program != nullptr && program->isLinked() && framebuffer != 0 && framebufferComplete;
}

//==============================================================================
void bindTexture2D (GLuint texture)
{
    glBindTexture (GL_TEXTURE_2D, texture);
}

void uploadTextureRGBA (int width, int height, const void* pixels)
{
    // Writes to the texture bound on the active unit and replaces its storage at the given size.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void readPixelsRGBA (int width, int height, void* destination)
{
    // Reads from the framebuffer currently bound, starting at its bottom-left corner.
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
}
