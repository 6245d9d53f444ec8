// What the capture's own files share: the progress line, the outputs of a
// run, and the join's reading of the parts.
#pragma once

#include "capture.h"
#include "frame_pipe.h"
#include "mp4_write.h"
#include "safe_output.h"
#include "wav_write.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;

// The progress line on standard error: rewritten in place on a terminal, a
// line every ten seconds otherwise.
struct Progress {
    bool shown = false;     // false: --quiet
    bool terminal = false;  // standard error is a terminal
    int64_t total = -1;     // frames to run in all; -1 when the show's end decides
    double started = 0.0;   // wall-clock seconds
    double last_shown = 0.0;
    int64_t done = 0;
};

void progress_start(Progress *p, bool shown, int64_t total_frames);
// Frames run so far; shows the line when it is time to.
void progress_update(Progress *p, int64_t frames_done);
// Ends the line on a terminal.
void progress_end(Progress *p);

// The outputs of a run, each written under a temporary name beside its own
// (or through, when it is a device, a FIFO or a pipe). The pictures and the
// MP4's sound go through the pipe, when it runs, on its thread.
struct Outputs {
    SafeOutput wav_file, trace_file, mp4_file;  // open while they are written
    WavWriter wav;
    Mp4Writer mp4;
    bool png_dir_made = false;  // the run made the PNG folder
    FramePipe pipe;             // runs when the run draws pictures to write
    bool piped = false;         // the pipe runs
    bool failure_told = false;  // the pipe's failure has been printed
};

// The name of a PNG frame in its folder.
std::string frame_name(int64_t frame);
// Opens the outputs the options name; the MP4 as the setup says, its video
// copied from the setup's stream or encoded from pictures through the pipe.
// expected_frames: the sound's length for a WAV that cannot be rewound.
// True, or false after a message.
bool open_outputs(const CaptureOptions &o, int64_t expected_frames, const Mp4Setup &mp4,
                  Outputs *out);
// Finishes every output and then gives each its own name, so that either
// all appear or none: true, or false after a message.
bool finish_outputs(const CaptureOptions &o, Outputs *out);
// After a failure or a stop: the unfinished files go; the PNG folder goes
// only when the run made it and it holds nothing else.
void abandon_outputs(const CaptureOptions &o, Outputs *out);
// Hands count mixed frames, from sample first on, to the sound outputs,
// those at or after start_sample: false after a write failure (and a
// message).
bool hand_on_sound(const uint8_t *frames, int count, int64_t first, int64_t start_sample,
                   Outputs *out, int64_t *handed);
// Reads the frame just drawn and hands it to the pipe: false after a failure
// (and a message).
bool hand_on_picture(Outputs *out, int64_t frame);
// Whether the pipe has failed; its message is printed once.
bool pipe_failure(Outputs *out);
// One line of the trace, after the frame's director step.
void write_trace(FILE *file, int64_t frame, int ms, int mice, int balls);

// The join's reading of the parts' video, one part after another, each
// checked to be the part it should be before its packets are copied.
struct PartsReader {
    CaptureOptions options;            // the join's
    FrameSpan section;                 // the section's frames
    int part = 0;                      // the part open, 1..parts; 0 before the first
    AVFormatContext *input = nullptr;  // the part open
    AVPacket *packet = nullptr;        // the next packet, read ahead
    bool have_packet = false;          // packet holds one
    int64_t offset = 0;                // the open part's first frame in the section
    int64_t copied = 0;                // packets copied from the open part
    std::vector<uint8_t> extradata;    // the first part's decoder set-up, every part's
    std::string error;                 // why the join failed
};

// Checks that every part is complete and opens the first: true, or false
// with the reason in r->error.
bool parts_open(PartsReader *r, const CaptureOptions &o);
// The video stream of the part open, whose parameters the joined file takes.
const AVStream *parts_stream(const PartsReader *r);
// Copies into the writer every packet decoded before section frame `frame`
// is shown, and with INT64_MAX all that are left: true, or false with the
// reason in r->error (or the writer's).
bool parts_copy_until(PartsReader *r, Mp4Writer *w, int64_t frame);
// Closes the part open.
void parts_close(PartsReader *r);
