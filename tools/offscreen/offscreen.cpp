// The offscreen OpenGL context.
#define GL_GLEXT_PROTOTYPES 1
#include "offscreen.h"

#include "gl/gl_samples.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>
#include <cstring>

// EGL_NO_CONTEXT in context marks the state as closed: offscreen_open creates the context on its
// first call, and offscreen_close resets both handles so a later open starts over.
static EGLDisplay display = EGL_NO_DISPLAY;
static EGLContext context = EGL_NO_CONTEXT;
static GLuint framebuffer, colour_buffer, depth_buffer;
// The size given to the last successful offscreen_open; both read functions size their reads by
// it.
static int frame_width, frame_height;
static GlSamples multisampled;  // drawn into when open; resolved into framebuffer
static char error_text[160];

// Keeps the message with EGL's last error code in error_text, which offscreen_error returns, and
// gives -1 so callers can return it directly.
static int fail(const char *what)
{
    snprintf(error_text, sizeof error_text, "offscreen OpenGL: %s (EGL error 0x%x)", what,
             eglGetError());
    return -1;
}

// Uses no config and no surface, so drawing can only reach the framebuffer objects. Those objects
// are named here once per context; offscreen_open gives them storage on each call.
static int open_context()
{
    auto get_platform_display =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!get_platform_display)
        return fail("no eglGetPlatformDisplayEXT");
    display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return fail("no surfaceless EGL display");
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("no desktop OpenGL");
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return fail("cannot create a context");
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return fail("cannot make the context current");
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour_buffer);
    glGenRenderbuffers(1, &depth_buffer);
    return 0;
}

// Adapts eglGetProcAddress to the plain pointer lookup that gl_samples_load takes.
static void *egl_lookup(const char *name)
{
    return reinterpret_cast<void *>(eglGetProcAddress(name));
}

int offscreen_open(int width, int height, int samples)
{
    if (context == EGL_NO_CONTEXT && open_context() != 0)
        return -1;
    // Reallocating the renderbuffers' storage on an open context is how a second call resizes the
    // frame.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_buffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return fail("framebuffer incomplete");
    // Without multisampling the frame is drawn straight into it; with, into
    // the multisampled buffer, or into it after all when the driver has none.
    if (samples > 1) {
        // Being a static, the load runs once per process, on the first multisampled open, and its
        // result holds for every later open.
        static const int loaded = gl_samples_load(egl_lookup);
        if (loaded != 0 || gl_samples_open(&multisampled, width, height, samples) != 0)
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    } else {
        // With the multisampled buffer closed, offscreen_samples gives 1 and the reads use the
        // plain framebuffer.
        gl_samples_close(&multisampled);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    glViewport(0, 0, width, height);
    frame_width = width;
    frame_height = height;
    return 0;
}

int offscreen_samples()
{
    return multisampled.framebuffer ? multisampled.samples : 1;
}

const char *offscreen_error()
{
    return error_text;
}

std::vector<uint8_t> offscreen_read_rgb()
{
    std::vector<uint8_t> rows((size_t)frame_width * frame_height * 3);
    if (multisampled.framebuffer)
        gl_samples_resolve(multisampled, framebuffer);
    // Packs rows without padding. With the default alignment of 4, a 642-pixel RGB row of 1926
    // bytes would be padded to 1928.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    // In one read, the rows from the bottom as OpenGL counts them, then
    // turned over.
    static std::vector<uint8_t> bottom_up;
    const size_t row = (size_t)frame_width * 3;
    // Static, so its storage is reused across frames rather than allocated for each one.
    bottom_up.resize(rows.size());
    glReadPixels(0, 0, frame_width, frame_height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
    // Result row y comes from OpenGL row height-1-y. For a height of 3, rows 2, 1 and 0 become
    // rows 0, 1 and 2.
    for (int y = 0; y < frame_height; y++)
        memcpy(rows.data() + (size_t)y * row,
               bottom_up.data() + (size_t)(frame_height - 1 - y) * row, row);
    // Rebinding after the resolve sends further drawing back into the multisampled buffer.
    if (multisampled.framebuffer)
        gl_samples_bind(multisampled);
    return rows;
}

void offscreen_read_rgba(uint8_t *bottom_up)
{
    if (multisampled.framebuffer)
        gl_samples_resolve(multisampled, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame_width, frame_height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up);
    if (multisampled.framebuffer)
        gl_samples_bind(multisampled);
}

void offscreen_close()
{
    if (context == EGL_NO_CONTEXT)
        return;
    // The GL objects are deleted while the context is still current, before it is unbound and
    // destroyed.
    gl_samples_close(&multisampled);
    glDeleteRenderbuffers(1, &colour_buffer);
    glDeleteRenderbuffers(1, &depth_buffer);
    glDeleteFramebuffers(1, &framebuffer);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    context = EGL_NO_CONTEXT;
    display = EGL_NO_DISPLAY;
}
