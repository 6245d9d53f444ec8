// tobuna-capture: the show's own start-up, frames, director and mixer run on
// a virtual clock instead of the wall clock, into a WAV file, a PNG sequence,
// an MP4 file and a trace of what the director decided, frame by frame.
//
// Video frame k is shown at k / fps seconds, on the show's virtual clock
// (shell/show_clock.h): before it is run the mixer has mixed floor(k *
// 44100 / fps) frames in all, so the song position, and with it every act
// and scene event, falls as it would in real time, and picture and sound
// agree to the sample. Below 9 frames a second (for the show's song) the
// show also runs undrawn frames between the video's (one between two video
// frames at 8 fps, eight at 1 fps), so that the director, which acts on the
// steps it sees, sees every step.
#pragma once

#include "synth/synth.h"
#include "tool_status.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int CAPTURE_SAMPLE_RATE = SYNTH_SAMPLE_RATE;  // audio frames per second of show time

// What a run does with the section.
enum CaptureMode {
    CAPTURE_WHOLE = 0,         // captures it into the outputs named
    CAPTURE_PART = 1,          // captures one part of its video (--segment K/N)
    CAPTURE_JOIN = 2,          // joins the parts' video and mixes its sound (--join N)
    CAPTURE_LIST_MISSING = 3,  // names the parts not yet complete (--list-missing N)
};

// What the command line asks for. Times are seconds of show time.
struct CaptureOptions {
    int fps = 60;         // video frames per second of show time
    bool seeded = false;  // false: seeded from the clock, as the show is
    unsigned seed = 0;    // the random generator's seed when seeded
    int width = 1280;     // pixels
    int height = 960;
    int msaa = 4;          // samples a pixel: 1 (none), 2, 4 or 8
    std::string wav_path;  // empty: no output of that kind
    std::string png_dir;
    std::string mp4_path;
    std::string trace_path;
    int crf = 18;                     // H.264 quality, 0 (lossless) .. 51
    std::string preset = "veryfast";  // x264's speed preset
    double start = 0.0;           // the section begins here; before it nothing is drawn or written
    double duration = 60.0;       // the section's length
    bool duration_given = false;  // false with an escape or click: until the show ends
    double escape_at = -1.0;      // Escape pressed at this time; negative: never
    double click_at = -1.0;       // a mouse click at this time; negative: never
    bool no_video = false;        // simulate and mix without drawing
    bool quiet = false;           // no progress line
    bool overwrite = false;       // frames already in the PNG folder may be replaced
    int mode = CAPTURE_WHOLE;     // CAPTURE_*
    int part = 0;                 // the part a CAPTURE_PART run captures, 1..parts
    int parts = 0;                // the parts the section's video is split into; 0: none
};

// What a capture saw, for its summary.
struct CaptureStats {
    unsigned seed = 0;               // the seed the run used
    int64_t video_frames = 0;        // frames run inside the section
    int64_t audio_frames = 0;        // frames mixed inside the section
    int64_t end_sample = 0;          // show time at the end, in audio frames
    int acts_played[3] = {0, 0, 0};  // acts begun, by ACT_*
    int most_mice = 0;               // the most mice in the World at once
    int most_balls = 0;
    int64_t mice_allocated = 0;  // records the World allocated in the run
    int64_t balls_allocated = 0;
    long peak_memory_kib = 0;      // the process's peak resident size
    bool complete_before = false;  // a part found complete already, not captured again
};

// A stretch of video frames, counted from the show's start: first to end,
// end left out.
struct FrameSpan {
    int64_t first = 0;
    int64_t end = 0;
};

// Reads the command line (argv[0] is the program): TOOL_OK, or TOOL_USAGE
// with the reason in *why. --help sets *help. A section that holds no
// frame, outputs that name one file twice or one of the show's files in
// data/, and an option given as an option's value are refused.
int capture_parse_args(int argc, const char *const *argv, CaptureOptions *o, bool *help,
                       std::string *why);
// The usage text printed by --help and after a usage error.
extern const char capture_usage_text[];

// Runs one capture from the show's start-up to its end: TOOL_OK, or
// TOOL_FAILED after a message on standard error, or after a stop signal
// (stop_signal.h) 128 + its number. Outputs appear under their names only
// when the capture succeeds; a failed or stopped one removes the files it
// was writing and leaves every file it did not create alone. A device, a
// FIFO or a pipe is written through.
int capture_run(const CaptureOptions &options, CaptureStats *stats);

// The audio frame nearest to a time in seconds.
int64_t capture_sample_of_seconds(double seconds);
// The first video frame shown at or after an audio frame, at fps frames a
// second.
int64_t capture_video_frame_at(int64_t sample, int fps);

// The one-line summary of a finished capture.
std::string capture_summary(const CaptureStats &s);

// The video frames of the section (--start, --duration at --fps).
FrameSpan capture_section_frames(const CaptureOptions &o);
// The frames of part k of o.parts: the section's frames split into as many
// stretches, their lengths differing by a frame at most, the longer ones
// last; together they are the section's frames.
FrameSpan capture_part_frames(const CaptureOptions &o, int k);
// The audio frame at which video frame k is shown at fps frames a second.
int64_t capture_sample_of_frame(int64_t k, int fps);
// The file of part k: beside the --mp4 file, NAME.part-K-of-N.mp4.
std::string capture_part_path(const CaptureOptions &o, int k);
// What a part's file says of itself (its comment), the options that shape
// its pictures: two files that say the same hold the same frames.
std::string capture_part_tag(const CaptureOptions &o, int k);
// Whether part k's file is there and complete: an MP4 file that says it is
// that part and holds all its frames. A file only takes its name once
// written whole, so a part cut short is never there.
bool capture_part_complete(const CaptureOptions &o, int k);
// The parts not yet complete, in order.
std::vector<int> capture_parts_missing(const CaptureOptions &o);
