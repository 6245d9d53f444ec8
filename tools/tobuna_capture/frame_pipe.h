// The capture's pictures on their way out, on a thread of their own: while
// the show draws the next frame, the last one is converted and encoded into
// the MP4 file and written as a PNG. The drawing thread fills a few job
// slots in turn (their buffers kept from frame to frame) and the encoding
// thread empties them in the same order, making the same calls on the MP4
// writer as a capture on one thread would, so the files are the same.
#pragma once

#include "mp4_write.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Jobs under way at once: one being filled, one being encoded, one ready.
constexpr int FRAME_PIPE_SLOTS = 3;

// One frame's work: the sound mixed since the last picture, for the MP4,
// then the picture.
struct PipeJob {
    std::vector<uint8_t> sound;   // mixed frames (signed 16-bit big-endian stereo)
    std::vector<uint8_t> pixels;  // the picture, RGBA rows from the bottom
    bool picture = false;         // false: sound only
    int64_t frame = 0;            // the picture's number in the section
};

// The pipe and its thread.
struct FramePipe {
    Mp4Writer *mp4 = nullptr;  // null: no MP4
    std::string mp4_path;      // its name, for messages
    std::string png_dir;       // empty: no PNG frames
    int width = 0, height = 0;
    PipeJob jobs[FRAME_PIPE_SLOTS];
    bool filling = false;   // the job of slot handed % FRAME_PIPE_SLOTS is being filled
    int64_t handed = 0;     // jobs handed to the thread
    int64_t done = 0;       // jobs the thread has finished, or passed over after a failure
    bool closing = false;   // no more jobs will come
    bool dropping = false;  // the thread leaves the jobs not begun
    bool ended = false;     // the thread has left its loop
    std::string error;      // the first failure, a whole message; later jobs are passed over
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
    FramePipe() = default;
    // A thread still running is stopped.
    ~FramePipe();
    FramePipe(const FramePipe &) = delete;
    FramePipe &operator=(const FramePipe &) = delete;
};

// Starts the thread, writing to the MP4 writer of that name (may be null)
// and PNG frames into the folder (may be empty).
void pipe_start(FramePipe *p, Mp4Writer *mp4, const std::string &mp4_path,
                const std::string &png_dir, int width, int height);
// The job to fill next, once the thread is done with its slot's last use.
PipeJob *pipe_job(FramePipe *p);
// Hands the job being filled to the thread.
void pipe_hand(FramePipe *p);
// Whether the thread has failed (its message in p->error).
bool pipe_failed(FramePipe *p);
// Waits until every job handed is done and ends the thread: true, or false
// when one failed.
bool pipe_finish(FramePipe *p);
// Ends the thread as soon as it can, leaving the jobs not begun; a write
// that waits (on a FIFO's reader) is interrupted by the stop signal.
void pipe_stop(FramePipe *p);
