// The MP4 pictures' colour conversion: full-range RGB rows to the
// limited-range BT.601 yuv420p that players assume. FFmpeg's scaler does it
// (bicubic, accurate rounding, the same size) through a general pipeline of
// 15-bit rows and filters, mostly identities at this size, with the chroma
// of each pixel pair in plain C; the own conversion here gives its very
// bytes for a fraction of the work. Only the chroma's vertical halving
// filters anything, and its weights are designed as the scaler designs
// them. The two are compared when a size is opened; where they differ (a
// scaler of another FFmpeg, another machine's SIMD padding) the scaler's
// bytes are the ones written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;
struct SwsContext;

// Most source rows a chroma row's filter reads (it halves the rows with a
// bicubic filter, two destination rows each way: ten at most).
constexpr int YUV_MAX_TAPS = 16;

// The conversion of one picture size: FFmpeg's scaler, and this module's
// own conversion with its weights and rows kept from picture to picture.
struct YuvConverter {
    int width = 0, height = 0;     // pixels, both even
    SwsContext *scaler = nullptr;  // the library's, on as many threads as cores
    AVFrame *rows = nullptr;       // the caller's rows, as the scaler reads them
    bool own = false;              // the own conversion gives the scaler's bytes here
    int taps = 0;                  // source rows behind each chroma row
    std::vector<int> first_row;    // of each chroma row: its first source row
    std::vector<int16_t> weights;  // of each chroma row: taps weights, 4096 in all
    std::vector<int16_t> ring[2];  // U and V of the last taps source rows, 64 a level
    std::vector<int32_t> sum;      // a chroma row's filter sums
};

// Sets up both conversions for pictures of that size (both even and
// positive) and compares them on a picture of noise and hard stripes: true,
// or false with the reason in *error (yuv_release still needed).
bool yuv_open(YuvConverter *c, int width, int height, std::string *error);
// Converts one picture of RGBA rows (alpha unused), the top row at top, each
// next one stride bytes on (negative for rows from the bottom), into the
// yuv420p picture, by the own conversion where it agreed with the scaler:
// true, or false with the reason.
bool yuv_convert(YuvConverter *c, const uint8_t *top, ptrdiff_t stride, AVFrame *picture,
                 std::string *error);
// The two conversions on their own, for the check and the tests.
void yuv_convert_own(YuvConverter *c, const uint8_t *top, ptrdiff_t stride, AVFrame *picture);
bool yuv_convert_library(YuvConverter *c, const uint8_t *top, ptrdiff_t stride, AVFrame *picture,
                         std::string *error);
// Releases the scaler and the rows.
void yuv_release(YuvConverter *c);
