// RGB to yuv420p as FFmpeg's scaler computes it for a picture of the same
// size. Its pipeline, and what it comes to here:
// - Luma: each pixel's Y at 64 a level (a 15-bit value), doubled by an
//   identity horizontal filter, rounded to 8 bits by an identity vertical
//   one. The three roundings fold into one shift.
// - Chroma: U and V of each pair of pixels side by side, from the sums of
//   their components, at 64 a level; the horizontal filter is an identity
//   again; the vertical one halves the rows with a bicubic filter whose
//   integer weights are designed below, step for step as the scaler
//   designs them, so that they come out the same to the last unit.
#include "yuv_convert.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// The scaler's RGB to YUV weights, 1 << 15 for a whole, rounded from the
// BT.601 luma weights and the limited ranges (219 levels of luma, 224 of
// chroma over 255 of RGB) as it rounds them: half up, by truncation.
static constexpr int rgb_weight(double weight, double levels)
{
    return (int)(weight * levels / 255 * 32768 + 0.5);  // NOLINT(bugprone-incorrect-roundings)
}

constexpr int RY = rgb_weight(0.299, 219);
constexpr int GY = rgb_weight(0.587, 219);
constexpr int BY = rgb_weight(0.114, 219);
constexpr int RU = -rgb_weight(0.169, 224);
constexpr int GU = -rgb_weight(0.331, 224);
constexpr int BU = rgb_weight(0.500, 224);
constexpr int RV = rgb_weight(0.500, 224);
constexpr int GV = -rgb_weight(0.419, 224);
constexpr int BV = -rgb_weight(0.081, 224);

// The weights of the vertical filter add up to this.
constexpr int WEIGHTS_WHOLE = 1 << 12;
// Filters are padded to a multiple of this many taps, as the scaler pads
// them for its SIMD code on x86 and ARM.
constexpr int TAP_ALIGN = 2;
// A run of filter ends whose magnitudes add up to no more than this share of
// a whole is trimmed off.
constexpr double TRIM_SHARE = 0.002;

// The loops over a row's pixels are built twice on x86-64, for AVX2 (whose
// vectors hold eight 32-bit products where SSE2 has to piece four together)
// and for any x86-64, and the machine's own picks one when the program
// starts: the same integer arithmetic, the same bytes.
#if defined(__x86_64__) && defined(__GNUC__)
#define ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ROW_LOOP
#endif

// Runs body(x) for x = 0..count-1, in blocks of a fixed 32 and then the
// rest one by one: GCC at -O2 vectorises only loops whose every pass is a
// whole vector's work, which a block's loop is.
constexpr int BLOCK = 32;
template <typename Body>
static inline __attribute__((always_inline)) void for_each_in_blocks(int count, Body body)
{
    int x = 0;
    for (; x + BLOCK <= count; x += BLOCK)
        for (int k = 0; k < BLOCK; k++)
            body(x + k);
    for (; x < count; x++)
        body(x);
}

static int log2_floor(unsigned v)
{
    int n = 0;
    while (v >>= 1)
        n++;
    return n;
}

// Division rounded to nearest, halves away from zero.
static int64_t rounded_div(int64_t a, int64_t b)
{
    return (a >= 0 ? a + (b >> 1) : a - (b >> 1)) / b;
}

// Bicubic weight (B = 0, C = 0.6) of a source row at distance d from the
// destination row's centre, d in units of 1 << 30 of a destination row.
static int64_t bicubic(int64_t d)
{
    const int64_t b = 0;
    const int64_t c = (int64_t)(0.6 * (1 << 24));
    if (d >= 1LL << 31)
        return 0;
    int64_t dd = (d * d) >> 30;
    int64_t ddd = (dd * d) >> 30;
    if (d < 1LL << 30)
        return (12 * (1 << 24) - 9 * b - 6 * c) * ddd + (-18 * (1 << 24) + 12 * b + 6 * c) * dd +
               (6 * (1 << 24) - 2 * b) * (1LL << 30);
    return (-b - 6 * c) * ddd + (6 * b + 30 * c) * dd + (-12 * b - 48 * c) * d +
           (8 * b + 24 * c) * (1LL << 30);
}

// The vertical chroma filter from src rows to dst = src / 2: for each
// destination row its first source row and taps integer weights.
static void design_chroma_filter(YuvConverter *c)
{
    const int src = c->height, dst = c->height / 2;
    // Source rows a destination row, 1 << 16 each.
    const int64_t step = (((int64_t)src << 16) + (dst >> 1)) / dst;
    const int64_t whole = 1LL << (54 - std::min(log2_floor((unsigned)(src / dst)), 8));
    // Both chroma grids sit half a row down from the luma grid's top, in
    // 1/256 of a row of each: 128 on both sides.
    const int64_t site = 128;

    int size = 1 + (4 * src + dst - 1) / dst;  // the bicubic reaches two destination rows each way
    size = std::max(std::min(size, src - 2), 1);
    std::vector<int64_t> f((size_t)dst * size);
    std::vector<int> first(dst);
    int64_t centre = ((site * step) >> 7) - ((site * 0x10000LL) >> 7);
    for (int i = 0; i < dst; i++) {
        int row = (int)((centre - (size - 2) * (1LL << 16)) / (1 << 17));
        first[i] = row;
        for (int j = 0; j < size; j++, row++) {
            int64_t d = std::llabs((int64_t)row * (1 << 17) - centre) << 13;
            d = d * dst / src;
            f[(size_t)i * size + j] = bicubic(d) / ((1LL << 54) / whole);
        }
        centre += 2 * step;
    }

    // Trims the near-zero weights at each end: shifts a filter left past
    // its small first weights, and finds the longest filter still needed.
    const double trim = TRIM_SHARE * (double)whole;
    int needed = 0;
    for (int i = dst - 1; i >= 0; i--) {
        int64_t *w = &f[(size_t)i * size];
        int64_t cut = 0;
        for (int j = 0; j < size; j++) {
            cut += std::llabs(w[0]);
            if ((double)cut > trim)
                break;
            if (i < dst - 1 && first[i] >= first[i + 1])
                break;  // first rows must keep rising
            std::copy(w + 1, w + size, w);
            w[size - 1] = 0;
            first[i]++;
        }
        int length = size;
        cut = 0;
        for (int j = size - 1; j > 0; j--) {
            cut += std::llabs(w[j]);
            if ((double)cut > trim)
                break;
            length--;
        }
        needed = std::max(needed, length);
    }
    const int align = needed == 1 ? 1 : TAP_ALIGN;
    const int taps = (needed + align - 1) & ~(align - 1);

    std::vector<int64_t> g((size_t)dst * taps);
    for (int i = 0; i < dst; i++)
        for (int j = 0; j < taps; j++)
            g[(size_t)i * taps + j] = j < size ? f[(size_t)i * size + j] : 0;

    // Folds the weights of rows beyond either edge onto the edge row.
    for (int i = 0; i < dst; i++) {
        int64_t *w = &g[(size_t)i * taps];
        if (first[i] < 0) {
            for (int j = 1; j < taps; j++) {
                int left = std::max(j + first[i], 0);
                w[left] += w[j];
                w[j] = 0;
            }
            first[i] = 0;
        }
        if (first[i] + taps > src) {
            int shift = first[i] + std::min(taps - src, 0);
            int64_t beyond = 0;
            for (int j = taps - 1; j >= 0; j--) {
                if (first[i] + j >= src) {
                    beyond += w[j];
                    w[j] = 0;
                }
            }
            for (int j = taps - 1; j >= 0; j--)
                w[j] = j < shift ? 0 : w[j - shift];
            first[i] -= shift;
            w[src - 1 - first[i]] += beyond;
        }
    }

    // Scales each filter to a whole of 4096, carrying each weight's rounding
    // error into the next.
    c->taps = taps;
    c->first_row = first;
    c->weights.assign((size_t)dst * taps, 0);
    for (int i = 0; i < dst; i++) {
        const int64_t *w = &g[(size_t)i * taps];
        int64_t sum = 0;
        for (int j = 0; j < taps; j++)
            sum += w[j];
        sum = (sum + WEIGHTS_WHOLE / 2) / WEIGHTS_WHOLE;
        if (sum == 0)
            sum = 1;
        int64_t error = 0;
        for (int j = 0; j < taps; j++) {
            int64_t v = w[j] + error;
            int64_t weight = rounded_div(v, sum);
            c->weights[(size_t)i * taps + j] = (int16_t)weight;
            error = v - weight * sum;
        }
    }
}

// The pixel's components as the word R | G << 8 | B << 16 | A << 24: on a
// little-endian machine one load, which a vector loop does eight at once.
static inline uint32_t pixel_word(const uint8_t *p)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t word;
        std::memcpy(&word, p, 4);
        return word;
    }
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// One source row: its luma, and its chroma at half width, from each pair of
// pixels side by side; the row is read once for both.
// - The scaler's Y at 64 a level is (RY r + GY g + BY b + (16 << 15) +
//   (1 << 8)) >> 9, doubled, then (y + 64) >> 7: one shift of 15 with the
//   roundings added up. Luma never leaves 16..235, so nothing is clipped.
// - U and V at 64 a level come from the sums of the pair's components:
//   (RU r2 + GU g2 + BU b2 + (256 << 15) + (1 << 9)) >> 10, within 0..15360.
//   Red and blue are summed in one add, the blue sum clear of the red at
//   bit 16.
ROW_LOOP static void source_row(const uint8_t *__restrict rgba, uint8_t *__restrict y,
                                int16_t *__restrict u, int16_t *__restrict v, int half_width)
{
    constexpr int Y_ROUNDING = (16 << 15) + (1 << 8) + (32 << 9);
    constexpr int C_ROUNDING = (256 << 15) + (1 << 9);
    for_each_in_blocks(2 * half_width, [=](int x) {
        uint32_t p = pixel_word(rgba + 4 * x);
        int r = (int)(p & 0xff), g = (int)(p >> 8 & 0xff), b = (int)(p >> 16 & 0xff);
        y[x] = (uint8_t)((RY * r + GY * g + BY * b + Y_ROUNDING) >> 15);
    });
    for_each_in_blocks(half_width, [=](int x) {
        uint32_t p0 = pixel_word(rgba + 8 * x), p1 = pixel_word(rgba + 8 * x + 4);
        uint32_t rb = (p0 & 0xff00ff) + (p1 & 0xff00ff);
        int r = (int)(rb & 0x1ff), b = (int)(rb >> 16);
        int g = (int)((p0 >> 8 & 0xff) + (p1 >> 8 & 0xff));
        u[x] = (int16_t)((RU * r + GU * g + BU * b + C_ROUNDING) >> 10);
        v[x] = (int16_t)((RV * r + GV * g + BV * b + C_ROUNDING) >> 10);
    });
}

// One row of a chroma plane from the taps rows of the ring its filter
// reads: the scaler sums weight times twice the value on 128 a level and
// rounds with 64 << 12 over 1 << 19, the same as this over 1 << 18. The
// sum runs a row at a time, so that it runs on whole vectors.
ROW_LOOP static void filter_row(const int16_t *const rows[], const int16_t *weights, int taps,
                                int32_t *__restrict sum, uint8_t *__restrict out, int half_width)
{
    for_each_in_blocks(half_width, [=](int x) { sum[x] = 1 << 17; });
    for (int j = 0; j < taps; j++) {
        const int16_t *__restrict row = rows[j];
        const int32_t weight = weights[j];
        for_each_in_blocks(half_width, [=](int x) { sum[x] += weight * row[x]; });
    }
    for_each_in_blocks(half_width,
                       [=](int x) { out[x] = (uint8_t)std::clamp(sum[x] >> 18, 0, 255); });
}

void yuv_convert_own(YuvConverter *c, const uint8_t *top, ptrdiff_t stride, AVFrame *picture)
{
    uint8_t *const *planes = picture->data;
    const int *pitches = picture->linesize;
    const int half = c->width / 2;
    // Source rows go through the ring in order, each converted once, when
    // the first chroma row that reads it comes.
    int converted = 0;
    auto convert_through = [&](int last) {
        for (; converted <= last; converted++) {
            size_t slot = (size_t)(converted % c->taps) * half;
            source_row(top + converted * stride, planes[0] + (ptrdiff_t)converted * pitches[0],
                       &c->ring[0][slot], &c->ring[1][slot], half);
        }
    };
    const int16_t *rows[2][YUV_MAX_TAPS];
    for (int out = 0; out < c->height / 2; out++) {
        const int first = c->first_row[out];
        convert_through(first + c->taps - 1);
        for (int j = 0; j < c->taps; j++) {
            size_t slot = (size_t)((first + j) % c->taps) * half;
            rows[0][j] = &c->ring[0][slot];
            rows[1][j] = &c->ring[1][slot];
        }
        const int16_t *weights = &c->weights[(size_t)out * c->taps];
        for (int plane = 0; plane < 2; plane++)
            filter_row(rows[plane], weights, c->taps, c->sum.data(),
                       planes[1 + plane] + (ptrdiff_t)out * pitches[1 + plane], half);
    }
    convert_through(c->height - 1);
}

static bool av_failed(const char *what, int status, std::string *error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(status, text, sizeof text);
    *error = std::string(what) + ": " + text;
    return false;
}

// Nothing to free: the scaler's source frame only lends the caller's rows.
static void lend_nothing(void *, uint8_t *)
{
}

// FFmpeg's scaler from RGB rows to yuv420p of the same size, in slices on as
// many threads as there are cores (the slices give the bytes one thread
// gives).
static bool open_scaler(YuvConverter *c, std::string *error)
{
    c->scaler = sws_alloc_context();
    c->rows = av_frame_alloc();
    static uint8_t lent;
    AVBufferRef *lender = av_buffer_create(&lent, 1, lend_nothing, nullptr, 0);
    if (!c->scaler || !c->rows || !lender) {
        av_buffer_unref(&lender);
        *error = "out of memory";
        return false;
    }
    // The rows change from picture to picture; the scaler holds a reference
    // to this buffer while it works instead of copying them.
    c->rows->buf[0] = lender;
    c->rows->format = AV_PIX_FMT_RGB0;
    c->rows->width = c->width;
    c->rows->height = c->height;
    SwsContext *s = c->scaler;
    av_opt_set_int(s, "srcw", c->width, 0);
    av_opt_set_int(s, "srch", c->height, 0);
    av_opt_set_int(s, "src_format", AV_PIX_FMT_RGB0, 0);
    av_opt_set_int(s, "dstw", c->width, 0);
    av_opt_set_int(s, "dsth", c->height, 0);
    av_opt_set_int(s, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(s, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, 0);
    av_opt_set_int(s, "threads", std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)), 0);
    int status = sws_init_context(s, nullptr, nullptr);
    if (status < 0)
        return av_failed("no colour conversion to yuv420p", status, error);
    return true;
}

bool yuv_convert_library(YuvConverter *c, const uint8_t *top, ptrdiff_t stride, AVFrame *picture,
                         std::string *error)
{
    c->rows->data[0] = const_cast<uint8_t *>(top);
    c->rows->linesize[0] = (int)stride;
    int status = sws_scale_frame(c->scaler, picture, c->rows);
    if (status < 0)
        return av_failed("converting a picture", status, error);
    return true;
}

// A picture that reaches every path of the conversion: noise, whose pixel
// pairs take every mixture of colour, over bands of saturated colours a
// few rows high that drive the chroma filter's overshoot past both ends.
static std::vector<uint8_t> probe_picture(int width, int height)
{
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    uint32_t state = 0x9e3779b9u;
    for (int y = 0; y < height; y++) {
        uint8_t *row = &rgba[(size_t)y * width * 4];
        for (int x = 0; x < width; x++) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            uint8_t *p = row + 4 * x;
            if (y % 16 < 8) {
                std::memcpy(p, &state, 4);
            } else {
                bool blue = (y / 2 + x / 8) % 2 == 0;
                p[0] = blue ? 0 : 255;
                p[1] = blue ? 0 : 255;
                p[2] = blue ? 255 : 0;
                p[3] = (uint8_t)state;
            }
        }
    }
    return rgba;
}

static bool same_planes(const AVFrame *a, const AVFrame *b, int width, int height)
{
    for (int plane = 0; plane < 3; plane++) {
        int w = plane ? width / 2 : width, h = plane ? height / 2 : height;
        for (int y = 0; y < h; y++)
            if (std::memcmp(a->data[plane] + (ptrdiff_t)y * a->linesize[plane],
                            b->data[plane] + (ptrdiff_t)y * b->linesize[plane], (size_t)w) != 0)
                return false;
    }
    return true;
}

// Whether the own conversion gives the scaler's bytes at this size.
static bool own_agrees(YuvConverter *c, std::string *error)
{
    AVFrame *mine = av_frame_alloc(), *theirs = av_frame_alloc();
    bool agree = false;
    if (mine && theirs) {
        for (AVFrame *f : {mine, theirs}) {
            f->format = AV_PIX_FMT_YUV420P;
            f->width = c->width;
            f->height = c->height;
        }
        if (av_frame_get_buffer(mine, 0) == 0 && av_frame_get_buffer(theirs, 0) == 0) {
            std::vector<uint8_t> probe = probe_picture(c->width, c->height);
            ptrdiff_t stride = (ptrdiff_t)c->width * 4;
            // From the bottom up, as the capture reads its pictures back.
            const uint8_t *top = &probe[(size_t)(c->height - 1) * stride];
            yuv_convert_own(c, top, -stride, mine);
            if (yuv_convert_library(c, top, -stride, theirs, error))
                agree = same_planes(mine, theirs, c->width, c->height);
        }
    }
    av_frame_free(&mine);
    av_frame_free(&theirs);
    return agree;
}

bool yuv_open(YuvConverter *c, int width, int height, std::string *error)
{
    c->width = width;
    c->height = height;
    if (!open_scaler(c, error))
        return false;
    design_chroma_filter(c);
    if (c->taps > YUV_MAX_TAPS) {
        c->own = false;
        return true;
    }
    for (auto &ring : c->ring)
        ring.assign((size_t)c->taps * (width / 2), 0);
    c->sum.assign((size_t)width / 2, 0);
    c->own = own_agrees(c, error);
    return error->empty();
}

bool yuv_convert(YuvConverter *c, const uint8_t *top, ptrdiff_t stride, AVFrame *picture,
                 std::string *error)
{
    if (!c->own)
        return yuv_convert_library(c, top, stride, picture, error);
    yuv_convert_own(c, top, stride, picture);
    return true;
}

void yuv_release(YuvConverter *c)
{
    av_frame_free(&c->rows);
    sws_freeContext(c->scaler);
    c->scaler = nullptr;
    c->own = false;
}
