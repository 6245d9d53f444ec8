// One capture: the show's start-up, then frame after frame on the virtual
// clock, each with the frame loop's own run states, the mixer run up to the
// frame's time, the show's frame dispatch, and the outputs.
#include "capture.h"
#include "capture_local.h"
#include "mp4_write.h"
#include "offscreen.h"
#include "safe_output.h"
#include "stop_signal.h"
#include "wav_write.h"

#include "direction/camera.h"
#include "direction/director.h"
#include "direction/director_tables.h"
#include "gl/gl_view.h"
#include "shell/shell.h"
#include "shell/show_clock.h"
#include "synth/audio.h"
#include "synth/synth.h"
#include "world/world.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string_view>

namespace {

// The outputs of a run, each written under a temporary name beside its own
// (or through, when it is a device, a FIFO or a pipe).
struct Outputs {
    SafeOutput wav_file, trace_file, mp4_file;  // open while they are written
    WavWriter wav;
    Mp4Writer mp4;
    bool png_dir_made = false;  // the run made the PNG folder
    std::vector<uint8_t> rgb;   // the frame just drawn
};

// The name of a PNG frame in its folder.
std::string frame_name(int64_t frame)
{
    char name[32];
    snprintf(name, sizeof name, "frame_%06lld.png", (long long)frame);
    return name;
}

// The first name in the folder that is a frame's (frame_ and six or more
// digits, .png); empty when there is none.
std::string frame_in(const std::string &dir)
{
    std::unique_ptr<DIR, int (*)(DIR *)> folder(opendir(dir.c_str()), closedir);
    if (!folder)
        return {};
    std::string first;
    while (const dirent *entry = readdir(folder.get())) {
        std::string_view name = entry->d_name;
        if (name.size() < 16 || name.substr(0, 6) != "frame_" ||
            name.substr(name.size() - 4) != ".png")
            continue;
        std::string_view digits = name.substr(6, name.size() - 10);
        if (digits.find_first_not_of("0123456789") == std::string_view::npos &&
            (first.empty() || name < first))
            first = name;
    }
    return first;
}

bool open_failed(const std::string &path, const SafeOutput &file)
{
    fprintf(stderr, "tobuna-capture: cannot write %s: %s\n", path.c_str(), file.error.c_str());
    return false;
}

bool open_outputs(const CaptureOptions &o, int64_t expected_frames, Outputs *out)
{
    if (!o.wav_path.empty()) {
        if (!output_open(&out->wav_file, o.wav_path.c_str()))
            return open_failed(o.wav_path, out->wav_file);
        if (!wav_start(&out->wav, out->wav_file.file, CAPTURE_SAMPLE_RATE, expected_frames)) {
            fprintf(stderr, "tobuna-capture: cannot write %s: %s\n", o.wav_path.c_str(),
                    output_write_error(&out->wav_file).c_str());
            return false;
        }
    }
    if (!o.trace_path.empty() && !output_open(&out->trace_file, o.trace_path.c_str()))
        return open_failed(o.trace_path, out->trace_file);
    if (!o.png_dir.empty()) {
        struct stat st;
        if (stat(o.png_dir.c_str(), &st) != 0) {
            if (mkdir(o.png_dir.c_str(), 0777) != 0) {
                fprintf(stderr, "tobuna-capture: cannot make the folder %s: %s\n",
                        o.png_dir.c_str(), strerror(errno));
                return false;
            }
            out->png_dir_made = true;
        } else if (!S_ISDIR(st.st_mode) || access(o.png_dir.c_str(), W_OK) != 0) {
            fprintf(stderr, "tobuna-capture: %s: not a folder that can be written\n",
                    o.png_dir.c_str());
            return false;
        } else if (std::string frame = frame_in(o.png_dir); !frame.empty() && !o.overwrite) {
            fprintf(stderr,
                    "tobuna-capture: %s holds frames already (%s): give a new or empty folder, "
                    "or --overwrite to replace them\n",
                    o.png_dir.c_str(), frame.c_str());
            return false;
        }
    }
    if (!o.mp4_path.empty()) {
        if (!output_open(&out->mp4_file, o.mp4_path.c_str()))
            return open_failed(o.mp4_path, out->mp4_file);
        if (!mp4_open(&out->mp4, out->mp4_file.fd, out->mp4_file.seekable, o.width, o.height, o.fps,
                      o.crf, o.preset.c_str())) {
            fprintf(stderr, "tobuna-capture: %s: %s\n", o.mp4_path.c_str(), out->mp4.error.c_str());
            return false;
        }
    }
    return true;
}

// Finishes every output and then gives each its own name, so that either
// all appear or none: true, or false after a message.
bool finish_outputs(const CaptureOptions &o, Outputs *out)
{
    bool ok = true;
    if (out->wav_file.file) {
        if (!wav_finish(&out->wav, out->wav_file.seekable)) {
            fprintf(stderr, "tobuna-capture: cannot write %s: %s\n", o.wav_path.c_str(),
                    output_write_error(&out->wav_file).c_str());
            ok = false;
        } else if (!output_finish(&out->wav_file)) {
            ok = open_failed(o.wav_path, out->wav_file);
        }
    }
    if (ok && out->trace_file.file && !output_finish(&out->trace_file))
        ok = open_failed(o.trace_path, out->trace_file);
    if (ok && out->mp4_file.file) {
        if (!mp4_finish(&out->mp4)) {
            fprintf(stderr, "tobuna-capture: %s: %s\n", o.mp4_path.c_str(), out->mp4.error.c_str());
            ok = false;
        } else if (!output_finish(&out->mp4_file)) {
            ok = open_failed(o.mp4_path, out->mp4_file);
        }
    }
    mp4_release(&out->mp4);
    if (!ok)
        return false;
    const std::pair<SafeOutput *, const std::string *> outputs[] = {
        {&out->wav_file, &o.wav_path},
        {&out->trace_file, &o.trace_path},
        {&out->mp4_file, &o.mp4_path}};
    for (auto [file, path] : outputs)
        if (!path->empty() && !output_commit(file))
            return open_failed(*path, *file);
    return true;
}

// After a failure or a stop: the unfinished files go; the PNG folder goes
// only when the run made it and it holds nothing else.
void abandon_outputs(const CaptureOptions &o, Outputs *out)
{
    mp4_release(&out->mp4);
    output_abandon(&out->wav_file);
    output_abandon(&out->trace_file);
    output_abandon(&out->mp4_file);
    if (out->png_dir_made)
        rmdir(o.png_dir.c_str());  // fails, as it should, once frames are in it
}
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

// One line of the trace, after the frame's director step.
void write_trace(FILE *file, int64_t frame, int ms, int mice, int balls)
{
    fprintf(file,
            "{\"frame\":%lld,\"ms\":%d,\"song_position\":%d,\"act\":%d,\"title_active\":%d,"
            "\"song_transpose\":%d,\"mutes\":[",
            (long long)frame, ms, (int)director_state().position, director_state().act,
            title_active, director_state().song_transpose);
    for (int v = 1; v <= ARRANGED_VOICES; v++)
        fprintf(file, v < ARRANGED_VOICES ? "%d," : "%d", (int)synth.voices[v].pending_mute.load());
    fprintf(file,
            "],\"mice\":%d,\"balls\":%d,\"camera_mode\":%d,\"inertia\":%.9g,"
            "\"background\":[%.9g,%.9g,%.9g]}\n",
            mice, balls, camera_state().mode, (double)show_world.inertia,
            (double)show_world.background[0], (double)show_world.background[1],
            (double)show_world.background[2]);
}

// Hands count frames from sample first on to the sound outputs, those
// inside the section: false after a write failure.
bool hand_on(const uint8_t *frames, int count, int64_t first, int64_t start_sample, Outputs *out,
             CaptureStats *stats)
{
    int skip = first < start_sample ? (int)std::min<int64_t>(start_sample - first, count) : 0;
    int kept = count - skip;
    if (kept <= 0)
        return true;
    stats->audio_frames += kept;
    if (out->wav_file.file && !wav_write_mixed(&out->wav, frames + 4 * skip, kept)) {
        fprintf(stderr, "tobuna-capture: cannot write %s: %s\n", out->wav_file.path.c_str(),
                out->wav.frames + kept > WAV_MAX_FRAMES
                    ? "longer than a WAV file can hold"
                    : output_write_error(&out->wav_file).c_str());
        return false;
    }
    if (out->mp4_file.file && !mp4_write_sound(&out->mp4, frames + 4 * skip, kept)) {
        fprintf(stderr, "tobuna-capture: MP4 sound: %s\n", out->mp4.error.c_str());
        return false;
    }
    return true;
}

// Mixes on to the sample as the show's device would and hands the frames
// up to it to the sound outputs: false after a write failure.
bool mix_to(ShowClock *clock, int64_t sample, int64_t start_sample, Outputs *out,
            CaptureStats *stats)
{
    const uint8_t *frames;
    for (int n; (n = show_clock_take(clock, sample, &frames)) > 0;)
        if (!hand_on(frames, n, clock->handed, start_sample, out, stats))
            return false;
    return true;
}

bool write_frame(const CaptureOptions &o, Outputs *out, int64_t frame)
{
    if (o.png_dir.empty() && o.mp4_path.empty())
        return true;
    out->rgb = offscreen_read_rgb();
    if (!o.png_dir.empty()) {
        std::string path = o.png_dir + "/" + frame_name(frame);
        std::string why;
        if (png_write_rgb(path.c_str(), o.width, o.height, out->rgb.data(), 1, &why) != 0) {
            fprintf(stderr, "tobuna-capture: cannot write %s: %s\n", path.c_str(), why.c_str());
            return false;
        }
    }
    if (!o.mp4_path.empty() && !mp4_write_picture(&out->mp4, out->rgb.data())) {
        fprintf(stderr, "tobuna-capture: %s: %s\n", o.mp4_path.c_str(), out->mp4.error.c_str());
        return false;
    }
    return true;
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

int capture_run(const CaptureOptions &o, CaptureStats *stats)
{
    *stats = CaptureStats{};
    stats->seed = o.seeded ? o.seed : (unsigned)time(nullptr);
    bool video = !o.no_video;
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
        return TOOL_FAILED;
    }
    ShowClock clock = show_clock_start(o.fps);
    const bool open_ended = !o.duration_given && (o.escape_at >= 0.0 || o.click_at >= 0.0);
    const int64_t start_sample = capture_sample_of_seconds(o.start);
    const int64_t end_sample =
        open_ended ? INT64_MAX : capture_sample_of_seconds(o.start + o.duration);
    const int64_t first_video = capture_video_frame_at(start_sample, o.fps);
    const int64_t total_frames = open_ended ? -1 : capture_video_frame_at(end_sample, o.fps);
    const int64_t escape_sample = o.escape_at >= 0.0 ? capture_sample_of_seconds(o.escape_at) : -1;
    const int64_t click_sample = o.click_at >= 0.0 ? capture_sample_of_seconds(o.click_at) : -1;

    Outputs out;
    bool ok = open_outputs(o, open_ended ? WAV_UNKNOWN_FRAMES : end_sample - start_sample, &out);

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
        const int64_t k = i / clock.per_video;
        const bool video_frame = i % clock.per_video == 0 && k >= first_video;
        int periods_left = director_state().act_periods_left;
        // Before the section, a frame that a whole capture would draw builds
        // what it would build, so that the section's frames are the whole's.
        const bool shown = i % clock.per_video == 0;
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
            if (video && !(ok = write_frame(o, &out, frame)))
                break;
            stats->video_frames++;
        }
        if (i % clock.per_video == 0)
            progress_update(&progress, k + 1);
    }
    if (ok)
        ok = mix_to(&clock, std::max(end, start_sample), start_sample, &out, stats);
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
    if (!ok || stop_signal)
        abandon_outputs(o, &out);
    show_end();
    if (video)
        offscreen_close();
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    stats->peak_memory_kib = usage.ru_maxrss;
    if (stop_signal)
        return stop_status();
    return ok ? TOOL_OK : TOOL_FAILED;
}
