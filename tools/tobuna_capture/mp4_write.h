// An MP4 file of H.264 video (yuv420p) and AAC sound through FFmpeg's
// libraries, fed frame by frame as the capture makes them, into a file the
// caller has opened. The video is encoded from pictures, or copied as the
// packets of another file's H.264 stream; the sound may be left out. An
// output that cannot be rewound (a pipe, a FIFO) gets a fragmented MP4, which
// needs no index written at the start.
#pragma once

#include "yuv_convert.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;

// What the file holds.
struct Mp4Setup {
    int width = 0, height = 0;         // pixels
    int fps = 60;                      // video frames a second
    int crf = 18;                      // x264's quality
    std::string preset = "veryfast";   // x264's speed preset
    const AVStream *copied = nullptr;  // set: the video is this stream's packets, not encoded
    bool sound = true;                 // an AAC track
    std::string comment;               // the container's comment tag; empty: none
};

struct Mp4Writer {
    AVFormatContext *format = nullptr;
    AVCodecContext *video = nullptr;
    AVCodecContext *audio = nullptr;
    AVStream *video_stream = nullptr;
    AVStream *audio_stream = nullptr;
    YuvConverter yuv;            // RGBA rows to yuv420p
    AVFrame *picture = nullptr;  // the converted picture, kept from frame to frame
    AVFrame *sound = nullptr;    // an AAC frame's samples, kept likewise
    AVPacket *packet = nullptr;
    int fd = -1;                    // the caller's, written through io
    AVIOContext *io = nullptr;      // the container's writes to fd
    int write_errno = 0;            // errno of the first write or seek that failed
    int width = 0, height = 0;      // pixels
    int64_t pictures = 0;           // video frames sent, the next one's timestamp
    int64_t samples = 0;            // audio frames sent, the next one's timestamp
    std::vector<float> pending[2];  // left and right samples not yet a whole AAC frame
    bool header_written = false;
    std::string error;  // what failed, for the message
};

// Starts the file on the open descriptor, with its streams: true, or false
// with the reason in w->error (mp4_release still needed).
bool mp4_open(Mp4Writer *w, int fd, bool seekable, const Mp4Setup &setup);
// Encodes one picture of RGBA rows (alpha unused), the top row at top, each
// next one stride bytes on (negative for rows from the bottom).
bool mp4_write_picture(Mp4Writer *w, const uint8_t *top, ptrdiff_t stride);
// Writes a packet of copied video, its timestamps counted in time_base; the
// packet is taken (left blank).
bool mp4_write_copied(Mp4Writer *w, AVPacket *packet, AVRational time_base);
// Encodes count frames as the mixer writes them (signed 16-bit big-endian,
// left then right).
bool mp4_write_sound(Mp4Writer *w, const uint8_t *frames, int count);
// Flushes both encoders and writes the file's index; the caller closes the
// descriptor.
bool mp4_finish(Mp4Writer *w);
// Releases everything, finished or not; the descriptor stays open.
void mp4_release(Mp4Writer *w);
