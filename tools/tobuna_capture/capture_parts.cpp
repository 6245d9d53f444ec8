// A section's video in parts: which frames each part holds, its file and
// what the file says of itself, whether it is complete, and the join's
// reading of the parts' packets through libavformat.
#include "capture_local.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The part's file open for reading with its one video stream checked to be
// what the part should hold; null with the reason in *why otherwise.
AVFormatContext *open_part(const CaptureOptions &o, int k, std::string *why)
{
    std::string path = capture_part_path(o, k);
    AVFormatContext *input = nullptr;
    int level = av_log_get_level();
    // The logging level is lowered only around the open and then restored, so a file that is not a
    // part is reported by the message built here.
    av_log_set_level(AV_LOG_QUIET);  // a file that is not a part is said so below
    int status = avformat_open_input(&input, path.c_str(), nullptr, nullptr);
    av_log_set_level(level);
    if (status < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = "";
        av_strerror(status, text, sizeof text);
        *why = path + ": " + text;
        return nullptr;
    }
    // The comment must equal capture_part_tag, which holds the part's frames, seed, fps, size,
    // msaa, crf and preset. A file made with any other of these is refused.
    const AVDictionaryEntry *comment = av_dict_get(input->metadata, "comment", nullptr, 0);
    FrameSpan frames = capture_part_frames(o, k);
    const AVCodecParameters *video = input->nb_streams == 1 ? input->streams[0]->codecpar : nullptr;
    if (!comment || comment->value != capture_part_tag(o, k))
        *why = path + ": not part " + std::to_string(k) + " of " + std::to_string(o.parts) +
               " of this capture (made with other options)";
    else if (!video || video->codec_id != AV_CODEC_ID_H264 || video->width != o.width ||
             video->height != o.height)
        *why = path + ": not one H.264 stream of " + std::to_string(o.width) + "x" +
               std::to_string(o.height);
    else if (input->streams[0]->nb_frames != frames.end - frames.first)
        *why = path + ": holds " + std::to_string(input->streams[0]->nb_frames) + " frames, not " +
               std::to_string(frames.end - frames.first);
    else
        return input;
    // Every refusal closes the file. *why stays as the caller passed it when the part is accepted.
    avformat_close_input(&input);
    return nullptr;
}

// Opens part k for the join and reads its first packet: true, or false
// with the reason in r->error.
bool open_next(PartsReader *r, int k)
{
    // Closes the part read before, if any.
    avformat_close_input(&r->input);
    r->input = open_part(r->options, k, &r->error);
    if (!r->input)
        return false;
    const AVCodecParameters *video = r->input->streams[0]->codecpar;
    std::vector<uint8_t> extradata(video->extradata, video->extradata + video->extradata_size);
    // Part 1's H.264 set-up is kept. Each later part must match it byte for byte, since the copied
    // packets all go under one stream header.
    if (k == 1) {
        r->extradata = extradata;
    } else if (extradata != r->extradata) {
        r->error = capture_part_path(r->options, k) +
                   ": its H.264 set-up differs from part 1's (another x264 or other settings): "
                   "the parts cannot be joined without encoding again";
        return false;
    }
    r->part = k;
    // offset is the part's first frame counted from the section's start. For example, a section
    // first of 100 and a part first of 160 give an offset of 60.
    r->offset = capture_part_frames(r->options, k).first - r->section.first;
    r->copied = 0;
    r->have_packet = false;
    return true;
}

// Reads the open part's next packet into r->packet, going on to the next
// part when it ends: true while there is one, false at the last part's end
// or on a failure (r->error set).
bool read_packet(PartsReader *r)
{
    for (;;) {
        int status = av_read_frame(r->input, r->packet);
        if (status >= 0) {
            r->have_packet = true;
            return true;
        }
        std::string path = capture_part_path(r->options, r->part);
        if (status != AVERROR_EOF) {
            char text[AV_ERROR_MAX_STRING_SIZE] = "";
            av_strerror(status, text, sizeof text);
            r->error = path + ": " + text;
            return false;
        }
        FrameSpan frames = capture_part_frames(r->options, r->part);
        // At a part's end, exactly one packet per frame must have been copied from it.
        if (r->copied != frames.end - frames.first) {
            r->error = path + ": " + std::to_string(r->copied) + " pictures read, not " +
                       std::to_string(frames.end - frames.first);
            return false;
        }
        // At the last part's end, this returns false with r->error empty, which is how
        // parts_copy_until tells the end from a failure.
        if (r->part == r->options.parts || !open_next(r, r->part + 1))
            return false;
    }
}

}  // namespace

int64_t capture_sample_of_frame(int64_t k, int fps)
{
    // Gives the sample at which frame k starts, rounded down: k·rate/fps.
    return k * CAPTURE_SAMPLE_RATE / fps;
}

FrameSpan capture_section_frames(const CaptureOptions &o)
{
    FrameSpan span;
    // capture_video_frame_at rounds up, so first is the first frame at or after the start. end is
    // the first frame at or after the end.
    span.first = capture_video_frame_at(capture_sample_of_seconds(o.start), o.fps);
    span.end = capture_video_frame_at(capture_sample_of_seconds(o.start + o.duration), o.fps);
    return span;
}

FrameSpan capture_part_frames(const CaptureOptions &o, int k)
{
    FrameSpan whole = capture_section_frames(o);
    const int64_t count = whole.end - whole.first;
    FrameSpan span;
    // The span is split with floors. For 10 frames in 3 parts: part 1 holds 0–3, part 2 holds 3–6,
    // part 3 holds 6–10. Parts are contiguous, cover the whole span and differ in size by at most
    // one frame. A part is empty when there are more parts than frames.
    span.first = whole.first + count * (k - 1) / o.parts;
    span.end = whole.first + count * k / o.parts;
    return span;
}

std::string capture_part_path(const CaptureOptions &o, int k)
{
    std::string path = o.mp4_path;
    const size_t dot = path.size() >= 4 ? path.size() - 4 : std::string::npos;
    std::string suffix = ".mp4";
    // A ".mp4" ending in any case is kept as the suffix. Any other name gets ".mp4" added after
    // the part mark.
    if (dot != std::string::npos && strcasecmp(path.c_str() + dot, ".mp4") == 0) {
        suffix = path.substr(dot);
        path.erase(dot);
    }
    // k is padded to the width of the parts count. "show.MP4" with 12 parts gives
    // "show.part-03-of-12.MP4" for part 3.
    const int digits = (int)std::to_string(o.parts).size();
    char part[64];
    snprintf(part, sizeof part, ".part-%0*d-of-%d", digits, k, o.parts);
    return path + part + suffix;
}

std::string capture_part_tag(const CaptureOptions &o, int k)
{
    FrameSpan frames = capture_part_frames(o, k);
    char tag[256];
    snprintf(tag, sizeof tag,
             "tobuna-capture part %d of %d: frames %lld to %lld of the show of seed %u at %d fps, "
             "%dx%d, msaa %d, crf %d, preset %s",
             k, o.parts, (long long)frames.first, (long long)frames.end - 1, o.seed, o.fps, o.width,
             o.height, o.msaa, o.crf, o.preset.c_str());
    return tag;
}

bool capture_part_complete(const CaptureOptions &o, int k)
{
    std::string why;
    AVFormatContext *input = open_part(o, k, &why);
    avformat_close_input(&input);
    // A part is complete exactly when open_part accepts it.
    return why.empty();
}

std::vector<int> capture_parts_missing(const CaptureOptions &o)
{
    std::vector<int> missing;
    for (int k = 1; k <= o.parts; k++)
        if (!capture_part_complete(o, k))
            missing.push_back(k);
    return missing;
}

bool parts_open(PartsReader *r, const CaptureOptions &o)
{
    r->options = o;
    r->section = capture_section_frames(o);
    r->packet = av_packet_alloc();
    if (!r->packet) {
        r->error = "out of memory";
        return false;
    }
    // Every part must be complete before any is read. The message lists the missing parts and
    // gives the reason for the first.
    std::vector<int> missing = capture_parts_missing(o);
    if (!missing.empty()) {
        std::string list;
        for (int k : missing)
            list += (list.empty() ? "" : ", ") + std::to_string(k);
        std::string why;
        AVFormatContext *first = open_part(o, missing[0], &why);
        avformat_close_input(&first);
        r->error = std::to_string(missing.size()) + " of the " + std::to_string(o.parts) +
                   " parts not complete (" + list + "; " + why +
                   "): capture them with --segment K/" + std::to_string(o.parts);
        return false;
    }
    // Part 1 is opened and its first packet read, so parts_copy_until starts with have_packet
    // true. On a false return, the caller still calls parts_close.
    return open_next(r, 1) && read_packet(r);
}

const AVStream *parts_stream(const PartsReader *r)
{
    // This is the stream of the part open now. In mp4_setup, that is part 1.
    return r->input ? r->input->streams[0] : nullptr;
}

bool parts_copy_until(PartsReader *r, Mp4Writer *w, int64_t frame)
{
    while (r->have_packet) {
        const AVRational base = r->input->streams[0]->time_base;
        const AVRational per_frame = AVRational{1, r->options.fps};
        // The offset in frames is converted to the part's time base. At 30 fps with base 1/15360
        // and an offset of 60: shift = 60·512 = 30720.
        const int64_t shift = av_rescale_q(r->offset, per_frame, base);
        int64_t decoded = r->packet->dts == AV_NOPTS_VALUE ? r->packet->pts : r->packet->dts;
        // A packet is copied if its decode time, in section frames, is at or before frame.
        // Otherwise it is kept pending for the next call. INT64_MAX copies all that is left. In
        // the example, dts 512 becomes 31232, which is frame 61.
        if (frame != INT64_MAX && av_rescale_q(decoded + shift, base, per_frame) > frame)
            return true;
        if (r->packet->pts != AV_NOPTS_VALUE)
            r->packet->pts += shift;
        if (r->packet->dts != AV_NOPTS_VALUE)
            r->packet->dts += shift;
        r->have_packet = false;
        r->copied++;
        if (!mp4_write_copied(w, r->packet, base)) {
            r->error = w->error;
            return false;
        }
        // A false return with no error means the last part has ended. have_packet is then false,
        // the loop stops, and the call returns true.
        if (!read_packet(r) && !r->error.empty())
            return false;
    }
    return true;
}

void parts_close(PartsReader *r)
{
    avformat_close_input(&r->input);
    av_packet_free(&r->packet);
}
