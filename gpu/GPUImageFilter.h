#pragma once

#include "gpu/GLProgram.h"
#include "gpu/GPUImageOutput.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A filter node: receives an input texture and size, draws a full-screen quad with its program into its own
// framebuffer (whose colour attachment is its output texture), and tells its targets that a frame is ready.
//
// Texture units: output textures are created on unit 0, framebuffers on unit 1, the main input is on unit 2;
// subclasses put a second image on unit 3 and an auxiliary image (depth map, mask) on unit 4.
class GPUImageFilter : public GPUImageOutput
{
public:
    GPUImageFilter() = default;
    // Releases no GL object: call cleanupOutput first.
    ~GPUImageFilter() override = default;

    // GPUImageInput
    void newFrameReady() override;
    void setInputTexture (GLuint texture, int index) override;
    int nextAvailableTextureIndex() override { return 0; }
    void setInputSize (float width, float height, int index) override;
    void setInputRotation (int rotation, int index) override;
    GPUImageSize maximumOutputSize() override { return {}; }
    void endProcessing() override;

    // GPUImageOutput
    void cleanupOutput() override;
    void forceProcessingAtSize (float width, float height) override;
    void forceProcessingAtMaximumSize (float width, float height) override;
    const juce::uint8* newImageFromCurrentOutput (int& bytesPerRow) override;
    void releaseImageBuffer() override;
    bool readPixelsInto (SxImageRgbaBytes* image) override;

    // GPUImageFilter
    virtual void initWithFragmentShader (const juce::String& fragmentSource);
    virtual void initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource);
    virtual GLProgram* programForShaders (const juce::String& vertexSource, const juce::String& fragmentSource);
    virtual bool isProgramReady();
    virtual void deleteProgram();
    virtual void initializeAttributes();
    virtual void setupFilterForSize (float /*width*/, float /*height*/) {}
    virtual GPUImageSize rotatedSize (float width, float height);
    virtual juce::Point<float> textureCoordinateForRotation (float x, float y, int rotation);
    virtual void recreateFramebuffer();
    virtual GPUImageSize getFramebufferSize();
    virtual void createFramebuffer (float width, float height);
    virtual void destroyFramebuffer();
    virtual void createFramebufferIfNeeded();
    virtual void bindFramebufferForReading();
    virtual void setFramebuffer (GLuint framebuffer, GLuint texture, float width, float height);
    virtual void renderToTexture (const float* vertices, const float* textureCoordinates, GLuint texture);
    virtual void informTargetsAboutNewFrame();
    virtual GPUImageSize outputFrameSize();
    virtual void setBackgroundColor (float r, float g, float b, float a);
    virtual void setUniformValue (int value, const juce::String& name);
    virtual void setUniformValue (float value, const juce::String& name);
    virtual void setUniformValue (juce::Point<float> value, const juce::String& name);
    virtual void uploadUniformValues();

    // The fixed name under which filters of this class share a cached program. Never a compiler type name.
    virtual juce::String getFilterClassName() const { return "GPUImageFilter"; }

    // Texture coordinates of rotation 0-5 for the quad vertices; null for any other value.
    static const float* coordinatesForRotation (int rotation);
    static const float* quadVertices();

    GLProgram* getProgram() const { return program; }
    GLuint getFramebuffer() const { return framebuffer; }
    int getInputRotation() const { return inputRotation; }
    bool isPreventingRendering() const { return preventRendering; }
    void setUsesProgramCache (bool shouldUse) { useProgramCache = shouldUse; }
    void setChecksFragmentSource (bool shouldCheck) { checkFragmentSource = shouldCheck; }
    // False when the program failed to compile or link, or the framebuffer is incomplete: the output is then
    // meaningless and callers should take another path.
    bool isUsable() const;

    static const char* const kPassthroughVertexShader;
    static const char* const kSwizzledPassthroughFragmentShader;
    static const char* const kTwoInputVertexShader;

protected:
    // The render's common steps up to the draw (framebuffer, program, uniforms, clear, input on unit 2,
    // vertex arrays); false when there is nothing to draw into or with. Subclasses add their textures, then draw.
    bool prepareDraw (const float* vertices, const float* textureCoordinates, GLuint texture);

    GLuint inputTexture = 0;
    GLuint framebuffer = 0;
    GLProgram* program = nullptr;
    int positionAttribute = 0;
    int textureCoordinateAttribute = 1;
    GLint inputTextureUniform = -1;
    float backgroundColor[4] = { 0, 0, 0, 0 };
    int inputRotation = 0;
    bool preventRendering = false;
    bool useProgramCache = false;
    juce::String className;
    bool checkFragmentSource = false;
    bool framebufferComplete = false;

    template <typename Value>
    struct StoredUniform
    {
        Value value;
        juce::String name;
    };
    std::vector<StoredUniform<int>> intUniforms;
    std::vector<StoredUniform<float>> floatUniforms;
    std::vector<StoredUniform<juce::Point<float>>> vec2Uniforms;

    // The read-back of this filter (the last newImageFromCurrentOutput), zero-filled before every read.
    std::vector<juce::uint8> readBackBuffer;
};

// GL helpers for the sprite and brush passes; none of them makes the context current.
void bindTexture2D (GLuint texture);
void uploadTextureRGBA (int width, int height, const void* pixels);
void readPixelsRGBA (int width, int height, void* destination);
