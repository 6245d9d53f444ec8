// Multisampled framebuffers through the calls looked up at run time.
#include "gl/gl_samples.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// The framebuffer calls of the current context.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC storage_multisample;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status;
    PFNGLGETRENDERBUFFERPARAMETERIVPROC get_renderbuffer_parameter;
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer;
};

// Zeroed until gl_samples_load fills it; loaded records whether every lookup succeeded.
FramebufferCalls gl = {};
bool loaded = false;

template <typename T>
bool look_up(GlLookup lookup, const char *name, T *call)
{
    *call = reinterpret_cast<T>(lookup(name));
    return *call != nullptr;
}

}  // namespace

int gl_samples_load(GlLookup lookup)
{
    // The && chain stops at the first name the lookup lacks. Later pointers keep their earlier
    // values, and loaded becomes false.
    loaded = look_up(lookup, "glGenFramebuffers", &gl.gen_framebuffers) &&
             look_up(lookup, "glDeleteFramebuffers", &gl.delete_framebuffers) &&
             look_up(lookup, "glBindFramebuffer", &gl.bind_framebuffer) &&
             look_up(lookup, "glGenRenderbuffers", &gl.gen_renderbuffers) &&
             look_up(lookup, "glDeleteRenderbuffers", &gl.delete_renderbuffers) &&
             look_up(lookup, "glBindRenderbuffer", &gl.bind_renderbuffer) &&
             look_up(lookup, "glRenderbufferStorageMultisample", &gl.storage_multisample) &&
             look_up(lookup, "glFramebufferRenderbuffer", &gl.framebuffer_renderbuffer) &&
             look_up(lookup, "glCheckFramebufferStatus", &gl.check_framebuffer_status) &&
             look_up(lookup, "glGetRenderbufferParameteriv", &gl.get_renderbuffer_parameter) &&
             look_up(lookup, "glBlitFramebuffer", &gl.blit_framebuffer);
    return loaded ? 0 : -1;
}

int gl_samples_most()
{
    if (!loaded)
        return 1;
    // Pending errors are drained so the check below sees only what glGetIntegerv raised.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // For example, GL_MAX_SAMPLES of 8 gives 8, while an error or a value of 0 or 1 gives 1.
    return glGetError() == GL_NO_ERROR && most > 1 ? most : 1;
}

int gl_samples_open(GlSamples *s, int width, int height, int samples)
{
    // The request is clamped: asking for 16 when the most is 8 uses 8. When the most is 1, any
    // request falls below 2, so the buffers are closed and -1 is returned.
    int most = gl_samples_most();
    if (samples > most)
        samples = most;
    if (samples < 2) {
        gl_samples_close(s);
        return -1;
    }
    // Names are made only on the first open. A later open reuses them and gives them new storage
    // for the new size.
    if (!s->framebuffer) {
        gl.gen_framebuffers(1, &s->framebuffer);
        gl.gen_renderbuffers(1, &s->colour);
        gl.gen_renderbuffers(1, &s->depth);
    }
    // Errors are cleared here so the check after setup reflects only these calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    gl.bind_framebuffer(GL_FRAMEBUFFER, s->framebuffer);
    gl.bind_renderbuffer(GL_RENDERBUFFER, s->colour);
    gl.storage_multisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    GLint made = 0;
    // The sample count the driver actually gave is read back from the colour buffer and kept in
    // s->samples.
    gl.get_renderbuffer_parameter(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &made);
    gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s->colour);
    gl.bind_renderbuffer(GL_RENDERBUFFER, s->depth);
    gl.storage_multisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s->depth);
    gl.bind_renderbuffer(GL_RENDERBUFFER, 0);
    // On any error, an incomplete framebuffer, or fewer than 2 samples made, the buffers are
    // deleted and s is zeroed.
    if (glGetError() != GL_NO_ERROR ||
        gl.check_framebuffer_status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || made < 2) {
        gl_samples_close(s);
        return -1;
    }
    s->width = width;
    s->height = height;
    s->samples = made;
    return 0;
}

void gl_samples_resolve(const GlSamples &s, unsigned target)
{
    // Reads from the multisampled framebuffer and writes to target over the whole width x height,
    // so the resolve needs s to be open.
    gl.bind_framebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
    gl.bind_framebuffer(GL_DRAW_FRAMEBUFFER, target);
    gl.blit_framebuffer(0, 0, s.width, s.height, 0, 0, s.width, s.height, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    // Binding GL_FRAMEBUFFER sets both the read and the draw binding to target.
    gl.bind_framebuffer(GL_FRAMEBUFFER, target);
}

void gl_samples_bind(const GlSamples &s)
{
    gl.bind_framebuffer(GL_FRAMEBUFFER, s.framebuffer);
}

void gl_samples_close(GlSamples *s)
{
    // Deletion happens only when names exist. Zeroing s afterwards makes framebuffer 0 mean none
    // made, so the next open generates fresh names.
    if (s->framebuffer) {
        gl.bind_framebuffer(GL_FRAMEBUFFER, 0);
        gl.delete_renderbuffers(1, &s->colour);
        gl.delete_renderbuffers(1, &s->depth);
        gl.delete_framebuffers(1, &s->framebuffer);
    }
    *s = GlSamples{};
}
