// The encoding thread and the slots it shares with the drawing thread.
#include "frame_pipe.h"
#include "capture_local.h"
#include "offscreen.h"
#include "stop_signal.h"

#include <chrono>
#include <csignal>
#include <pthread.h>

namespace {

// How often a stop interrupts a write that waits, until the thread ends.
constexpr std::chrono::milliseconds STOP_NUDGE_INTERVAL{100};

// One job's calls on the outputs: an empty string, or the message of the
// failure.
std::string run_job(FramePipe *p, const PipeJob &job)
{
    // Sound is written before the picture of the same job. The number of samples is bytes / 4.
    if (p->mp4 && !job.sound.empty() &&
        !mp4_write_sound(p->mp4, job.sound.data(), (int)(job.sound.size() / 4)))
        return "tobuna-capture: MP4 sound: " + p->mp4->error;
    if (!job.picture)
        return "";
    const ptrdiff_t row = (ptrdiff_t)p->width * 4;
    // Rows are read from the bottom up, so writers start at the last row and step by −row to get
    // the top row first.
    const uint8_t *top = job.pixels.data() + (p->height - 1) * row;  // rows from the bottom
    if (!p->png_dir.empty()) {
        std::string path = p->png_dir + "/" + frame_name(job.frame);
        std::string why;
        if (png_write_rows(path.c_str(), p->width, p->height, top, -row, 4, 1, &why) != 0)
            return "tobuna-capture: cannot write " + path + ": " + why;
    }
    if (p->mp4 && !mp4_write_picture(p->mp4, top, -row))
        return "tobuna-capture: " + p->mp4_path + ": " + p->mp4->error;
    return "";
}

void pipe_loop(FramePipe *p)
{
    for (;;) {
        const PipeJob *job;
        bool failed;
        {
            std::unique_lock<std::mutex> hold(p->lock);
            // done and handed are counters, and a job's slot is done % FRAME_PIPE_SLOTS. Dropping
            // leaves at once. Closing leaves only once done reaches handed, which lets pipe_finish
            // drain the queue.
            p->changed.wait(hold, [p] { return p->done < p->handed || p->closing || p->dropping; });
            if (p->dropping || p->done == p->handed)
                break;
            job = &p->jobs[p->done % FRAME_PIPE_SLOTS];
            failed = !p->error.empty();
        }
        // The job runs outside the lock. pipe_job will not reuse its slot until done has passed
        // it. After an error, jobs are skipped but still counted, so the drawing thread is never
        // left waiting.
        std::string why = failed ? "" : run_job(p, *job);
        {
            std::lock_guard<std::mutex> hold(p->lock);
            if (!why.empty())
                p->error = why;
            p->done++;
        }
        p->changed.notify_all();
    }
    std::lock_guard<std::mutex> hold(p->lock);
    p->ended = true;
    p->changed.notify_all();
}

}  // namespace

void pipe_start(FramePipe *p, Mp4Writer *mp4, const std::string &mp4_path,
                const std::string &png_dir, int width, int height)
{
    p->mp4 = mp4;
    p->mp4_path = mp4_path;
    p->png_dir = png_dir;
    p->width = width;
    p->height = height;
    for (PipeJob &job : p->jobs)
        job.pixels.resize((size_t)width * height * 4);
    p->thread = std::thread(pipe_loop, p);
}

PipeJob *pipe_job(FramePipe *p)
{
    PipeJob *job = &p->jobs[p->handed % FRAME_PIPE_SLOTS];
    // While a slot is being filled, the same slot is returned, so sound and a picture gather in
    // one job.
    if (p->filling)
        return job;
    {
        std::unique_lock<std::mutex> hold(p->lock);
        // Waits until the thread frees a slot.
        p->changed.wait(hold, [p] { return p->handed - p->done < FRAME_PIPE_SLOTS; });
    }
    job->sound.clear();
    job->picture = false;
    p->filling = true;
    return job;
}

void pipe_hand(FramePipe *p)
{
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->filling = false;
        p->handed++;
    }
    p->changed.notify_all();
}

bool pipe_failed(FramePipe *p)
{
    std::lock_guard<std::mutex> hold(p->lock);
    return !p->error.empty();
}

bool pipe_finish(FramePipe *p)
{
    // A slot holding only sound is handed, so that sound is written too.
    if (p->filling)
        pipe_hand(p);
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->closing = true;
    }
    p->changed.notify_all();
    if (p->thread.joinable())
        p->thread.join();
    return p->error.empty();
}

FramePipe::~FramePipe()
{
    pipe_stop(this);
}

void pipe_stop(FramePipe *p)
{
    if (!p->thread.joinable())
        return;
    std::unique_lock<std::mutex> hold(p->lock);
    p->dropping = true;
    p->changed.notify_all();
    // While a stop signal is set, it is sent to the thread every 100 ms to break a write that
    // waits, until the thread reports it has ended.
    while (!p->changed.wait_for(hold, STOP_NUDGE_INTERVAL, [p] { return p->ended; }))
        if (stop_signal)
            pthread_kill(p->thread.native_handle(), stop_signal);
    hold.unlock();
    p->thread.join();
}
