// The frame loop: never sleeps, draws whenever the clock enters a new 75th
// of a second, and drains the event queue between frames.
#include "shell/shell.h"
#include "world/world.h"

#include <SDL/SDL.h>

int frame_index_of(uint32_t ticks)
{
    // The reading becomes whole 75ths, truncated. For example, 13 ms gives 0.975, which is 0, and
    // 14 ms gives 1.05, which is 1, so a 75th lasts 13 or 14 ms.
    return (int)((double)(int32_t)ticks * (SHOW_FRAME_RATE / 1000.0));
}

FrameLoop frame_loop_start(uint32_t loop_start)
{
    return FrameLoop{RUN_RUNNING, -1, loop_start};
}

void frame_loop_ending_pass(FrameLoop *loop, World *world)
{
    // While ending, every pass sends the mice and balls away again. The loop quits on the first
    // pass that finds no mouse left.
    if (loop->run_state != RUN_ENDING)
        return;
    world_send_mice_away(world);
    world_send_balls_off(world);
    if (!world->mice)
        loop->run_state = RUN_QUIT;
}

int frame_loop_frame_due(FrameLoop *loop, uint32_t now)
{
    int index = frame_index_of(now);
    // The −1 that frame_loop_start stores differs from the index of any reading from 0 up to 2^31
    // ms, so the first check draws.
    if (index == loop->last_frame_index)
        return 0;
    loop->last_frame_index = index;
    return 1;
}

void frame_loop_input(FrameLoop *loop, int input, World *world)
{
    if (input == LOOP_INPUT_QUIT) {
        loop->run_state = RUN_QUIT;
    } else if (input == LOOP_INPUT_ESCAPE) {
        // Pressing Escape twice quits: the first press starts the ending and the second ends it.
        // In RUN_QUIT, Escape changes nothing.
        if (loop->run_state == RUN_ENDING) {
            loop->run_state = RUN_QUIT;
        } else if (loop->run_state == RUN_RUNNING) {
            loop->run_state = RUN_ENDING;
            world_send_mice_away(world);
            world_send_balls_off(world);
        }
    }
}

int loop_input_of(const SDL_Event *event)
{
    switch (event->type) {
    case SDL_QUIT:
    case SDL_MOUSEBUTTONDOWN:  // any button, the wheel included
        return LOOP_INPUT_QUIT;
    case SDL_KEYDOWN:
        return event->key.keysym.sym == SDLK_ESCAPE ? LOOP_INPUT_ESCAPE : LOOP_INPUT_OTHER;
    default:
        return LOOP_INPUT_OTHER;
    }
}

void frame_loop_pass(FrameLoop *loop)
{
    frame_loop_ending_pass(loop, &show_world);

    uint32_t now = SDL_GetTicks();
    if (frame_loop_frame_due(loop, now)) {
        // show_frame gets the time measured from loop_start, not the raw clock reading.
        show_frame((int)(now - loop->loop_start));
        SDL_GL_SwapBuffers();
    }

    SDL_Event event;
    while (SDL_PollEvent(&event))
        frame_loop_input(loop, loop_input_of(&event), &show_world);
}

void frame_loop_run(FrameLoop *loop)
{
    do
        frame_loop_pass(loop);
    while (loop->run_state != RUN_QUIT);
}
