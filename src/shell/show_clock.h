// The show on a virtual clock instead of the wall clock, as the capture tool
// and the web page's still run it: show frame i at i / rate seconds, and
// before each frame the mixer run up to the frame's time the way the show's
// audio device runs it, so that the director sees the song positions it
// sees in the show, however fast or slow the machine.
#pragma once

#include <cstdint>
#include <vector>

// The least show frames a second at which the director sees every step of
// a song of the show's tempo (5292 audio frames, 0.12 s); songs of shorter
// steps get more (show_clock_start).
constexpr int SHOW_CLOCK_LEAST_RATE = 9;

// The clock and the mixer it runs.
struct ShowClock {
    int rate;        // show frames a second
    int per_video;   // show frames a video frame: video frame k is show frame k * per_video
    int mix_unit;    // frames the mixer runs ahead in: 1, or the device's buffer
    int64_t mixed;   // frames the synthesiser has mixed
    int64_t handed;  // frames taken from the clock
    int taken;       // frames the last show_clock_take gave, dropped at the next
    std::vector<uint8_t> held;  // the mixed frames not yet taken, 4 bytes each
};

// The clock for video of fps frames a second, for the song loaded (after
// show_start). The show sees every step of a song whose steps are at least
// a device buffer long at any rate that does not step over one: the mixer
// runs exactly to each frame's time, and the show runs at least that rate,
// fps times a whole number, undrawn frames between the video's making up
// the rest. A song of shorter steps moves the show's position a device
// buffer at a time: the mixer runs a buffer ahead as the device does, and
// the show often enough to see every buffer.
ShowClock show_clock_start(int fps);
// The audio frame at which show frame i runs.
int64_t show_clock_sample(const ShowClock &clock, int64_t i);
// The show time of show frame i, in milliseconds.
int show_clock_ms(const ShowClock &clock, int64_t i);
// Mixes on toward the sample as the device would and gives the next run of
// mixed frames up to it in *frames (signed 16-bit big-endian stereo): their
// count, or 0 once every frame up to the sample has been given. Call it
// until it gives 0 before the frame of that sample runs.
int show_clock_take(ShowClock *clock, int64_t sample, const uint8_t **frames);
