// The shared context's use count, current-context rules and the job scope that serialises render threads.
#include <gtest/gtest.h>

#include "core/SxImageRgbaBytes.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/GPUImageResize.h"

#include <GLES2/gl2.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
bool isCurrentHere()
{
    // Both conditions are needed: with no context, the two calls could both return EGL_NO_CONTEXT
    // and compare equal.
    return eglGetCurrentContext() == GPUImageOpenGLESContext::getEGLContext() && eglGetCurrentContext() != EGL_NO_CONTEXT;
}

struct GpuContext : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (GPUImageOpenGLESContext::isAvailable());
        // releaseContextNow in SetUp and TearDown drops any count left by an earlier test, so each
        // test starts at zero.
        GPUImageOpenGLESContext::releaseContextNow();
    }
    void TearDown() override { GPUImageOpenGLESContext::releaseContextNow(); }
};
} // namespace

TEST_F (GpuContext, UseCountAndCurrentContextFollowTheCalls)
{
    using C = GPUImageOpenGLESContext;
    // Each row: an action, then the use count and whether the context is current on this thread.
    struct Step
    {
        const char* what;
        void (*action)();
        int count;
        bool current;
    };
    // Each use raises the count and makes the context current; release lowers it and detaches only
    // at 0. releaseContextNow from 5 goes straight to 0 and detaches. A release at 0 goes to -1,
    // and the next use brings the count back to 0 while making the context current.
    // releaseContextNow at 0 leaves it current.
    const Step steps[] = {
        { "use", C::useContext, 1, true },
        { "release", C::releaseContext, 0, false },
        { "use", C::useContext, 1, true },
        { "use", C::useContext, 2, true },
        { "release", C::releaseContext, 1, true },
        { "use", C::useContext, 2, true },
        { "use", C::useContext, 3, true },
        { "use", C::useContext, 4, true },
        { "use", C::useContext, 5, true },
        { "releaseNow", C::releaseContextNow, 0, false },
        { "release at zero", C::releaseContext, -1, false },
        { "use", C::useContext, 0, true },
        { "releaseNow at zero keeps it", C::releaseContextNow, 0, true },
    };
    int i = 0;
    for (const auto& step : steps)
    {
        step.action();
        EXPECT_EQ (C::getUseCount(), step.count) << "step " << i << " " << step.what;
        EXPECT_EQ (isCurrentHere(), step.current) << "step " << i << " " << step.what;
        ++i;
    }
    // The table ends with the context still current, and releaseContextNow in TearDown would keep
    // it that way at count 0, hence this direct detach.
    eglMakeCurrent (C::getEGLDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

TEST_F (GpuContext, ContextIsCreatedOnceAndReportsItsLimits)
{
    const EGLContext first = GPUImageOpenGLESContext::getEGLContext();
    EXPECT_NE (first, EGL_NO_CONTEXT);
    EXPECT_EQ (GPUImageOpenGLESContext::getEGLContext(), first);
    // Repeated calls return the same context and the same instance, so the context is made only
    // once.
    EXPECT_EQ (GPUImageOpenGLESContext::getInstance(), GPUImageOpenGLESContext::getInstance());

    GPUImageOpenGLESContext::useContext();
    EXPECT_NE (glGetString (GL_VERSION), nullptr);
    GPUImageOpenGLESContext::releaseContext();

    // The query works without the caller raising the use count: the count is 0 and the context is
    // not current afterwards. 2048 is the smallest limit this test accepts.
    EXPECT_GE (GPUImageOpenGLESContext::queryMaximumTextureSize(), 2048);
    EXPECT_EQ (GPUImageOpenGLESContext::getMaximumTextureSize(), GPUImageOpenGLESContext::queryMaximumTextureSize());
    EXPECT_EQ (GPUImageOpenGLESContext::getUseCount(), 0);
    EXPECT_FALSE (isCurrentHere());
}

TEST_F (GpuContext, JobScopesNestAndOnlyTheOutermostReleases)
{
    {
        ScopedGPUJob outer;
        EXPECT_TRUE (outer.isGPUAvailable());
        EXPECT_TRUE (isCurrentHere());
        {
            ScopedGPUJob inner;
            // The inner job ends with the count still raised by this call. The outer job's end
            // must still bring the count to 0 and detach.
            GPUImageOpenGLESContext::useContext(); // left raised, as filter operations do
        }
        EXPECT_TRUE (isCurrentHere());
        EXPECT_GT (GPUImageOpenGLESContext::getUseCount(), 0);
    }
    EXPECT_EQ (GPUImageOpenGLESContext::getUseCount(), 0);
    EXPECT_FALSE (isCurrentHere());
}

TEST_F (GpuContext, TwoRenderThreadsGiveTheSerialResults)
{
    constexpr int jobsPerThread = 50;
    auto makeSource = [] (int job) {
        std::vector<juce::uint8> pixels (19 * 13 * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (juce::uint8) ((i * 7 + (size_t) job * 31) & 0xff);
        return pixels;
    };
    auto runJob = [&] (int job) {
        const auto source = makeSource (job);
        std::vector<juce::uint8> target (29 * 17 * 4, 0);
        const bool ok = resizePixelsOnGPU (source.data(), 19, 13, target.data(), 29, 17, { 8, 1 });
        // A failed resize gives an empty vector, which the serial pass treats as fatal.
        return ok ? target : std::vector<juce::uint8>();
    };

    std::vector<std::vector<juce::uint8>> serial;
    for (int job = 0; job < 2 * jobsPerThread; ++job)
    {
        serial.push_back (runJob (job));
        ASSERT_FALSE (serial.back().empty());
    }

    // The vector is sized up front, so the two threads only write distinct existing elements and
    // never reallocate it.
    std::vector<std::vector<juce::uint8>> parallel (2 * jobsPerThread);
    auto worker = [&] (int first) {
        for (int job = first; job < first + jobsPerThread; ++job)
            parallel[(size_t) job] = runJob (job);
    };
    // Thread a runs jobs 0..49 while b runs 50..99. Every result must equal the serial one byte
    // for byte, and the use count must be back at 0 afterwards.
    std::thread a (worker, 0), b (worker, jobsPerThread);
    a.join();
    b.join();

    for (int job = 0; job < 2 * jobsPerThread; ++job)
        EXPECT_EQ (parallel[(size_t) job], serial[(size_t) job]) << "job " << job;
    EXPECT_EQ (GPUImageOpenGLESContext::getUseCount(), 0);
}

// Without any EGL driver the failure is remembered and every GPU user takes its CPU path. Runs in a child
// process with the driver list emptied, since a process keeps the context it has once made.
TEST (GpuUnavailable, FailureIsLatchedAndResizeFallsBackToTheCpu)
{
    // The parent sets a marker variable and an EGL vendor list naming a missing file. It then
    // reruns this executable with only this test selected and clears both variables once the child
    // has finished.
    if (std::getenv ("ZANDREL_TEST_WITHOUT_EGL") == nullptr)
    {
        ::setenv ("ZANDREL_TEST_WITHOUT_EGL", "1", 1);
        ::setenv ("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
        juce::ChildProcess child;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        ASSERT_TRUE (child.start (juce::StringArray { self, "--gtest_filter=GpuUnavailable.*" }));
        const auto output = child.readAllProcessOutput();
        ::unsetenv ("ZANDREL_TEST_WITHOUT_EGL");
        ::unsetenv ("__EGL_VENDOR_LIBRARY_FILENAMES");
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        // The exit code alone would also pass if the filter matched no test, so the output must
        // report exactly one passed test.
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
        return;
    }

    EXPECT_FALSE (GPUImageOpenGLESContext::isAvailable());
    // The second call checks that the failure is remembered and gives the same answer.
    EXPECT_FALSE (GPUImageOpenGLESContext::isAvailable());
    EXPECT_EQ (GPUImageOpenGLESContext::getEGLContext(), EGL_NO_CONTEXT);
    EXPECT_EQ (GPUImageOpenGLESContext::getMaximumTextureSize(), 0);
    {
        ScopedGPUJob job;
        EXPECT_FALSE (job.isGPUAvailable());
    }
    EXPECT_EQ (GPUImageOpenGLESContext::getUseCount(), 0);

    SxImageRgbaBytes image (30, 20), expected (30, 20);
    image.fill (0xff102030);
    expected.fill (0xff102030);
    expected.resize (15, 10);
    // With no GPU, resizeImageTiled must still produce the 15 x 10 result and match
    // SxImageRgbaBytes::resize byte for byte.
    resizeImageTiled (image, 15, 10);
    ASSERT_EQ (image.width, 15);
    EXPECT_EQ (std::memcmp (image.pixels, expected.pixels, image.getNumBytes()), 0);
}
