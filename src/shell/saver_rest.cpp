// The hack's rest between frames: a frame is due whenever the clock enters a
// new 75th of a second, as in the show's own loop, but instead of watching
// the clock all the while the hack sleeps until just before that tick and
// watches the clock only for the last moment, which the wakeup's delay may
// take.
#include "shell/saver.h"
#include "shell/shell.h"

#include <cerrno>
#include <ctime>

static constexpr int64_t nanoseconds_per_ms = 1000000;

// The monotonic clock in nanoseconds.
static int64_t clock_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

uint32_t saver_clock_ms()
{
    return (uint32_t)(clock_ns() / nanoseconds_per_ms);
}

uint32_t saver_next_frame_tick(int frame_index, uint32_t now)
{
    // A 75th lasts 13 or 14 whole milliseconds: a few steps at most.
    uint32_t tick = now + 1;
    while (frame_index_of(tick) == frame_index)
        tick++;
    return tick;
}

void saver_rest_until(uint32_t tick)
{
    int64_t now = clock_ns();
    int32_t ahead = (int32_t)(tick - (uint32_t)(now / nanoseconds_per_ms));
    if (ahead <= 0)
        return;
    // The tick's own instant on the monotonic clock.
    int64_t due = (now / nanoseconds_per_ms + ahead) * nanoseconds_per_ms;
    int64_t wake = due - (int64_t)SAVER_SPIN_MICROSECONDS * 1000;
    if (wake > now) {
        timespec until = {(time_t)(wake / 1000000000), (long)(wake % 1000000000)};
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
            return;  // a signal: the caller reads its events first
    }
    while (clock_ns() < due) {
    }
}
