// Shader programs: attribute binding, linking, failure reporting, and the program cache shared by filters.
#include <gtest/gtest.h>

#include "gpu/GLProgram.h"
#include "gpu/GPUImageFilter.h"
#include "gpu/GPUImageOpenGLESContext.h"

namespace
{
const char* const kFragment = "precision mediump float; void main() { gl_FragColor = vec4 (1.0); }";
const char* const kOtherFragment = "precision mediump float; void main() { gl_FragColor = vec4 (0.5); }";

struct ShaderPrograms : ::testing::Test
{
    ScopedGPUJob job;
    void SetUp() override { ASSERT_TRUE (job.isGPUAvailable()); }
};

// Filters of one class share a cached program; the class name is fixed, not derived from the type.
struct CachedFilter : GPUImageFilter
{
    // The cache flags are set in the constructor so they are already in place when
    // initWithFragmentShader looks the program up.
    explicit CachedFilter (bool checkSource)
    {
        useProgramCache = true;
        checkFragmentSource = checkSource;
    }
    // The returned name is the cache key. The checked and unchecked variants use different keys,
    // so their entries never replace each other.
    juce::String getFilterClassName() const override { return checkFragmentSource ? "CachedFilterChecked" : "CachedFilter"; }
};
} // namespace

TEST_F (ShaderPrograms, AttributesBindToTheirListPosition)
{
    GLProgram program (GPUImageFilter::kPassthroughVertexShader, GPUImageFilter::kSwizzledPassthroughFragmentShader);
    program.addAttribute ("position");
    program.addAttribute ("inputTextureCoordinate");
    // A repeated name is not added twice, so position keeps slot 0 and the coordinate attribute
    // keeps slot 1. Lookups are case-sensitive, and unknown names give -1.
    program.addAttribute ("position");
    EXPECT_EQ (program.getAttributeIndex ("position"), 0);
    EXPECT_EQ (program.getAttributeIndex ("inputTextureCoordinate"), 1);
    EXPECT_EQ (program.getAttributeIndex ("Position"), -1);
    EXPECT_EQ (program.getAttributeIndex ("never"), -1);

    const GLuint vertex = program.getVertexShaderHandle(), fragment = program.getFragmentShaderHandle();
    EXPECT_NE (vertex, 0u);
    EXPECT_NE (fragment, 0u);
    // After a successful link both shader handles read 0. The GL queries below show that the list
    // positions were bound as attribute locations.
    ASSERT_TRUE (program.link());
    EXPECT_TRUE (program.isLinked());
    EXPECT_EQ (program.getVertexShaderHandle(), 0u);
    EXPECT_EQ (program.getFragmentShaderHandle(), 0u);

    // The bindings reached GL, not only our list.
    EXPECT_EQ (glGetAttribLocation (program.getProgramHandle(), "position"), 0);
    EXPECT_EQ (glGetAttribLocation (program.getProgramHandle(), "inputTextureCoordinate"), 1);
    EXPECT_EQ (program.getUniformLocation ("missing"), -1);
}

TEST_F (ShaderPrograms, BrokenShaderIsReportedAndKeepsItsShaders)
{
    GLProgram program (GPUImageFilter::kPassthroughVertexShader, "void main() { gl_FragColor = undefinedThing; }");
    EXPECT_FALSE (program.didShadersCompile());
    EXPECT_TRUE (program.getFragmentShaderLog().isNotEmpty());
    EXPECT_TRUE (program.getVertexShaderLog().isEmpty());
    // A failed compile makes link fail as well. The fragment shader handle is kept rather than
    // released, and the link failure is logged.
    EXPECT_FALSE (program.link());
    EXPECT_FALSE (program.isLinked());
    EXPECT_NE (program.getFragmentShaderHandle(), 0u);
    EXPECT_TRUE (program.getProgramLog().isNotEmpty());

    // A filter built on it says so, and draws nothing rather than garbage into someone else's framebuffer.
    GPUImageFilter filter;
    filter.initWithFragmentShader ("void main() { broken }");
    filter.setInputSize (4, 4, 0);
    // A filter whose shader did not compile reports itself unusable, even once it has a size.
    EXPECT_FALSE (filter.isUsable());
    filter.cleanupOutput();
}

TEST_F (ShaderPrograms, CacheKeepsOneEntryPerKeyAtTheEnd)
{
    auto* first = new GLProgram (GPUImageFilter::kPassthroughVertexShader, kFragment);
    auto* second = new GLProgram (GPUImageFilter::kPassthroughVertexShader, kOtherFragment);
    const int before = ProgramCache::size();
    // Adding under an existing key replaces that entry instead of adding another. Three adds over
    // two keys therefore grow the cache by 2, and KeyA ends up holding the second program and its
    // source.
    ProgramCache::addProgram (first, "KeyA", kFragment);
    ProgramCache::addProgram (second, "KeyB", kOtherFragment);
    ProgramCache::addProgram (second, "KeyA", kOtherFragment);
    EXPECT_EQ (ProgramCache::size(), before + 2);
    EXPECT_EQ (ProgramCache::findProgram ("KeyA"), second);
    EXPECT_EQ (ProgramCache::getFragmentSource ("KeyA"), juce::String (kOtherFragment));
    // An unknown key gives an empty source, and keys are case-sensitive, so keya finds nothing.
    EXPECT_EQ (ProgramCache::getFragmentSource ("nothing"), juce::String());
    EXPECT_EQ (ProgramCache::findProgram ("keya"), nullptr);
    ProgramCache::removeProgram ("KeyA");
    ProgramCache::removeProgram ("KeyB");
    EXPECT_EQ (ProgramCache::size(), before);
    // The test owns both programs and deletes them itself, after removing their keys so that no
    // cache entry points at freed programs.
    delete first;
    delete second;
}

TEST_F (ShaderPrograms, FiltersShareCachedProgramsUnlessTheSourceIsChecked)
{
    // Without the check, a second filter of the class takes the first one's program even for another source.
    CachedFilter a (false), b (false);
    a.initWithFragmentShader (kFragment);
    // Both filters are unchecked and share the key CachedFilter, so b reuses a's program even
    // though its source differs.
    b.initWithFragmentShader (kOtherFragment);
    EXPECT_EQ (a.getProgram(), b.getProgram());
    EXPECT_TRUE (b.getProgram()->isLinked());
    EXPECT_EQ (b.getProgram()->getAttributeIndex ("position"), 0);
    // Cleaning up a filter leaves a cached program alive for the others.
    a.cleanupOutput();
    // a's cleanup leaves the cache entry and its GL program alive for b.
    EXPECT_EQ (ProgramCache::findProgram ("CachedFilter"), b.getProgram());
    EXPECT_TRUE (glIsProgram (b.getProgram()->getProgramHandle()));
    b.cleanupOutput();

    // With the check, a changed source replaces the cached program under the same key.
    CachedFilter c (true), d (true), e (true);
    c.initWithFragmentShader (kFragment);
    d.initWithFragmentShader (kFragment);
    EXPECT_EQ (c.getProgram(), d.getProgram());
    // e has the same key as c and d but another source, so its own program replaces the cached
    // one.
    e.initWithFragmentShader (kOtherFragment);
    EXPECT_EQ (ProgramCache::findProgram ("CachedFilterChecked"), e.getProgram());
    EXPECT_EQ (ProgramCache::getFragmentSource ("CachedFilterChecked"), juce::String (kOtherFragment));
    e.cleanupOutput();
}

TEST_F (ShaderPrograms, UncachedFilterOwnsItsProgram)
{
    GPUImageFilter filter;
    const int before = ProgramCache::size();
    // Without useProgramCache the cache size does not change. cleanupOutput deletes the program:
    // the pointer becomes null and GL no longer knows the handle.
    filter.initWithFragmentShader (GPUImageFilter::kSwizzledPassthroughFragmentShader);
    ASSERT_NE (filter.getProgram(), nullptr);
    EXPECT_TRUE (filter.getProgram()->isLinked());
    EXPECT_EQ (ProgramCache::size(), before);
    const GLuint handle = filter.getProgram()->getProgramHandle();
    filter.cleanupOutput();
    EXPECT_EQ (filter.getProgram(), nullptr);
    EXPECT_FALSE (glIsProgram (handle));
}
