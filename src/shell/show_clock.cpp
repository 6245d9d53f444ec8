// The virtual clock and the mixer it runs ahead of the show's frames.
#include "shell/show_clock.h"

#include "synth/audio.h"
#include "synth/synth.h"

#include <algorithm>

// Frames mixed at a time: a whole number of device buffers.
static constexpr int mix_chunk = 4 * AUDIO_BUFFER_FRAMES;

ShowClock show_clock_start(int fps)
{
    // When a step is shorter than a device buffer, mixing goes in whole buffers, and the least
    // rate becomes the number of buffers per second, rounded up. Otherwise the least rate also
    // covers one tick per step, rounded up.
    int unit = 1, least = SHOW_CLOCK_LEAST_RATE;
    int32_t step = synth.step_length;
    if (step > 0 && step < AUDIO_BUFFER_FRAMES) {
        unit = AUDIO_BUFFER_FRAMES;
        least = (SYNTH_SAMPLE_RATE + AUDIO_BUFFER_FRAMES - 1) / AUDIO_BUFFER_FRAMES;
    } else if (step > 0) {
        least = std::max(least, (SYNTH_SAMPLE_RATE + step - 1) / step);
    }
    // This rounds up so that the clock's rate is a multiple of fps that is at least the least
    // rate. For example, a least rate of 100 at 30 fps gives 4 ticks per video frame and a rate of
    // 120.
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

int show_clock_take(ShowClock *c, int64_t sample, const uint8_t **frames)
{
    // Frames handed over by the last call are dropped from the front of held, 4 bytes each, only
    // now. The pointer returned last time therefore stays valid until the next call.
    if (c->taken > 0) {
        c->held.erase(c->held.begin(), c->held.begin() + 4 * (ptrdiff_t)c->taken);
        c->handed += c->taken;
        c->taken = 0;
    }
    // The goal rounds the sample up to a whole mix_unit. For example, a unit of 512 and a sample
    // of 1000 give 1024.
    const int64_t goal = (sample + c->mix_unit - 1) / c->mix_unit * c->mix_unit;
    while (c->mixed < goal || c->handed < sample) {
        if (c->mixed < goal) {
            int n = (int)std::min<int64_t>(goal - c->mixed, mix_chunk);
            size_t at = c->held.size();
            c->held.resize(at + 4 * (size_t)n);
            synth_mix(c->held.data() + at, n);
            c->mixed += n;
        }
        // Only frames up to the sample are handed over, never beyond it. A call can return fewer
        // than asked for, and the caller calls again. The result is 0 once everything up to the
        // sample has been handed over.
        int n = (int)(std::min(c->mixed, sample) - c->handed);
        if (n > 0) {
            *frames = c->held.data();
            c->taken = n;
            return n;
        }
    }
    return 0;
}
