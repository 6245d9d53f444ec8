// The capture's own RGB to yuv420p conversion against FFmpeg's scaler: the
// same bytes for pictures of every shape and for the contents that reach
// the corners of its arithmetic (clipped chroma, extreme colours, the
// picture's edges).
#include "yuv_convert.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum Content {
    CONTENT_NOISE,        // every byte at random
    CONTENT_ROW_STRIPES,  // rows of saturated colours, a row or two each: the chroma filter's
                          // overshoot
    CONTENT_EXTREMES,     // pixels only 0 or 255 in each component, in blocks
    CONTENT_GRADIENT,     // smooth ramps, as the show's floor and sky
};

struct Case {
    int width, height;
    Content content;
};

const char *const CONTENT_NAMES[] = {"noise", "row_stripes", "extremes", "gradient"};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.width << "x" << c.height << " " << CONTENT_NAMES[c.content];
}

std::vector<uint8_t> make_picture(int width, int height, Content content)
{
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint8_t *p = &rgba[((size_t)y * width + x) * 4];
            switch (content) {
            case CONTENT_NOISE:
                for (int k = 0; k < 4; k++)
                    p[k] = (uint8_t)next();
                break;
            case CONTENT_ROW_STRIPES: {
                static constexpr uint8_t colours[][3] = {{255, 0, 0}, {0, 255, 255},
                                                         {0, 0, 255}, {255, 255, 0},
                                                         {0, 0, 0},   {255, 255, 255}};
                const uint8_t *c = colours[(y / (1 + x / 64 % 2) + x / 128) % 6];
                std::memcpy(p, c, 3);
                p[3] = 255;
                break;
            }
            case CONTENT_EXTREMES: {
                int bits = (x / 3 + y / 2 * 7) % 8;
                p[0] = bits & 1 ? 255 : 0;
                p[1] = bits & 2 ? 255 : 0;
                p[2] = bits & 4 ? 255 : 0;
                p[3] = 0;
                break;
            }
            case CONTENT_GRADIENT:
                p[0] = (uint8_t)(x * 255 / std::max(1, width - 1));
                p[1] = (uint8_t)(y * 255 / std::max(1, height - 1));
                p[2] = (uint8_t)((x + y) * 255 / std::max(1, width + height - 2));
                p[3] = 255;
                break;
            }
        }
    }
    return rgba;
}

AVFrame *new_picture(int width, int height)
{
    AVFrame *f = av_frame_alloc();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = width;
    f->height = height;
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
    return f;
}

// The first byte where the two pictures differ, as "plane x,y: a against b";
// empty when they are the same.
std::string first_difference(const AVFrame *a, const AVFrame *b, int width, int height)
{
    static const char *names[] = {"Y", "U", "V"};
    for (int plane = 0; plane < 3; plane++) {
        int w = plane ? width / 2 : width, h = plane ? height / 2 : height;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int va = a->data[plane][(ptrdiff_t)y * a->linesize[plane] + x];
                int vb = b->data[plane][(ptrdiff_t)y * b->linesize[plane] + x];
                if (va != vb)
                    return std::string(names[plane]) + " " + std::to_string(x) + "," +
                           std::to_string(y) + ": " + std::to_string(va) + " against " +
                           std::to_string(vb);
            }
    }
    return "";
}

class YuvConvertTest : public ::testing::TestWithParam<Case> {};

TEST_P(YuvConvertTest, GivesTheScalersBytes)
{
    const Case c = GetParam();
    YuvConverter converter;
    std::string error;
    ASSERT_TRUE(yuv_open(&converter, c.width, c.height, &error)) << error;
    EXPECT_TRUE(converter.own) << "the check at opening found a difference";

    std::vector<uint8_t> rgba = make_picture(c.width, c.height, c.content);
    AVFrame *mine = new_picture(c.width, c.height), *theirs = new_picture(c.width, c.height);
    const ptrdiff_t stride = (ptrdiff_t)c.width * 4;
    // Top down, and bottom up as the capture reads its pictures back.
    for (bool bottom_up : {false, true}) {
        const uint8_t *top = bottom_up ? &rgba[(size_t)(c.height - 1) * stride] : rgba.data();
        ptrdiff_t step = bottom_up ? -stride : stride;
        yuv_convert_own(&converter, top, step, mine);
        ASSERT_TRUE(yuv_convert_library(&converter, top, step, theirs, &error)) << error;
        EXPECT_EQ(first_difference(mine, theirs, c.width, c.height), "")
            << (bottom_up ? "bottom up" : "top down");
    }
    av_frame_free(&mine);
    av_frame_free(&theirs);
    yuv_release(&converter);
}

std::vector<Case> cases()
{
    // The capture's sizes and shapes, the smallest pictures, heights whose
    // halves are odd, and tall and thin ones where the edges' folded
    // weights are most of the filter.
    const int sizes[][2] = {{2, 2},      {2, 4},       {4, 6},       {6, 10},      {8, 8},
                            {16, 18},    {64, 48},     {642, 482},   {800, 600},   {1280, 960},
                            {1280, 720}, {1920, 1080}, {1080, 1920}, {2560, 1080}, {3840, 2160},
                            {30, 2002},  {2000, 14}};
    std::vector<Case> all;
    for (auto &s : sizes)
        for (Content content :
             {CONTENT_NOISE, CONTENT_ROW_STRIPES, CONTENT_EXTREMES, CONTENT_GRADIENT})
            all.push_back({s[0], s[1], content});
    return all;
}

std::string case_name(const ::testing::TestParamInfo<Case> &info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
           CONTENT_NAMES[info.param.content];
}

INSTANTIATE_TEST_SUITE_P(Pictures, YuvConvertTest, ::testing::ValuesIn(cases()), case_name);

}  // namespace
