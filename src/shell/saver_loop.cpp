// The frame loop of the screensaver hack: the show's passes at the show's
// pace with rests between them, input dropped, drawn through the filled
// view into a multisampled buffer where the context has one, nothing drawn
// while the window cannot be seen, and the daemon's window followed when it
// is resized.
#include "shell/saver.h"
#include "shell/shell.h"

#include "gl/gl_samples.h"
#include "gl/gl_view.h"
#include "world/world.h"

#include <GL/gl.h>
#include <SDL/SDL.h>

// The multisampled buffer the frames are drawn into, or none.
static GlSamples samples = {};

static void *sdl_lookup(const char *name)
{
    return SDL_GL_GetProcAddress(name);
}

// Draws into a multisampled buffer of the window's size when the context
// can; without one, straight into the window. The filled view of its size.
static void saver_surface_fit(const SaverWindow &window)
{
    glViewport(0, 0, window.width, window.height);
    gl_view_fill(window.width, window.height);
    static const int loaded = gl_samples_load(sdl_lookup);
    if (loaded == 0)
        gl_samples_open(&samples, window.width, window.height, SAVER_SAMPLES);
}

int saver_input_of(const SDL_Event *event)
{
    return event->type == SDL_QUIT ? LOOP_INPUT_QUIT : LOOP_INPUT_OTHER;
}

int saver_size_changed(const SaverWindow &window, int new_width, int new_height)
{
    return new_width != window.width || new_height != window.height;
}

int saver_follow_size(SaverWindow *window)
{
    SaverWindow now = *window;
    if (saver_window_size(&now) != 0)
        return -1;
    window->unviewable = now.unviewable;
    if (saver_size_changed(*window, now.width, now.height)) {
        window->width = now.width;
        window->height = now.height;
        saver_surface_fit(*window);
    }
    return 0;
}

// One frame at show time t: drawn and shown, or only advanced while the
// window cannot be seen.
static void saver_frame(const SaverWindow &window, int t)
{
    if (saver_window_hidden(window)) {
        show_run_frame(t, FRAME_UNDRAWN);
        return;
    }
    show_run_frame(t, FRAME_DRAWN);
    if (samples.framebuffer)
        gl_samples_resolve(samples, 0);
    SDL_GL_SwapBuffers();
    if (samples.framebuffer)
        gl_samples_bind(samples);
}

void saver_loop_run(FrameLoop *loop, SaverWindow *window)
{
    saver_surface_fit(*window);
    saver_watch_visibility(window);
    loop->loop_start = saver_clock_ms();
    int frames_to_check = SAVER_SIZE_CHECK_FRAMES;
    for (;;) {
        uint32_t now = saver_clock_ms();
        if (frame_loop_frame_due(loop, now)) {
            if (--frames_to_check == 0) {
                frames_to_check = SAVER_SIZE_CHECK_FRAMES;
                if (saver_follow_size(window) != 0)
                    loop->run_state = RUN_QUIT;  // the daemon took its window away
            }
            saver_read_events(window);
            if (loop->run_state != RUN_QUIT)
                saver_frame(*window, (int)(now - loop->loop_start));
        }

        SDL_Event event;
        while (SDL_PollEvent(&event))
            frame_loop_input(loop, saver_input_of(&event), &show_world);

        if (loop->run_state == RUN_QUIT)
            break;
        saver_rest_until(saver_next_frame_tick(loop->last_frame_index, saver_clock_ms()));
    }
    gl_samples_close(&samples);
}
