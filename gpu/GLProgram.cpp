/*
 * Wraps one GL program object and its two shaders, and keeps a process-wide cache of programs
 * keyed by string. The constructor creates the program, compiles both shaders and attaches them.
 * Callers then add attributes, each bound to its position in the list, and must do so before link,
 * because bindings only take effect when the program is linked. A successful link deletes both
 * shaders and zeroes their handles, so the shader logs are empty afterwards. The cache is a static
 * vector searched linearly; it stores raw pointers and never deletes them, so whoever removes an
 * entry decides what happens to the program.
 */
#include "gpu/GLProgram.h"

#include <vector>

const char* const kSwizzleShaderPrefix = ZANDREL_SWIZZLE_SHADER_PREFIX;

namespace
{
// Returns empty for a zero handle, as after a successful link, or for an empty log. The buffer is
// one byte longer than the reported length and zero-filled, so the text is always terminated.
juce::String readShaderLog (GLuint shader)
{
    if (shader == 0)
        return {};
    GLint length = 0;
    glGetShaderiv (shader, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return {};
    std::vector<char> log ((size_t) length + 1, 0);
    glGetShaderInfoLog (shader, length, nullptr, log.data());
    return juce::String::fromUTF8 (log.data());
}
} // namespace

GLProgram::GLProgram (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    program = glCreateProgram();
    // Both results are kept for didShadersCompile. A shader that failed is still attached, and
    // linking then fails.
    vertexCompiled = compileShader (vertexShader, GL_VERTEX_SHADER, vertexSource);
    fragmentCompiled = compileShader (fragmentShader, GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader (program, vertexShader);
    glAttachShader (program, fragmentShader);
}

GLProgram::~GLProgram()
{
    if (vertexShader != 0)
        glDeleteShader (vertexShader);
    if (fragmentShader != 0)
        glDeleteShader (fragmentShader);
    // Unbinding first means the program is not left current when it is deleted.
    glUseProgram (0);
    if (program != 0)
        glDeleteProgram (program);
}

// The handle is written through the reference even when compiling fails, so the caller still has
// it for its log and for deletion.
bool GLProgram::compileShader (GLuint& shader, GLenum type, const juce::String& source)
{
    shader = glCreateShader (type);
    const char* text = source.toRawUTF8();
    glShaderSource (shader, 1, &text, nullptr);
    glCompileShader (shader);
    GLint status = 0;
    glGetShaderiv (shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

void GLProgram::addAttribute (const juce::String& name)
{
    // Duplicates are ignored, so each name keeps the index it got first. For example, adding
    // "position" and then "inputTextureCoordinate" binds them to 0 and 1.
    if (attributes.contains (name))
        return;
    attributes.add (name);
    glBindAttribLocation (program, (GLuint) (attributes.size() - 1), name.toRawUTF8());
}

int GLProgram::getAttributeIndex (const juce::String& name) const
{
    return attributes.indexOf (name);
}

GLint GLProgram::getUniformLocation (const juce::String& name) const
{
    return glGetUniformLocation (program, name.toRawUTF8());
}

bool GLProgram::link()
{
    glLinkProgram (program);
    GLint status = 0;
    glGetProgramiv (program, GL_LINK_STATUS, &status);
    // On failure the shaders are kept, so their logs can still be read.
    if (status == 0)
        return false;

    if (vertexShader != 0)
        glDeleteShader (vertexShader);
    if (fragmentShader != 0)
        glDeleteShader (fragmentShader);
    vertexShader = fragmentShader = 0;
    linked = true;
    return true;
}

void GLProgram::use()
{
    glUseProgram (program);
}

juce::String GLProgram::getProgramLog() const
{
    GLint length = 0;
    glGetProgramiv (program, GL_INFO_LOG_LENGTH, &length);
    if (length < 1)
        return {};
    std::vector<char> log ((size_t) length + 1, 0);
    glGetProgramInfoLog (program, length, nullptr, log.data());
    return juce::String::fromUTF8 (log.data());
}

juce::String GLProgram::getFragmentShaderLog() const
{
    return readShaderLog (fragmentShader);
}

juce::String GLProgram::getVertexShaderLog() const
{
    return readShaderLog (vertexShader);
}

//==============================================================================
namespace
{
struct CacheEntry
{
    juce::String key;
    GLProgram* program;
    juce::String fragmentSource;
};

std::vector<CacheEntry>& cacheEntries()
{
    static std::vector<CacheEntry> entries;
    return entries;
}

std::vector<CacheEntry>::iterator findEntry (const juce::String& key)
{
    auto& entries = cacheEntries();
    return std::find_if (entries.begin(), entries.end(), [&] (const CacheEntry& e) { return e.key == key; });
}
} // namespace

void ProgramCache::addProgram (GLProgram* program, const juce::String& key, const juce::String& fragmentSource)
{
    // An existing entry under the same key is dropped without deleting its program.
    if (findProgram (key) != nullptr)
        removeProgram (key);
    cacheEntries().push_back ({ key, program, fragmentSource });
}

GLProgram* ProgramCache::findProgram (const juce::String& key)
{
    auto it = findEntry (key);
    return it == cacheEntries().end() ? nullptr : it->program;
}

juce::String ProgramCache::getFragmentSource (const juce::String& key)
{
    auto it = findEntry (key);
    return it == cacheEntries().end() ? juce::String() : it->fragmentSource;
}

void ProgramCache::removeProgram (const juce::String& key)
{
    auto it = findEntry (key);
    if (it != cacheEntries().end())
        cacheEntries().erase (it);
}

int ProgramCache::size()
{
    return (int) cacheEntries().size();
}
