// Start-up of the show and the frame dispatch.
#include "shell/shell.h"

#include "direction/direction.h"
#include "direction/director.h"
#include "models/model_slots.h"
#include "models/title_scene.h"
#include "synth/audio.h"
#include "world/world.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

int title_active = 1;
int show_flags;

static int previous_frame_time = 0;  // milliseconds, as passed to the last show_frame

int show_init()
{
    return show_start((unsigned)time(nullptr), SHOW_AUDIO_DEVICE);
}

int show_start(unsigned seed, int audio)
{
    // The seed fixes the rand() sequence that show_flags is drawn from further down.
    srand(seed);
    // show_reset sets show_flags to 0. It stays 0 until the assignment after the models and audio
    // have started, so a failed start leaves it 0.
    show_reset();
    if (load_models() != 0) {
        fwrite("Mouse load error!!!\n", 1, 20, stderr);
        return -1;
    }
    // Without a device, synth_start alone is run and the caller mixes the song itself.
    if ((audio == SHOW_AUDIO_DEVICE ? audio_start() : synth_start()) != 0)
        return -1;
    show_flags = rand();
    load_title_assets(show_flags);
    return 0;
}

void show_reset()
{
    world_release_records(&show_world);
    world_reset(&show_world, 1.0f, 1.0f);
    direction_reset();
    title_active = 1;
    previous_frame_time = 0;
    show_flags = 0;
}

void show_end()
{
    world_release_records(&show_world);
    unload_models();
}

float frame_dt(int t, int previous_t)
{
    // The difference becomes float first and is then scaled in double. For example, 13 ms gives
    // 0.013 s.
    return (float)((double)(float)(t - previous_t) * 0.001);
}

void show_frame(int t)
{
    show_run_frame(t, FRAME_DRAWN);
}

void show_run_frame(int t, int how)
{
    float dt = frame_dt(t, previous_frame_time);
    // This is updated on title frames too, so the first main-scene frame steps only from the last
    // title frame. On the very first frame, previous is 0 and dt covers all of t.
    previous_frame_time = t;
    if (title_active) {
        // A pure function of t: nothing to advance.
        if (how == FRAME_DRAWN)
            draw_title_scene((double)t, show_flags);
        else if (how == FRAME_COMPILED)
            title_scene_compile((double)t, show_flags);
    } else if (how == FRAME_DRAWN) {
        main_scene_frame(dt);
    } else {
        if (how == FRAME_COMPILED)
            main_scene_compile();
        main_scene_advance(dt);
    }
    // The director steps on every frame, in every mode. A negative title_active leaves the scene
    // choice as it is.
    DirectorStep step = director_step();
    if (step.title_active >= 0)
        set_title_active(step.title_active);
    SDL_PauseAudio(0);  // the song plays from the first frame
}

void set_title_active(int value)
{
    title_active = value;
}
