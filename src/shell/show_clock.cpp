// The virtual clock and the mixer it runs ahead of the show's frames.
#include "shell/show_clock.h"

#include "synth/audio.h"
#include "synth/synth.h"

#include <algorithm>

// Frames mixed at a time: a whole number of device buffers.
static constexpr int mix_chunk = 4 * AUDIO_BUFFER_FRAMES;

ShowClock show_clock_start(int fps)
{
    int unit = 1, least = SHOW_CLOCK_LEAST_RATE;
    int32_t step = synth.step_length;
    if (step > 0 && step < AUDIO_BUFFER_FRAMES) {
        unit = AUDIO_BUFFER_FRAMES;
        least = (SYNTH_SAMPLE_RATE + AUDIO_BUFFER_FRAMES - 1) / AUDIO_BUFFER_FRAMES;
    } else if (step > 0) {
        least = std::max(least, (SYNTH_SAMPLE_RATE + step - 1) / step);
    }
    int per_video = (least + fps - 1) / fps;
    return ShowClock{fps * per_video, per_video, unit, 0, 0, 0, {}};
}

int64_t show_clock_sample(const ShowClock &clock, int64_t i)
{
    return i * SYNTH_SAMPLE_RATE / clock.rate;
}

int show_clock_ms(const ShowClock &clock, int64_t i)
{
    return (int)(i * 1000 / clock.rate);
}

int show_clock_take(ShowClock *clock, int64_t sample, const uint8_t **frames)
{
    if (clock->taken > 0) {
        clock->held.erase(clock->held.begin(), clock->held.begin() + 4 * (ptrdiff_t)clock->taken);
        clock->handed += clock->taken;
        clock->taken = 0;
    }
    const int64_t goal = (sample + clock->mix_unit - 1) / clock->mix_unit * clock->mix_unit;
    while (clock->mixed < goal || clock->handed < sample) {
        if (clock->mixed < goal) {
            int n = (int)std::min<int64_t>(goal - clock->mixed, mix_chunk);
            size_t at = clock->held.size();
            clock->held.resize(at + 4 * (size_t)n);
            synth_mix(clock->held.data() + at, n);
            clock->mixed += n;
        }
        int n = (int)(std::min(clock->mixed, sample) - clock->handed);
        if (n > 0) {
            *frames = clock->held.data();
            clock->taken = n;
            return n;
        }
    }
    return 0;
}
