// Multisampled drawing for the native surfaces that ask for smooth edges:
// the frame is drawn into a framebuffer of several samples a pixel and
// resolved (each pixel the average of its samples) into the framebuffer
// that is shown or read. The calls are looked up at run time through the
// context's own GetProcAddress, so a context without them is simply left
// without multisampling. (The web page asks WebGL for an antialiased
// context instead.)
#pragma once

// A multisampled framebuffer with its colour and depth buffers.
struct GlSamples {
    unsigned framebuffer;  // 0: none made
    unsigned colour;       // renderbuffers
    unsigned depth;
    int width;    // pixels
    int height;   // pixels
    int samples;  // a pixel, as the driver made them
};

// A context's GetProcAddress, as the caller's platform gives it.
typedef void *(*GlLookup)(const char *name);

// Looks up the framebuffer calls through lookup: 0, or -1 when the context
// lacks one of them (then nothing below does anything).
int gl_samples_load(GlLookup lookup);
// The most samples a pixel may have in the current context: 1 when it
// cannot multisample (or the calls were not loaded).
int gl_samples_most();
// Makes the buffers (again, when open) for width x height pixels with at
// least samples a pixel, at most gl_samples_most(), and binds them for
// drawing: 0, or -1 with nothing made and the framebuffer 0 bound.
int gl_samples_open(GlSamples *s, int width, int height, int samples);
// Resolves the frame into the framebuffer target (0: the window's), which
// is left bound for reading and drawing.
void gl_samples_resolve(const GlSamples &s, unsigned target);
// Binds the buffers for drawing the next frame.
void gl_samples_bind(const GlSamples &s);
// Deletes the buffers; the framebuffer 0 is bound.
void gl_samples_close(GlSamples *s);
