// The MP4 output: libx264 through libavcodec for the pictures, FFmpeg's own
// AAC encoder for the sound, the colour conversion of yuv_convert and
// libavformat for the container.
#include "mp4_write.h"

#include "synth/synth.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// The container's write buffer, as FFmpeg's own file output has it.
constexpr int IO_BUFFER_BYTES = 32768;

// Sets the writer's error from a libav status and returns false; a failed
// write is named by its own errno.
static bool av_failed(Mp4Writer *w, const char *what, int status)
{
    // The errno that io_write or io_seek kept takes the place of status, so a full disk or a
    // closed pipe is reported as itself and not as whatever libav passed back; it is never
    // cleared, so it also names every later failure of this writer.
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(w->write_errno ? AVERROR(w->write_errno) : status, text, sizeof text);
    w->error = std::string(what) + ": " + text;
    return false;
}

// The container's write callback: write may take fewer bytes than asked (as on a pipe), so it
// loops until all size bytes are out and returns size; on a failure the first errno is kept for
// av_failed and handed back as a libav error.
static int io_write(void *opaque, uint8_t *bytes, int size)
{
    auto *w = static_cast<Mp4Writer *>(opaque);
    for (int done = 0; done < size;) {
        ssize_t n = write(w->fd, bytes + done, (size_t)(size - done));
        if (n < 0) {
            if (w->write_errno == 0)
                w->write_errno = errno;
            return AVERROR(errno);
        }
        done += (int)n;
    }
    return size;
}

// Given to libavformat only for a seekable output. AVSEEK_SIZE asks for the file's length, which
// fstat gives without moving; otherwise AVSEEK_FORCE is a hint bit and is cleared before whence
// reaches lseek. A failed seek keeps its errno as a failed write does.
static int64_t io_seek(void *opaque, int64_t offset, int whence)
{
    auto *w = static_cast<Mp4Writer *>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return fstat(w->fd, &st) == 0 ? (int64_t)st.st_size : AVERROR(errno);
    }
    off_t at = lseek(w->fd, (off_t)offset, whence & ~AVSEEK_FORCE);
    if (at < 0) {
        if (w->write_errno == 0)
            w->write_errno = errno;
        return AVERROR(errno);
    }
    return at;
}

// Hands every packet the encoder has ready to the muxer.
static bool drain(Mp4Writer *w, AVCodecContext *codec, AVStream *stream)
{
    for (;;) {
        int status = avcodec_receive_packet(codec, w->packet);
        // EAGAIN (the encoder wants more input) and EOF (a flushed encoder is empty) are both the
        // normal end of a drain.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0)
            return av_failed(w, "encoding", status);
        // The muxer may set the stream's time base to something other than what was asked for when
        // it writes the header, so timestamps are rescaled from the codec's units on every packet.
        av_packet_rescale_ts(w->packet, codec->time_base, stream->time_base);
        w->packet->stream_index = stream->index;
        // The muxer takes the packet's data and leaves it blank, so w->packet can be filled again
        // on the next pass.
        status = av_interleaved_write_frame(w->format, w->packet);
        if (status < 0)
            return av_failed(w, "writing", status);
    }
}

static bool open_video(Mp4Writer *w, const Mp4Setup &setup)
{
    // The encoder is looked up by name, not as any H.264 encoder, because preset and crf below are
    // options of libx264 alone.
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        w->error = "FFmpeg has no libx264 encoder";
        return false;
    }
    w->video = avcodec_alloc_context3(codec);
    w->video_stream = avformat_new_stream(w->format, nullptr);
    w->picture = av_frame_alloc();
    if (!w->video || !w->video_stream || !w->picture) {
        w->error = "out of memory";
        return false;
    }
    AVCodecContext *c = w->video;
    c->width = w->width;
    c->height = w->height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, setup.fps};
    c->framerate = AVRational{setup.fps, 1};
    // A keyframe at least every two seconds: 120 frames at 60 fps.
    c->gop_size = setup.fps * 2;
    // MP4 keeps the parameter sets in its header, so the encoder is told to put them in its
    // extradata and not in the stream.
    if (w->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // x264 keeps its own thread count, one and a half a core: its output
    // depends on the count.
    av_opt_set(c->priv_data, "preset", setup.preset.c_str(), 0);
    av_opt_set_int(c->priv_data, "crf", setup.crf, 0);
    int status = avcodec_open2(c, codec, nullptr);
    if (status < 0)
        return av_failed(w, "opening the H.264 encoder", status);
    // Done after avcodec_open2, because the extradata the stream needs exists only once the
    // encoder is open.
    status = avcodec_parameters_from_context(w->video_stream->codecpar, c);
    if (status < 0)
        return av_failed(w, "video stream", status);
    w->video_stream->time_base = c->time_base;
    w->video_stream->avg_frame_rate = c->framerate;

    w->picture->format = c->pix_fmt;
    w->picture->width = c->width;
    w->picture->height = c->height;
    // The planes are allocated once here; mp4_write_picture converts into them again for every
    // frame.
    status = av_frame_get_buffer(w->picture, 0);
    if (status < 0)
        return av_failed(w, "picture buffer", status);
    std::string error;
    if (!yuv_open(&w->yuv, w->width, w->height, &error)) {
        w->error = error;
        return false;
    }
    return true;
}

// A video stream that takes the packets of another file's stream as they are.
static bool open_copied_video(Mp4Writer *w, const Mp4Setup &setup)
{
    w->video_stream = avformat_new_stream(w->format, nullptr);
    if (!w->video_stream) {
        w->error = "out of memory";
        return false;
    }
    // The source stream's parameters, extradata included, are copied; the container's own codec
    // tag is then used, because the source's tag may not fit MP4.
    int status = avcodec_parameters_copy(w->video_stream->codecpar, setup.copied->codecpar);
    if (status < 0)
        return av_failed(w, "video stream", status);
    w->video_stream->codecpar->codec_tag = 0;  // the container's own
    w->video_stream->time_base = setup.copied->time_base;
    w->video_stream->avg_frame_rate = AVRational{setup.fps, 1};
    return true;
}

static bool open_audio(Mp4Writer *w)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        w->error = "FFmpeg has no AAC encoder";
        return false;
    }
    w->audio = avcodec_alloc_context3(codec);
    w->audio_stream = avformat_new_stream(w->format, nullptr);
    w->sound = av_frame_alloc();
    if (!w->audio || !w->audio_stream || !w->sound) {
        w->error = "out of memory";
        return false;
    }
    AVCodecContext *c = w->audio;
    // Planar float, which is why pending keeps one vector per channel and send_sound copies each
    // into its own plane.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = SYNTH_SAMPLE_RATE;
    c->bit_rate = 192000;
    av_channel_layout_default(&c->ch_layout, 2);
    c->time_base = AVRational{1, SYNTH_SAMPLE_RATE};
    if (w->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int status = avcodec_open2(c, codec, nullptr);
    if (status < 0)
        return av_failed(w, "opening the AAC encoder", status);
    status = avcodec_parameters_from_context(w->audio_stream->codecpar, c);
    if (status < 0)
        return av_failed(w, "audio stream", status);
    w->audio_stream->time_base = c->time_base;
    // One frame's buffer, filled again for every frame.
    w->sound->format = c->sample_fmt;
    w->sound->sample_rate = c->sample_rate;
    // frame_size is known only after avcodec_open2; for AAC it is 1024 samples, and every frame
    // but the last is sent with that many.
    w->sound->nb_samples = c->frame_size;
    status = av_channel_layout_copy(&w->sound->ch_layout, &c->ch_layout);
    if (status >= 0)
        status = av_frame_get_buffer(w->sound, 0);
    if (status < 0)
        return av_failed(w, "sound buffer", status);
    return true;
}

bool mp4_open(Mp4Writer *w, int fd, bool seekable, const Mp4Setup &setup)
{
    // This sets libav's logging for the whole process, not only for this writer.
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are not for the user
    w->fd = fd;
    w->width = setup.width;
    w->height = setup.height;
    // The container is chosen by the name "mp4", since the output is a descriptor with no file
    // name to guess it from.
    int status = avformat_alloc_output_context2(&w->format, nullptr, "mp4", nullptr);
    if (status < 0 || !w->format)
        return av_failed(w, "MP4 container", status);
    w->packet = av_packet_alloc();
    if (!w->packet) {
        w->error = "out of memory";
        return false;
    }
    // The video stream is made first, so it is stream 0 and the sound stream 1; every stream must
    // exist before the header is written.
    if (!(setup.copied ? open_copied_video(w, setup) : open_video(w, setup)) ||
        (setup.sound && !open_audio(w)))
        return false;
    if (!setup.comment.empty())
        av_dict_set(&w->format->metadata, "comment", setup.comment.c_str(), 0);
    // The buffer becomes the I/O context's; it is freed here only when no context took it.
    auto *buffer = static_cast<unsigned char *>(av_malloc(IO_BUFFER_BYTES));
    if (buffer)
        w->io = avio_alloc_context(buffer, IO_BUFFER_BYTES, 1, w, nullptr, io_write,
                                   seekable ? io_seek : nullptr);
    if (!w->io) {
        av_free(buffer);
        w->error = "out of memory";
        return false;
    }
    w->format->pb = w->io;
    // Custom I/O: libavformat neither opens nor closes pb, so mp4_release frees it.
    w->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    // An output that cannot seek gets fragments that begin at keyframes, with an empty moov in the
    // header, so nothing has to be rewritten afterwards.
    if (!seekable)
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov", 0);
    status = avformat_write_header(w->format, &options);
    av_dict_free(&options);
    if (status < 0)
        return av_failed(w, "writing the header", status);
    w->header_written = true;
    return true;
}

bool mp4_write_picture(Mp4Writer *w, const uint8_t *top, ptrdiff_t stride)
{
    // If the encoder still holds a reference to the last picture's buffers, the frame gets new
    // ones instead of overwriting those.
    int status = av_frame_make_writable(w->picture);
    if (status < 0)
        return av_failed(w, "picture buffer", status);
    std::string error;
    if (!yuv_convert(&w->yuv, top, stride, w->picture, &error)) {
        w->error = error;
        return false;
    }
    // Timestamps count frames in the 1/fps time base, so at 60 fps the 61st picture has pts 60,
    // one second in.
    w->picture->pts = w->pictures++;
    status = avcodec_send_frame(w->video, w->picture);
    if (status < 0)
        return av_failed(w, "encoding a picture", status);
    return drain(w, w->video, w->video_stream);
}

// Sends count pending samples (a whole AAC frame, or the last part) as one
// frame to the encoder.
static bool send_sound(Mp4Writer *w, int count)
{
    int status = av_frame_make_writable(w->sound);
    if (status < 0)
        return av_failed(w, "sound buffer", status);
    // count may be less than frame_size only for the last frame; it never exceeds the buffer
    // allocated for frame_size samples.
    w->sound->nb_samples = count;
    for (int ch = 0; ch < 2; ch++) {
        float *out = reinterpret_cast<float *>(w->sound->data[ch]);
        std::copy(w->pending[ch].begin(), w->pending[ch].begin() + count, out);
        w->pending[ch].erase(w->pending[ch].begin(), w->pending[ch].begin() + count);
    }
    // Sound timestamps count samples in the 1/SYNTH_SAMPLE_RATE time base.
    w->sound->pts = w->samples;
    w->samples += count;
    status = avcodec_send_frame(w->audio, w->sound);
    if (status < 0)
        return av_failed(w, "encoding sound", status);
    return drain(w, w->audio, w->audio_stream);
}

bool mp4_write_sound(Mp4Writer *w, const uint8_t *frames, int count)
{
    for (int i = 0; i < count; i++) {
        for (int ch = 0; ch < 2; ch++) {
            const uint8_t *s = frames + 4 * i + 2 * ch;
            // Four bytes per frame, left then right, each high byte first: 0x80 0x00 is -32768,
            // which becomes -1.0, and 0x40 0x00 is 16384, which becomes 0.5.
            int16_t value = (int16_t)(uint16_t)(s[0] << 8 | s[1]);
            w->pending[ch].push_back((float)value * (1.0f / 32768.0f));
        }
    }
    int frame_size = w->audio->frame_size;
    // Only whole AAC frames are sent here. With 1500 samples pending and a frame size of 1024, one
    // frame goes out and 476 samples wait for the next call.
    while ((int)w->pending[0].size() >= frame_size)
        if (!send_sound(w, frame_size))
            return false;
    return true;
}

bool mp4_write_copied(Mp4Writer *w, AVPacket *packet, AVRational time_base)
{
    av_packet_rescale_ts(packet, time_base, w->video_stream->time_base);
    packet->stream_index = w->video_stream->index;
    // The byte position belonged to the source file, so it is cleared for the muxer.
    packet->pos = -1;
    int status = av_interleaved_write_frame(w->format, packet);
    if (status < 0)
        return av_failed(w, "writing", status);
    return true;
}

// Sends the end to an encoder and hands on what it still holds.
static bool flush(Mp4Writer *w, AVCodecContext *codec, AVStream *stream, const char *what)
{
    // A null frame puts the encoder into draining; drain then runs until it reports EOF.
    int status = avcodec_send_frame(codec, nullptr);
    if (status < 0)
        return av_failed(w, what, status);
    return drain(w, codec, stream);
}

bool mp4_finish(Mp4Writer *w)
{
    // The last partial sound frame has to go before the flush, because a draining encoder takes no
    // more frames.
    if (w->audio && !w->pending[0].empty() && !send_sound(w, (int)w->pending[0].size()))
        return false;
    if (w->video && !flush(w, w->video, w->video_stream, "flushing the video"))
        return false;
    if (w->audio && !flush(w, w->audio, w->audio_stream, "flushing the sound"))
        return false;
    // The trailer writes the index; for a seekable file the muxer may go back through io_seek to
    // fill in sizes.
    int status = av_write_trailer(w->format);
    if (status < 0)
        return av_failed(w, "writing the index", status);
    w->header_written = false;
    // Bytes still in the 32 KiB buffer are written out now, and a write error that the trailer did
    // not report is caught through io->error.
    avio_flush(w->io);
    if (w->io->error < 0)
        return av_failed(w, "writing", w->io->error);
    return true;
}

void mp4_release(Mp4Writer *w)
{
    if (w->io) {
        // The buffer is freed through io->buffer rather than the pointer given to it, because
        // libavformat may have replaced it.
        av_freep(&w->io->buffer);
        avio_context_free(&w->io);
    }
    // pb is cleared first, so that avformat_free_context does not reach the I/O context that was
    // just freed.
    if (w->format)
        w->format->pb = nullptr;
    // Each free below accepts a null, so a writer that failed part of the way through mp4_open is
    // released the same way.
    avcodec_free_context(&w->video);
    avcodec_free_context(&w->audio);
    av_frame_free(&w->picture);
    av_frame_free(&w->sound);
    av_packet_free(&w->packet);
    yuv_release(&w->yuv);
    avformat_free_context(w->format);
    w->format = nullptr;
}
