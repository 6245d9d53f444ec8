// The screensaver's rest between frames against the show's own way of
// waiting, watching the clock all the time: how late after its tick each
// frame begins (the figure "late_us", mean, and "late_max_us") and how much
// CPU the waiting takes (the benchmark's CPU time against its real time),
// over 150 frames (2 seconds) each.
#include "shell/saver.h"
#include "shell/shell.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace {

constexpr int frames_waited = 150;

int64_t monotonic_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

// Waits for frames_waited frames with wait(tick) and reports how late each
// began after its tick.
template <typename Wait>
void wait_frames(benchmark::State &state, Wait wait)
{
    double late_sum = 0.0, late_max = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < frames_waited; i++) {
            uint32_t now = saver_clock_ms();
            uint32_t tick = saver_next_frame_tick(frame_index_of(now), now);
            wait(tick);
            double late = (double)(monotonic_ns() - (int64_t)tick * 1000000) / 1000.0;
            late_sum += late;
            late_max = std::max(late_max, late);
            frames++;
        }
    }
    state.counters["late_us"] = late_sum / (double)frames;
    state.counters["late_max_us"] = late_max;
}

// The hack's rest: asleep until just before the tick.
void BM_SaverRest(benchmark::State &state)
{
    wait_frames(state, [](uint32_t tick) { saver_rest_until(tick); });
}
BENCHMARK(BM_SaverRest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The show's own loop: the clock watched until the tick.
void BM_ClockWatched(benchmark::State &state)
{
    wait_frames(state, [](uint32_t tick) {
        while ((int32_t)(saver_clock_ms() - tick) < 0) {
        }
    });
}
BENCHMARK(BM_ClockWatched)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
