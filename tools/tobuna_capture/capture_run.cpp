// One capture: the show's start-up, then frame after frame on the virtual
// clock, each with the frame loop's own run states, the mixer run up to the
// frame's time, the show's frame dispatch, and the outputs.
#include "capture.h"
#include "capture_local.h"
#include "offscreen.h"
#include "stop_signal.h"

#include "direction/camera.h"
#include "direction/director.h"
#include "direction/director_tables.h"
#include "gl/gl_view.h"
#include "shell/shell.h"
#include "shell/show_clock.h"
#include "synth/audio.h"
#include "synth/synth.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <sys/resource.h>

namespace {

// Freed memory the process keeps, and the least block the C library maps on
// its own (its largest such bound), so that frame buffers come from the heap.
constexpr int KEPT_FREE_BYTES = 256 << 20;
constexpr int MMAP_LEAST_BYTES = 32 << 20;

// The first value in the World, the camera or the colours that is not
// finite, described; empty when all are.
std::string first_non_finite()
{
    auto bad3 = [](const Vec3 &v) {
        return !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z);
    };
    for (const Mouse *m = show_world.mice; m; m = m->next)
        if (bad3(m->position) || bad3(m->velocity) || bad3(m->push) || !std::isfinite(m->heading) ||
            !std::isfinite(m->walk_phase))
            return "mouse " + std::to_string(m->id) + " has a value that is not finite";
    for (const Ball *b = show_world.balls; b; b = b->next)
        if (bad3(b->position) || bad3(b->push) || !std::isfinite(b->heading) ||
            !std::isfinite(b->roll))
            return "ball " + std::to_string(b->id) + " has a value that is not finite";
    for (int i = 0; i < 3; i++)
        if (!std::isfinite(show_world.background[i]) || !std::isfinite(camera_state().position[i]))
            return "the background or the camera is not finite";
    if (!std::isfinite(show_world.inertia))
        return "inertia is not finite";
    return "";
}

template <typename T>
int list_length(const T *head)
{
    int n = 0;
    for (; head; head = head->next)
        n++;
    return n;
}

// Mixes on to the sample as the show's device would and hands the frames
// up to it to the sound outputs: false after a write failure.
bool mix_to(ShowClock *clock, int64_t sample, int64_t start_sample, Outputs *out,
            CaptureStats *stats)
{
    const uint8_t *frames;
    for (int n; (n = show_clock_take(clock, sample, &frames)) > 0;)
        if (!hand_on_sound(frames, n, clock->handed, start_sample, out, &stats->audio_frames))
            return false;
    return true;
}

// The run's own options: a part writes its own file.
CaptureOptions run_options(const CaptureOptions &o)
{
    CaptureOptions run = o;
    if (o.mode == CAPTURE_PART)
        run.mp4_path = capture_part_path(o, o.part);
    return run;
}

// The MP4 file's set-up for the run: a part's video alone, with what it
// holds said in its comment; the join's video copied from the parts.
Mp4Setup mp4_setup(const CaptureOptions &o, const PartsReader &parts)
{
    Mp4Setup setup;
    setup.width = o.width;
    setup.height = o.height;
    setup.fps = o.fps;
    setup.crf = o.crf;
    setup.preset = o.preset;
    if (o.mode == CAPTURE_PART) {
        setup.sound = false;
        setup.comment = capture_part_tag(o, o.part);
    } else if (o.mode == CAPTURE_JOIN) {
        setup.copied = parts_stream(&parts);
    }
    return setup;
}

}  // namespace

int64_t capture_sample_of_seconds(double seconds)
{
    return std::llround(seconds * CAPTURE_SAMPLE_RATE);
}

int64_t capture_video_frame_at(int64_t sample, int fps)
{
    return (sample * fps + CAPTURE_SAMPLE_RATE - 1) / CAPTURE_SAMPLE_RATE;
}

int capture_run(const CaptureOptions &options, CaptureStats *stats)
{
    // What the driver and the encoders allocate and free again every frame
    // stays with the process, instead of going back to the system and being
    // faulted in and cleared anew the next frame.
    mallopt(M_TRIM_THRESHOLD, KEPT_FREE_BYTES);
    mallopt(M_MMAP_THRESHOLD, MMAP_LEAST_BYTES);
    *stats = CaptureStats{};
    stats->seed = options.seeded ? options.seed : (unsigned)time(nullptr);
    const CaptureOptions o = run_options(options);
    if (o.mode == CAPTURE_PART && capture_part_complete(options, o.part)) {
        stats->complete_before = true;
        return TOOL_OK;
    }
    PartsReader parts;
    if (o.mode == CAPTURE_JOIN && !parts_open(&parts, options)) {
        fprintf(stderr, "tobuna-capture: cannot join: %s\n", parts.error.c_str());
        parts_close(&parts);
        return TOOL_FAILED;
    }
    const bool video = !o.no_video && o.mode != CAPTURE_JOIN;
    if (video && offscreen_open(o.width, o.height, o.msaa) != 0) {
        fprintf(stderr, "tobuna-capture: no OpenGL context to draw in: %s\n", offscreen_error());
        return TOOL_FAILED;
    }
    if (video && offscreen_samples() != o.msaa)
        fprintf(stderr, "tobuna-capture: note: --msaa %d asked; this OpenGL draws %s\n", o.msaa,
                offscreen_samples() > 1
                    ? (std::to_string(offscreen_samples()) + " samples a pixel").c_str()
                    : "without multisampling");
    gl_view_fill(o.width, o.height);
    if (show_start(stats->seed, SHOW_AUDIO_NONE) != 0) {
        fprintf(stderr, "tobuna-capture: the show cannot start: it reads its models and song "
                        "from data/ in the working folder\n");
        show_end();
        if (video)
            offscreen_close();
        parts_close(&parts);
        return TOOL_FAILED;
    }
    ShowClock clock = show_clock_start(o.fps);
    const bool open_ended = !o.duration_given && (o.escape_at >= 0.0 || o.click_at >= 0.0);
    int64_t start_sample = capture_sample_of_seconds(o.start);
    int64_t end_sample = open_ended ? INT64_MAX : capture_sample_of_seconds(o.start + o.duration);
    if (o.mode == CAPTURE_PART) {
        // The part's frames as a section of their own, from its first
        // frame's sample to the next part's.
        FrameSpan frames = capture_part_frames(o, o.part);
        start_sample = capture_sample_of_frame(frames.first, o.fps);
        end_sample = capture_sample_of_frame(frames.end, o.fps);
    }
    const int64_t first_video = capture_video_frame_at(start_sample, o.fps);
    const int64_t total_frames = open_ended ? -1 : capture_video_frame_at(end_sample, o.fps);
    const int64_t escape_sample = o.escape_at >= 0.0 ? capture_sample_of_seconds(o.escape_at) : -1;
    const int64_t click_sample = o.click_at >= 0.0 ? capture_sample_of_seconds(o.click_at) : -1;

    Outputs out;
    bool ok = open_outputs(o, open_ended ? WAV_UNKNOWN_FRAMES : end_sample - start_sample,
                           mp4_setup(o, parts), &out);

    Progress progress;
    progress_start(&progress, !o.quiet, total_frames);
    FrameLoop loop = frame_loop_start(0);
    int64_t end = 0;
    bool escaped = false;
    stats->acts_played[director_state().act]++;
    for (int64_t i = 0; ok; i++) {
        if (stop_signal) {
            ok = false;
            break;
        }
        int64_t sample = show_clock_sample(clock, i);
        if (sample >= end_sample) {
            end = end_sample;
            break;
        }
        // What the loop reads between the frame before and this one.
        if (click_sample >= 0 && sample >= click_sample) {
            frame_loop_input(&loop, LOOP_INPUT_QUIT, &show_world);
            end = click_sample;
            break;
        }
        if (escape_sample >= 0 && sample >= escape_sample && !escaped) {
            frame_loop_input(&loop, LOOP_INPUT_ESCAPE, &show_world);
            escaped = true;
        }
        frame_loop_ending_pass(&loop, &show_world);
        if (loop.run_state == RUN_QUIT) {
            end = sample;
            break;
        }

        ok = mix_to(&clock, sample, start_sample, &out, stats);
        if (!ok)
            break;
        // Before the section, a frame that a whole capture would draw builds
        // what it would build, so that the section's frames are the whole's.
        const int64_t k = i / clock.per_video;
        const bool shown = i % clock.per_video == 0;
        const bool video_frame = shown && k >= first_video;
        int periods_left = director_state().act_periods_left;
        show_run_frame(show_clock_ms(clock, i), !video || !shown ? FRAME_UNDRAWN
                                                : video_frame    ? FRAME_DRAWN
                                                                 : FRAME_COMPILED);
        if (director_state().act_periods_left > periods_left)
            stats->acts_played[director_state().act]++;  // the step began an act

        int mice = list_length(show_world.mice), balls = list_length(show_world.balls);
        stats->most_mice = std::max(stats->most_mice, mice);
        stats->most_balls = std::max(stats->most_balls, balls);
        std::string bad = first_non_finite();
        if (!bad.empty()) {
            fprintf(stderr, "tobuna-capture: at %d ms: %s\n", show_clock_ms(clock, i), bad.c_str());
            ok = false;
            break;
        }
        if (video_frame) {
            int64_t frame = k - first_video;
            if (out.trace_file.file)
                write_trace(out.trace_file.file, frame, show_clock_ms(clock, i), mice, balls);
            if (video && !(ok = hand_on_picture(&out, frame)))
                break;
            if (o.mode == CAPTURE_JOIN && !(ok = parts_copy_until(&parts, &out.mp4, frame))) {
                fprintf(stderr, "tobuna-capture: cannot join: %s\n", parts.error.c_str());
                break;
            }
            stats->video_frames++;
        }
        if (shown)
            progress_update(&progress, k + 1);
    }
    if (ok)
        ok = mix_to(&clock, std::max(end, start_sample), start_sample, &out, stats);
    if (ok && o.mode == CAPTURE_JOIN && !(ok = parts_copy_until(&parts, &out.mp4, INT64_MAX)))
        fprintf(stderr, "tobuna-capture: cannot join: %s\n", parts.error.c_str());
    progress_end(&progress);

    stats->end_sample = std::max(end, start_sample);
    stats->mice_allocated = show_world.mice_allocated;
    stats->balls_allocated = show_world.balls_allocated;
    if (ok && stats->video_frames == 0) {
        // The show ended (an Escape in the title, say) before the section.
        fprintf(stderr,
                "tobuna-capture: the show ended at %.3f s, before the section's first frame: "
                "nothing to write\n",
                (double)end / CAPTURE_SAMPLE_RATE);
        ok = false;
    }
    if (ok && !stop_signal)
        ok = finish_outputs(o, &out);
    else if (!stop_signal)
        pipe_failure(&out);
    if (!ok || stop_signal)
        abandon_outputs(o, &out);
    show_end();
    if (video)
        offscreen_close();
    parts_close(&parts);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    stats->peak_memory_kib = usage.ru_maxrss;
    if (stop_signal)
        return stop_status();
    return ok ? TOOL_OK : TOOL_FAILED;
}
