// A real off-screen OpenGL ES 2 context on Mesa's surfaceless display: no X server is needed.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <vector>

TEST (EglContext, SurfacelessContextDrawsAndReadsBack)
{
    // eglGetPlatformDisplayEXT is an extension entry point, so it is looked up at run time. A null
    // pointer means the driver lacks it.
    auto getPlatformDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC) eglGetProcAddress ("eglGetPlatformDisplayEXT");
    ASSERT_NE (getPlatformDisplay, nullptr);
    // Mesa's surfaceless platform gives a display with no window system behind it.
    EGLDisplay display = getPlatformDisplay (EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    ASSERT_NE (display, EGL_NO_DISPLAY);
    EGLint major = 0, minor = 0;
    ASSERT_TRUE (eglInitialize (display, &major, &minor));
    ASSERT_TRUE (eglBindAPI (EGL_OPENGL_ES_API));

    // The config asks for an ES 2 renderable, pbuffer-capable config with 8 bits per channel, so
    // the read-back bytes can be exactly 0 or 255.
    const EGLint configAttributes[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                        EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    ASSERT_TRUE (eglChooseConfig (display, configAttributes, &config, 1, &configCount));
    ASSERT_GT (configCount, 0);

    const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    EGLContext context = eglCreateContext (display, config, EGL_NO_CONTEXT, contextAttributes);
    ASSERT_NE (context, EGL_NO_CONTEXT);
    // The context is made current with no draw or read surface, so all drawing below goes to a
    // framebuffer object.
    ASSERT_TRUE (eglMakeCurrent (display, EGL_NO_SURFACE, EGL_NO_SURFACE, context));

    GLuint texture = 0, framebuffer = 0;
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_2D, texture);
    // A 4 x 3 RGBA texture with no initial data becomes the colour attachment that is cleared and
    // read.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, 4, 3, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers (1, &framebuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // An incomplete framebuffer would make the clears and the read meaningless, so the test stops
    // here.
    ASSERT_EQ (glCheckFramebufferStatus (GL_FRAMEBUFFER), (GLenum) GL_FRAMEBUFFER_COMPLETE);

    glViewport (0, 0, 4, 3);
    glClearColor (1.0f, 0.0f, 0.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glEnable (GL_SCISSOR_TEST);
    // The scissor limits the blue clear to columns 2 and 3, so the left two columns stay red.
    glScissor (2, 0, 2, 3);
    glClearColor (0.0f, 0.0f, 1.0f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glDisable (GL_SCISSOR_TEST);

    // The buffer is filled with 7 first, so a read that writes nothing cannot pass as red or blue.
    std::vector<unsigned char> pixels (4 * 3 * 4, 7);
    glReadPixels (0, 0, 4, 3, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ASSERT_EQ (glGetError(), (GLenum) GL_NO_ERROR);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const unsigned char* p = &pixels[(size_t) (y * 4 + x) * 4];
            const bool blue = x >= 2;
            // glReadPixels returns rows from the bottom up, but every row here is alike, so the
            // row order does not matter.
            EXPECT_EQ (p[0], blue ? 0 : 255) << x << "," << y;
            EXPECT_EQ (p[2], blue ? 255 : 0) << x << "," << y;
            EXPECT_EQ (p[3], 255);
        }

    // Objects are deleted while the context is still current; then the context is released before
    // it is destroyed and the display terminated.
    glDeleteFramebuffers (1, &framebuffer);
    glDeleteTextures (1, &texture);
    eglMakeCurrent (display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext (display, context);
    eglTerminate (display);
}
