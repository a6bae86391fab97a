#pragma once

#include <EGL/egl.h>

#include <atomic>

// The one off-screen OpenGL ES 2 context of the process: an EGL context on a 1 x 1 pbuffer. Every GL
// operation calls useContext first, which makes the context current on the calling thread. The use count
// is one counter for the whole process; the owner of a GPU job ends it with releaseContextNow (or holds a
// ScopedGPUJob, which does so and also keeps other threads out meanwhile).
//
// When no EGL display, config or context can be had, the failure is remembered, logged once, and
// isAvailable answers false for the rest of the run; GPU users then take their CPU paths.
class GPUImageOpenGLESContext
{
public:
    virtual ~GPUImageOpenGLESContext();

    static GPUImageOpenGLESContext* getInstance();

    // Creates display, surface and context on the first call; afterwards returns the stored context
    // without calling EGL. EGL_NO_CONTEXT when the GPU is unavailable.
    static EGLContext getEGLContext();

    static void useContext();
    static void releaseContext();
    static void releaseContextNow();

    static bool isAvailable();
    static int getUseCount();
    static EGLDisplay getEGLDisplay();

    // GL_MAX_TEXTURE_SIZE, read once for the whole run (0 when the GPU is unavailable). The application
    // reads it at start-up with queryMaximumTextureSize; setMaximumTextureSize lets tests inject a limit.
    static int getMaximumTextureSize();
    static int queryMaximumTextureSize();
    static void setMaximumTextureSize (int size);

private:
    GPUImageOpenGLESContext() = default;
    bool create();

    EGLContext context = EGL_NO_CONTEXT;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    std::atomic<int> useCount { 0 };
    bool creationFailed = false;
};

// Held for the whole of one GPU job: a process-wide lock around make-current ... release, so that two render
// threads can never take the context from each other in the middle of a job. Jobs nest on one thread; only
// the outermost scope ends the job with releaseContextNow.
//
// Lock order: a caller that serialises its own GPU work with a lock of its own (the weave effect's shadow
// lock) takes that lock first and this scope second, never the other way round.
class ScopedGPUJob
{
public:
    ScopedGPUJob();
    ~ScopedGPUJob();

    ScopedGPUJob (const ScopedGPUJob&) = delete;
    ScopedGPUJob& operator= (const ScopedGPUJob&) = delete;

    bool isGPUAvailable() const { return available; }

private:
    bool available = false;
};
