#pragma once

#include <GLES2/gl2.h>

#include <juce_core/juce_core.h>

// One GLSL ES program: compiles a vertex and a fragment shader, binds attribute names to indices (a name's
// position in the attribute list is its index), links, and answers uniform locations. It never makes the
// context current: callers hold a GPU job.
class GLProgram
{
public:
    GLProgram (const juce::String& vertexSource, const juce::String& fragmentSource);
    virtual ~GLProgram();

    bool compileShader (GLuint& shader, GLenum type, const juce::String& source);
    void addAttribute (const juce::String& name);
    int getAttributeIndex (const juce::String& name) const;
    GLint getUniformLocation (const juce::String& name) const;
    bool link();
    void use();

    juce::String getProgramLog() const;
    juce::String getFragmentShaderLog() const;
    juce::String getVertexShaderLog() const;

    bool isLinked() const { return linked; }
    GLuint getProgramHandle() const { return program; }
    GLuint getVertexShaderHandle() const { return vertexShader; }
    GLuint getFragmentShaderHandle() const { return fragmentShader; }
    bool didShadersCompile() const { return vertexCompiled && fragmentCompiled; }

private:
    juce::StringArray attributes;
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    bool linked = false;
    bool vertexCompiled = false, fragmentCompiled = false;

    JUCE_DECLARE_NON_COPYABLE (GLProgram)
};

// Channel-order functions every filter fragment source starts with: image buffers hold A, R, G, B bytes,
// which GL receives as R, G, B, A. swizzleIn turns a sampled texel into true RGBA; swizzleOut turns a true
// colour back into the A, R, G, B byte order before it is written, so read-back bytes are A, R, G, B again.
#define ZANDREL_SWIZZLE_SHADER_PREFIX \
    "mediump vec4 swizzleOut(in mediump vec4 c) { return vec4 (c.a, c.r, c.g, c.b);} " \
    "mediump vec4 swizzleIn(in mediump vec4 c) { return vec4 (c.g, c.b, c.a, c.r);}"
extern const char* const kSwizzleShaderPrefix;

// Linked programs shared by all filters of one class, keyed by the class's fixed name. A cached program
// lives until the process ends. Used only inside a GPU job.
struct ProgramCache
{
    static void addProgram (GLProgram* program, const juce::String& key, const juce::String& fragmentSource);
    static GLProgram* findProgram (const juce::String& key);
    static juce::String getFragmentSource (const juce::String& key);
    static void removeProgram (const juce::String& key);
    static int size();
};
