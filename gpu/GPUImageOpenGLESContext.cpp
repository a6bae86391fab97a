/*
 * Creates, on first demand, the single EGL pbuffer context for OpenGL ES 2 and shares it between
 * threads through a process-wide use count. create walks the candidate displays and keeps the
 * first that yields a config, a surface, a context and a successful make-current. getEGLContext
 * runs that under creationLock and remembers a failure, so creation is attempted only once.
 * useContext raises the count and makes the context current; releaseContext detaches only when the
 * count reaches zero, and releaseContextNow zeroes it at once. ScopedGPUJob wraps a job in the
 * recursive jobLock and tracks a per-thread depth, so nested jobs detach only at the outermost
 * end.
 */
#include "gpu/GPUImageOpenGLESContext.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace
{
// Held by every getEGLContext call, so two threads can never both run create.
std::mutex creationLock;
// Recursive because a thread already inside a job may open a nested ScopedGPUJob; other threads
// block until the outermost scope on the owning thread unlocks.
std::recursive_mutex jobLock;
// Nesting depth of ScopedGPUJob on this thread; the destructor that brings it back to 0 is the
// outermost one.
thread_local int jobDepth = 0;
// -1 means not read yet; every stored value passes through jmax (0, ...), so a stored value is
// never negative and the sentinel cannot come back.
std::atomic<int> maximumTextureSize { -1 };

// Each message is written at most once per process, however often its failure recurs.
std::once_flag creationFailureLogged, makeCurrentFailureLogged;

void logOnce (std::once_flag& flag, const juce::String& message)
{
    std::call_once (flag, [&] { juce::Logger::writeToLog ("GPU: " + message); });
}

// Headless displays in order of preference: Mesa's surfaceless platform needs neither an X server nor a
// device node; the device platform and the default display are there for other drivers.
std::vector<EGLDisplay> candidateDisplays()
{
    // Order matters: create tries the entries front to back and stops at the first that works.
    std::vector<EGLDisplay> displays;

    // The EXT entry point is preferred and the core name is the fallback; both are called here
    // only with a null attribute list.
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC) eglGetProcAddress ("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr)
        getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC) eglGetProcAddress ("eglGetPlatformDisplay");

    // Without either entry point, only the default display below is offered.
    if (getPlatformDisplay != nullptr)
    {
        EGLDisplay surfaceless = getPlatformDisplay (EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (surfaceless != EGL_NO_DISPLAY)
            displays.push_back (surfaceless);

        auto queryDevices = (PFNEGLQUERYDEVICESEXTPROC) eglGetProcAddress ("eglQueryDevicesEXT");
        // At most four devices are asked for; any further devices are not tried.
        EGLDeviceEXT devices[4] = {};
        EGLint deviceCount = 0;
        // deviceCount comes back from the query, which is capped at 4, so the loop stays inside
        // the array.
        if (queryDevices != nullptr && queryDevices (4, devices, &deviceCount) == EGL_TRUE)
            for (EGLint i = 0; i < deviceCount; ++i)
            {
                EGLDisplay d = getPlatformDisplay (EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (d != EGL_NO_DISPLAY)
                    displays.push_back (d);
            }
    }

    // Appended last, so it is tried only after every platform display has failed.
    EGLDisplay fallback = eglGetDisplay (EGL_DEFAULT_DISPLAY);
    if (fallback != EGL_NO_DISPLAY)
        displays.push_back (fallback);

    return displays;
}
} // namespace

// Destruction counts as one release of the shared use count.
GPUImageOpenGLESContext::~GPUImageOpenGLESContext()
{
    releaseContext();
}

GPUImageOpenGLESContext* GPUImageOpenGLESContext::getInstance()
{
    // Never destroyed: GPU objects may still be released by static destructors at exit.
    static auto* instance = new GPUImageOpenGLESContext();
    return instance;
}

// A failing step records lastProblem and moves on to the next candidate, so the logged reason is
// that of the last candidate tried. A surface or context made for a candidate that later fails is
// destroyed before moving on.
bool GPUImageOpenGLESContext::create()
{
    // Keeps this text only when candidateDisplays returned an empty list.
    juce::String lastProblem = "no EGL display";

    for (EGLDisplay candidate : candidateDisplays())
    {
        EGLint major = 0, minor = 0;
        if (eglInitialize (candidate, &major, &minor) != EGL_TRUE)
        {
            lastProblem = "eglInitialize failed";
            continue;
        }
        eglQueryString (candidate, EGL_EXTENSIONS);

        if (eglBindAPI (EGL_OPENGL_ES_API) != EGL_TRUE)
        {
            lastProblem = "OpenGL ES is not offered";
            continue;
        }

        // Pbuffer-capable, ES 2 renderable, 8 bits per channel including alpha; EGL_DONT_CARE
        // leaves multisampling open. Only the first matching config is taken.
        const EGLint configAttributes[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,  EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                            EGL_SAMPLE_BUFFERS, EGL_DONT_CARE,  EGL_RED_SIZE, 8,
                                            EGL_GREEN_SIZE, 8,  EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                            EGL_NONE };
        EGLConfig config = nullptr;
        EGLint configCount = 0;
        if (eglChooseConfig (candidate, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1)
        {
            lastProblem = "no RGBA8 pbuffer config for OpenGL ES 2";
            continue;
        }

        // The surface is 1 x 1 pixels; it serves as both the draw and the read surface for
        // eglMakeCurrent.
        const EGLint surfaceAttributes[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
        EGLSurface pbuffer = eglCreatePbufferSurface (candidate, config, surfaceAttributes);
        if (pbuffer == EGL_NO_SURFACE)
        {
            lastProblem = "eglCreatePbufferSurface failed";
            continue;
        }

        // An ES 2 context that shares objects with no other context.
        const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
        EGLContext created = eglCreateContext (candidate, config, EGL_NO_CONTEXT, contextAttributes);
        if (created == EGL_NO_CONTEXT)
        {
            eglDestroySurface (candidate, pbuffer);
            lastProblem = "eglCreateContext failed";
            continue;
        }

        // Under glvnd a failed make-current may leave the error at EGL_SUCCESS: trust the returned flag.
        if (eglMakeCurrent (candidate, pbuffer, pbuffer, created) != EGL_TRUE)
        {
            eglDestroyContext (candidate, created);
            eglDestroySurface (candidate, pbuffer);
            lastProblem = "eglMakeCurrent failed";
            continue;
        }

        // Interval 0, so no swap waits for vertical sync; the return value is not checked.
        eglSwapInterval (candidate, 0);
        // Stored only after make-current succeeded, so a non-null context here is one that was
        // made current at least once.
        display = candidate;
        surface = pbuffer;
        context = created;
        return true;
    }

    // Reached at most once, because getEGLContext then sets creationFailed and never calls create
    // again.
    logOnce (creationFailureLogged, "no OpenGL ES context available (" + lastProblem + "); GPU passes fall back to the CPU");
    return false;
}

// With creationFailed set, later calls return EGL_NO_CONTEXT without retrying. The lock is taken
// on every call, including after a successful creation.
EGLContext GPUImageOpenGLESContext::getEGLContext()
{
    auto* self = getInstance();
    std::lock_guard<std::mutex> lock (creationLock);
    if (self->context == EGL_NO_CONTEXT && ! self->creationFailed)
        self->creationFailed = ! self->create();
    return self->context;
}

// The count is raised even when no context exists, so each useContext must still be matched by a
// release. eglMakeCurrent runs on every call, nested ones included; it fails while another thread
// holds the context current, which is logged once and otherwise ignored.
void GPUImageOpenGLESContext::useContext()
{
    auto* self = getInstance();
    ++self->useCount;
    if (getEGLContext() != EGL_NO_CONTEXT)
        if (eglMakeCurrent (self->display, self->surface, self->surface, self->context) != EGL_TRUE)
            logOnce (makeCurrentFailureLogged, "eglMakeCurrent failed: the context is probably current on another thread");
}

// Detaches only when this call brings the count to zero. For example, two uses followed by two
// releases: 2 becomes 1 and returns, then 1 becomes 0 and the context is detached.
void GPUImageOpenGLESContext::releaseContext()
{
    auto* self = getInstance();
    if (--self->useCount > 0)
        return;
    if (getEGLContext() != EGL_NO_CONTEXT)
        eglMakeCurrent (self->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Ends all outstanding uses at once, however many remain. When the count is already 0 it does
// nothing, so a second call in a row has no effect.
void GPUImageOpenGLESContext::releaseContextNow()
{
    auto* self = getInstance();
    if (self->useCount.exchange (0) == 0)
        return;
    if (getEGLContext() != EGL_NO_CONTEXT)
        eglMakeCurrent (self->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// The first call triggers creation.
bool GPUImageOpenGLESContext::isAvailable()
{
    return getEGLContext() != EGL_NO_CONTEXT;
}

int GPUImageOpenGLESContext::getUseCount()
{
    return getInstance()->useCount.load();
}

EGLDisplay GPUImageOpenGLESContext::getEGLDisplay()
{
    // Called for its side effect: once creation has been attempted, display holds the chosen
    // display, or EGL_NO_DISPLAY when creation failed.
    getEGLContext();
    return getInstance()->display;
}

// Reads GL on every call and overwrites the cache. Without a context the size stays 0, so an
// unavailable GPU caches 0, which getMaximumTextureSize then returns without asking again.
int GPUImageOpenGLESContext::queryMaximumTextureSize()
{
    GLint size = 0;
    if (isAvailable())
    {
        useContext();
        glGetIntegerv (GL_MAX_TEXTURE_SIZE, &size);
        releaseContext();
    }
    // The clamp also keeps the -1 sentinel out of the cache.
    maximumTextureSize = juce::jmax (0, (int) size);
    return maximumTextureSize;
}

int GPUImageOpenGLESContext::getMaximumTextureSize()
{
    // A negative value means nothing has been queried or set yet, so only the first call queries
    // GL.
    const int known = maximumTextureSize.load();
    return known >= 0 ? known : queryMaximumTextureSize();
}

void GPUImageOpenGLESContext::setMaximumTextureSize (int size)
{
    // Negative sizes become 0, which getMaximumTextureSize then returns as it is, without
    // querying.
    maximumTextureSize = juce::jmax (0, size);
}

ScopedGPUJob::ScopedGPUJob()
{
    // The lock is taken before the count is touched. Another thread's job therefore finishes,
    // zeroing the count and detaching the context, before this thread makes the context current.
    jobLock.lock();
    ++jobDepth;
    // Read once at construction; isGPUAvailable reports this value for the whole scope.
    available = GPUImageOpenGLESContext::isAvailable();
    GPUImageOpenGLESContext::useContext();
}

ScopedGPUJob::~ScopedGPUJob()
{
    // The outermost scope zeroes the whole count, which also ends uses opened inside the job and
    // never released. Inner scopes release just their own use.
    if (--jobDepth == 0)
        GPUImageOpenGLESContext::releaseContextNow();
    else
        GPUImageOpenGLESContext::releaseContext();
    // Unlocked only after the context has been detached, so the next thread can make it current.
    jobLock.unlock();
}
