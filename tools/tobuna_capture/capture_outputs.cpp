// The outputs of a capture: opened before the first frame, fed frame by
// frame, and all given their names at the end, or all removed.
#include "capture_local.h"
#include "offscreen.h"

#include "direction/camera.h"
#include "direction/director.h"
#include "direction/director_tables.h"
#include "shell/shell.h"
#include "synth/synth.h"
#include "world/world.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The first name in the folder that is a frame's (frame_ and six or more
// digits, .png); empty when there is none.
std::string frame_in(const std::string &dir)
{
    // The folder handle is owned here, so every return closes it. When the folder cannot be
    // opened, the result is empty, just as when it holds no frame.
    std::unique_ptr<DIR, int (*)(DIR *)> folder(opendir(dir.c_str()), closedir);
    if (!folder)
        return {};
    std::string first;
    while (const dirent *entry = readdir(folder.get())) {
        std::string_view name = entry->d_name;
        // Sixteen is the shortest frame name: "frame_" (6), six digits and ".png" (4). The "." and
        // ".." entries fail here. For "frame_000042.png", the digits taken below are "000042".
        if (name.size() < 16 || name.substr(0, 6) != "frame_" ||
            name.substr(name.size() - 4) != ".png")
            continue;
        std::string_view digits = name.substr(6, name.size() - 10);
        // The least name is kept by string order, which matches frame order only among names of
        // the same width.
        if (digits.find_first_not_of("0123456789") == std::string_view::npos &&
            (first.empty() || name < first))
            first = name;
    }
    return first;
}

// Always returns false, so callers can write `return open_failed(...)` or `ok = open_failed(...)`.
bool open_failed(const std::string &path, const SafeOutput &file)
{
    fprintf(stderr, "tobuna-capture: cannot write %s: %s\n", path.c_str(), file.error.c_str());
    return false;
}

// Makes the PNG folder, or checks the one there: true, or false after a
// message.
bool open_png_dir(const CaptureOptions &o, Outputs *out)
{
    struct stat st;
    // Any stat failure is taken as an absent folder. png_dir_made is set only when this run makes
    // the folder, so abandon_outputs removes no folder that was there before.
    if (stat(o.png_dir.c_str(), &st) != 0) {
        if (mkdir(o.png_dir.c_str(), 0777) != 0) {
            fprintf(stderr, "tobuna-capture: cannot make the folder %s: %s\n", o.png_dir.c_str(),
                    strerror(errno));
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
    return true;
}

}  // namespace

std::string frame_name(int64_t frame)
{
    char name[32];
    // Numbers are padded to at least six digits: frame 42 gives "frame_000042.png". Frame 1234567
    // gives "frame_1234567.png", which frame_in still accepts.
    snprintf(name, sizeof name, "frame_%06lld.png", (long long)frame);
    return name;
}

// Outputs open in this order: WAV, trace, PNG folder, MP4, then the encoding thread. A false
// return leaves what was opened so far in *out, and capture_run then removes it with
// abandon_outputs.
bool open_outputs(const CaptureOptions &o, int64_t expected_frames, const Mp4Setup &mp4,
                  Outputs *out)
{
    if (!o.wav_path.empty()) {
        if (!output_open(&out->wav_file, o.wav_path.c_str()))
            return open_failed(o.wav_path, out->wav_file);
        // expected_frames is the section's sample count, or WAV_UNKNOWN_FRAMES when the run is
        // open-ended.
        if (!wav_start(&out->wav, out->wav_file.file, CAPTURE_SAMPLE_RATE, expected_frames)) {
            fprintf(stderr, "tobuna-capture: cannot write %s: %s\n", o.wav_path.c_str(),
                    output_write_error(&out->wav_file).c_str());
            return false;
        }
    }
    if (!o.trace_path.empty() && !output_open(&out->trace_file, o.trace_path.c_str()))
        return open_failed(o.trace_path, out->trace_file);
    if (!o.png_dir.empty() && !open_png_dir(o, out))
        return false;
    if (!o.mp4_path.empty()) {
        if (!output_open(&out->mp4_file, o.mp4_path.c_str()))
            return open_failed(o.mp4_path, out->mp4_file);
        if (!mp4_open(&out->mp4, out->mp4_file.fd, out->mp4_file.seekable, mp4)) {
            fprintf(stderr, "tobuna-capture: %s: %s\n", o.mp4_path.c_str(), out->mp4.error.c_str());
            return false;
        }
    }
    // The encoding thread runs only when pictures are drawn and something takes them. In a join,
    // mp4.copied is set, so no thread starts and sound goes to the MP4 directly. The thread gets
    // no MP4 when only PNGs are asked for.
    if (!o.no_video && !mp4.copied && (!o.png_dir.empty() || !o.mp4_path.empty())) {
        pipe_start(&out->pipe, o.mp4_path.empty() ? nullptr : &out->mp4, o.mp4_path, o.png_dir,
                   o.width, o.height);
        out->piped = true;
    }
    return true;
}

bool finish_outputs(const CaptureOptions &o, Outputs *out)
{
    // The thread is joined first, so every queued sound and picture is in the MP4 before
    // mp4_finish. On failure, its message is printed once.
    if (out->piped && !pipe_finish(&out->pipe)) {
        pipe_failure(out);
        return false;
    }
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
    // Each later file is finished only while all before it succeeded.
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
    // The MP4 writer is released on both the success path and the failure path.
    mp4_release(&out->mp4);
    if (!ok)
        return false;
    const std::pair<SafeOutput *, const std::string *> outputs[] = {
        {&out->wav_file, &o.wav_path},
        {&out->trace_file, &o.trace_path},
        {&out->mp4_file, &o.mp4_path}};
    // Names are given only after every file has finished cleanly. Outputs whose path is empty are
    // skipped.
    for (auto [file, path] : outputs)
        if (!path->empty() && !output_commit(file))
            return open_failed(*path, *file);
    return true;
}

void abandon_outputs(const CaptureOptions &o, Outputs *out)
{
    // The thread is stopped first, so it no longer writes into the MP4 or the PNG folder while
    // they are being removed.
    pipe_stop(&out->pipe);
    mp4_release(&out->mp4);
    output_abandon(&out->wav_file);
    output_abandon(&out->trace_file);
    output_abandon(&out->mp4_file);
    if (out->png_dir_made)
        rmdir(o.png_dir.c_str());  // fails, as it should, once frames are in it
}

bool hand_on_sound(const uint8_t *frames, int count, int64_t first, int64_t start_sample,
                   Outputs *out, int64_t *handed)
{
    // Frames are 4 bytes each, and first is the sample number of frames[0]. Samples before the
    // section are dropped. With first 44000, start 44100 and count 512: skip 100, kept 412, from =
    // frames + 400 bytes. With first 40000, everything is skipped and nothing is counted.
    int skip = first < start_sample ? (int)std::min<int64_t>(start_sample - first, count) : 0;
    int kept = count - skip;
    if (kept <= 0)
        return true;
    *handed += kept;
    const uint8_t *from = frames + 4 * skip;
    if (out->wav_file.file && !wav_write_mixed(&out->wav, from, kept)) {
        fprintf(stderr, "tobuna-capture: cannot write %s: %s\n", out->wav_file.path.c_str(),
                out->wav.frames + kept > WAV_MAX_FRAMES
                    ? "longer than a WAV file can hold"
                    : output_write_error(&out->wav_file).c_str());
        return false;
    }
    // A part's MP4 has no sound, and its mp4.audio is not set from a setup without sound, so parts
    // get none here.
    if (!out->mp4_file.file || !out->mp4.audio)
        return true;
    if (out->piped) {
        // When piped, sound joins the slot being filled, so it is written ahead of the next
        // picture handed. Otherwise it goes straight to the MP4.
        std::vector<uint8_t> &sound = pipe_job(&out->pipe)->sound;
        sound.insert(sound.end(), from, from + 4 * kept);
    } else if (!mp4_write_sound(&out->mp4, from, kept)) {
        fprintf(stderr, "tobuna-capture: MP4 sound: %s\n", out->mp4.error.c_str());
        return false;
    }
    return true;
}

bool hand_on_picture(Outputs *out, int64_t frame)
{
    // Nothing happens without the thread (no video, or a join). A failure in the thread stops the
    // run before another picture is read.
    if (!out->piped)
        return true;
    if (pipe_failure(out))
        return false;
    PipeJob *job = pipe_job(&out->pipe);
    // The slot may already hold sound from hand_on_sound. Handing it releases both the sound and
    // the picture to the thread.
    offscreen_read_rgba(job->pixels.data());
    job->picture = true;
    job->frame = frame;
    pipe_hand(&out->pipe);
    return true;
}

bool pipe_failure(Outputs *out)
{
    if (!out->piped || !pipe_failed(&out->pipe))
        return false;
    // failure_told keeps the thread's message to one printing, however often this is asked.
    if (!out->failure_told)
        fprintf(stderr, "%s\n", out->pipe.error.c_str());
    out->failure_told = true;
    return true;
}

void write_trace(FILE *file, int64_t frame, int ms, int mice, int balls)
{
    // Writes one JSON object per line.
    fprintf(file,
            "{\"frame\":%lld,\"ms\":%d,\"song_position\":%d,\"act\":%d,\"title_active\":%d,"
            "\"song_transpose\":%d,\"mutes\":[",
            (long long)frame, ms, (int)director_state().position, director_state().act,
            title_active, director_state().song_transpose);
    // Mutes are listed for voices 1 to ARRANGED_VOICES, with commas only between them.
    for (int v = 1; v <= ARRANGED_VOICES; v++)
        fprintf(file, v < ARRANGED_VOICES ? "%d," : "%d", (int)synth.voices[v].pending_mute.load());
    // Floating values are printed with nine significant digits.
    fprintf(file,
            "],\"mice\":%d,\"balls\":%d,\"camera_mode\":%d,\"inertia\":%.9g,"
            "\"background\":[%.9g,%.9g,%.9g]}\n",
            mice, balls, camera_state().mode, (double)show_world.inertia,
            (double)show_world.background[0], (double)show_world.background[1],
            (double)show_world.background[2]);
}
