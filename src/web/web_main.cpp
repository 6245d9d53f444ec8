// Entry of the web page: the show's start-up, the start card, the frame
// loop handed to the browser one pass per animation frame, the end, and
// ?still=MS; with the read-outs the page's tests call.
#include "web/web.h"

#include "direction/direction.h"
#include "gl/gl_view.h"
#include "models/title_scene.h"
#include "shell/shell.h"
#include "shell/show_clock.h"
#include "synth/audio.h"
#include "synth/synth.h"
#include "world/world.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <cstdint>
#include <ctime>
#include <emscripten.h>

namespace {

// The virtual clock of ?still=MS, as the capture tool's: frame k at k / 75
// seconds, the mixer run up to its sample first.
constexpr int still_fps = SHOW_FRAME_RATE;

struct WebRun {
    int page;  // PAGE_*
    FrameLoop loop;
    int64_t frames;        // frames drawn since the click
    double frame_work_ms;  // time spent in those frames' passes
    int last_t;            // show time of the last frame drawn
    int card_draws;        // times the start card has been drawn
};

WebRun run{PAGE_LOADING, FrameLoop{RUN_RUNNING, -1, 0}, 0, 0.0, 0, 0};

// Draws the still start card's picture: the title's first frame.
void draw_start_card()
{
    draw_title_scene(0.0, show_flags);
}

void end_show()
{
    web_audio_close();
    show_end();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    run.page = PAGE_ENDED;
    web_card_show(CARD_ENDED, nullptr);
    emscripten_cancel_main_loop();
}

// On the start card: any mouse button starts the show (and is used up by
// it); everything else is dropped.
void start_card_pass()
{
    int resized = web_canvas_follow();
    int clicked = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (event.type == SDL_MOUSEBUTTONDOWN)
            clicked = 1;
    if (!clicked) {
        // Drawn again at a new size, and once more after the first drawing,
        // which records the models without their outline.
        if (resized || run.card_draws < 2) {
            draw_start_card();
            run.card_draws++;
        }
        return;
    }
    web_card_show(CARD_NONE, nullptr);
    // Opened now, after the page's first click: the browser lets its audio
    // start, and the device, paused until the first frame unpauses it, is
    // not asked for sound (emscripten asks a paused device too) before.
    web_audio_open();  // without it the show goes on silent
    run.page = PAGE_RUNNING;
    run.loop = frame_loop_start(SDL_GetTicks());
}

// One pass of the show's frame loop, timed when it draws a frame.
void running_pass()
{
    web_canvas_follow();
    double before = emscripten_get_now();
    int drawn_before = run.loop.last_frame_index;
    frame_loop_pass(&run.loop);
    if (run.loop.last_frame_index != drawn_before) {
        run.frames++;
        run.frame_work_ms += emscripten_get_now() - before;
        run.last_t = (int)(SDL_GetTicks() - run.loop.loop_start);
    }
    if (run.loop.run_state == RUN_QUIT)
        end_show();
}

void page_pass()
{
    if (run.page == PAGE_START_CARD)
        start_card_pass();
    else if (run.page == PAGE_RUNNING)
        running_pass();
}

// Runs the show on the virtual clock up to ms and draws that frame (and
// the one before it).
void run_still(int ms)
{
    FrameLoop loop = frame_loop_start(0);
    ShowClock clock = show_clock_start(still_fps);
    const int64_t last = (int64_t)ms * still_fps / 1000;
    for (int64_t k = 0; k <= last * clock.per_video; k++) {
        frame_loop_ending_pass(&loop, &show_world);
        const uint8_t *frames;
        while (show_clock_take(&clock, show_clock_sample(clock, k), &frames) > 0) {
        }
        // The frames a capture would draw before this one build what
        // drawing them would build, as in the capture's sections.
        int how = k % clock.per_video != 0     ? FRAME_UNDRAWN
                  : k < last * clock.per_video ? FRAME_COMPILED
                                               : FRAME_DRAWN;
        show_run_frame(show_clock_ms(clock, k), how);
    }
    run.last_t = show_clock_ms(clock, last * clock.per_video);
}

void fail(const char *message)
{
    run.page = PAGE_FAILED;
    web_card_show(CARD_FAILED, message);
}

}  // namespace

// Read-outs for the page's tests.
extern "C" {
EMSCRIPTEN_KEEPALIVE int tobuna_page_state()
{
    return run.page;
}
EMSCRIPTEN_KEEPALIVE int tobuna_song_position()
{
    return run.page == PAGE_RUNNING ? synth_song_position() : -1;
}
EMSCRIPTEN_KEEPALIVE int tobuna_title_active()
{
    return title_active;
}
EMSCRIPTEN_KEEPALIVE double tobuna_audio_buffers()
{
    return (double)web_audio.buffers;
}
EMSCRIPTEN_KEEPALIVE double tobuna_audio_loud_buffers()
{
    return (double)web_audio.loud_buffers;
}
EMSCRIPTEN_KEEPALIVE int tobuna_audio_last_peak()
{
    return web_audio.last_peak;
}
EMSCRIPTEN_KEEPALIVE double tobuna_frames()
{
    return (double)run.frames;
}
EMSCRIPTEN_KEEPALIVE double tobuna_frame_work_ms()
{
    return run.frame_work_ms;
}
EMSCRIPTEN_KEEPALIVE int tobuna_show_ms()
{
    return run.last_t;
}
EMSCRIPTEN_KEEPALIVE int tobuna_run_state()
{
    return run.loop.run_state;
}
}

int main()
{
    WebQuery query = web_query_read();
    if (query.seed_given == QUERY_BAD) {
        fail("?seed= takes a whole number from 0 to 4294967295");
        return 0;
    }
    if (query.still_given == QUERY_BAD) {
        fail("?still= takes a whole number of milliseconds from 0 to 86400000");
        return 0;
    }
    if (query.aspect_given == QUERY_BAD) {
        fail("?aspect= takes 4:3 (the original frame, letterboxed); without it the show fills "
             "the window");
        return 0;
    }
    if (query.aspect_given == QUERY_NUMBER)
        web_canvas_letterbox();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) {
        fail("Unable to init SDL");
        return 0;
    }
    int width, height;
    web_canvas_fit(&width, &height);
    // Antialiased edges: WebGL's own multisampling.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    if (!SDL_SetVideoMode(width, height, 32, SDL_OPENGL)) {
        fail("Unable to set video mode: this browser gives no WebGL");
        return 0;
    }
    gl_view_fill(width, height);
    unsigned seed = query.seed_given == QUERY_NUMBER ? query.seed : (unsigned)time(nullptr);
    if (show_start(seed, SHOW_AUDIO_NONE) != 0) {
        fail("The show's models or song could not be loaded");
        return 0;
    }
    if (query.still_given == QUERY_NUMBER) {
        run_still(query.still_ms);
        run.page = PAGE_STILL;
        web_card_show(CARD_NONE, nullptr);
        return 0;
    }
    run.page = PAGE_START_CARD;
    draw_start_card();
    run.card_draws = 1;
    web_card_show(CARD_START, nullptr);
    emscripten_set_main_loop(page_pass, 0, 0);
    return 0;
}
