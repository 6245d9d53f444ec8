// Writing the mixer's 16-bit stereo frames as a WAV file, streamed: frames
// go to the file as they are mixed and the header's sizes are filled in when
// the file is finished, so memory stays constant however long the sound. A
// file that cannot be rewound (a pipe) keeps the header it started with: the
// count expected, or for an unknown count the largest, which readers of a
// stream take as "until the end".
#pragma once

#include <cstdint>
#include <cstdio>

// The most frames a WAV file can hold: its sizes are 32-bit byte counts.
constexpr int64_t WAV_MAX_FRAMES = (INT64_C(0xffffffff) - 36) / 4;

// A count of frames not known in advance.
constexpr int64_t WAV_UNKNOWN_FRAMES = -1;

// A WAV file being written.
struct WavWriter {
    FILE *file = nullptr;       // the caller's, open for writing
    int sample_rate = 0;        // frames per second
    int64_t frames = 0;         // stereo frames written so far
    int64_t header_frames = 0;  // the count the header holds now
    bool failed = false;        // a write failed or the file grew past WAV_MAX_FRAMES
};

// Writes the header for the frames expected (WAV_UNKNOWN_FRAMES: the most a
// file holds) to an open file: true on success.
bool wav_start(WavWriter *wav, FILE *file, int sample_rate, int64_t expected_frames);
// Appends count frames as the mixer writes them (signed 16-bit big-endian,
// left then right): true on success.
bool wav_write_mixed(WavWriter *wav, const uint8_t *frames, int count);
// Fills in the header's sizes when they differ from the frames written and
// the file can be rewound, and flushes it: true when every write succeeded.
// The caller closes the file.
bool wav_finish(WavWriter *wav, bool seekable);
