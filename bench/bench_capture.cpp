// The capture tool's speed: show-time seconds per second without video, and
// frames a second of a 1280 x 960 capture drawn only, to PNG and to MP4 (at
// the default 4 samples a pixel); and of a 1920 x 1080 one without and with
// multisampling (--msaa 1 and 4), drawn only, to PNG and to MP4; and the
// MP4 pictures' colour conversion at 1920 x 1080, the capture's own against
// FFmpeg's scaler.
// Each figure is a ratio to real time: x_real_time = 1 keeps pace with the
// show (60 frames a second for the drawn captures). Runs from the source
// folder, where data/ is.
#include "capture.h"
#include "yuv_convert.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The folders the captures write into, removed when the program ends.
struct TempDirs {
    std::vector<std::string> made;
    ~TempDirs()
    {
        std::error_code ignored;
        for (const std::string &dir : made)
            std::filesystem::remove_all(dir, ignored);
    }
} temp_dirs;

std::string temp_dir()
{
    char name[] = "/tmp/bench_capture_XXXXXX";
    if (!mkdtemp(name))
        return "/tmp";
    temp_dirs.made.push_back(name);
    return name;
}

// Runs captures of seconds of show time starting at 40 s (the main scene)
// and reports show time per second of running.
void run_captures(benchmark::State &state, CaptureOptions o, double seconds)
{
    if (chdir(TOBUNA_SOURCE_DIR) != 0) {
        state.SkipWithError("no source folder");
        return;
    }
    o.seeded = true;
    o.seed = 1;
    o.duration = seconds;
    o.duration_given = true;
    o.quiet = true;
    o.overwrite = true;  // the frames of the run before
    int64_t frames = 0;
    for (auto _ : state) {
        CaptureStats stats;
        if (capture_run(o, &stats) != TOOL_OK) {
            state.SkipWithError("capture failed");
            return;
        }
        frames += stats.video_frames;
    }
    double shown = (double)state.iterations() * seconds;
    state.counters["x_real_time"] = benchmark::Counter(shown, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] =
        benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
}

void BM_CaptureNoVideo(benchmark::State &state)
{
    CaptureOptions o;
    o.no_video = true;
    run_captures(state, o, 600.0);
}
BENCHMARK(BM_CaptureNoVideo)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drawn at 1280 x 960 and traced: the drawing alone, the baseline of the
// two below.
void BM_CaptureDrawn(benchmark::State &state)
{
    static std::string dir = temp_dir();
    CaptureOptions o;
    o.start = 40.0;
    o.trace_path = dir + "/t.jsonl";
    run_captures(state, o, 2.0);
}
BENCHMARK(BM_CaptureDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CapturePng(benchmark::State &state)
{
    static std::string dir = temp_dir();
    CaptureOptions o;
    o.start = 40.0;
    o.png_dir = dir;
    run_captures(state, o, 2.0);
}
BENCHMARK(BM_CapturePng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureMp4(benchmark::State &state)
{
    static std::string dir = temp_dir();
    CaptureOptions o;
    o.start = 40.0;
    o.mp4_path = dir + "/a.mp4";
    run_captures(state, o, 2.0);
}
BENCHMARK(BM_CaptureMp4)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1920 x 1080 with range(0) samples a pixel: 0 drawn only, 1 to PNG, 2 to
// MP4 by range(1).
void BM_Capture1080(benchmark::State &state)
{
    static std::string dir = temp_dir();
    CaptureOptions o;
    o.start = 40.0;
    o.width = 1920;
    o.height = 1080;
    o.msaa = (int)state.range(0);
    if (state.range(1) == 0)
        o.trace_path = dir + "/t.jsonl";
    else if (state.range(1) == 1)
        o.png_dir = dir;
    else
        o.mp4_path = dir + "/a.mp4";
    run_captures(state, o, 2.0);
}
BENCHMARK(BM_Capture1080)
    ->ArgsProduct({{1, 4}, {0, 1, 2}})
    ->ArgNames({"msaa", "output"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One 1920 x 1080 picture converted to yuv420p: range(0) 0 by the
// capture's own conversion, 1 by FFmpeg's scaler (the baseline), on a
// picture of smooth ramps with noise over them.
void BM_YuvConvert(benchmark::State &state)
{
    const int width = 1920, height = 1080;
    YuvConverter c;
    std::string error;
    AVFrame *picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (!yuv_open(&c, width, height, &error) || av_frame_get_buffer(picture, 0) != 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<uint8_t> rgba((size_t)width * height * 4);
    uint32_t noise = 1;
    for (size_t i = 0; i < rgba.size(); i++) {
        noise = noise * 1664525u + 1013904223u;
        rgba[i] = (uint8_t)((i / 4 % width) * 200 / width + (noise >> 28));
    }
    for (auto _ : state) {
        if (state.range(0) == 0)
            yuv_convert_own(&c, rgba.data(), (ptrdiff_t)width * 4, picture);
        else if (!yuv_convert_library(&c, rgba.data(), (ptrdiff_t)width * 4, picture, &error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(picture->data[0][0]);
    }
    av_frame_free(&picture);
    yuv_release(&c);
}
BENCHMARK(BM_YuvConvert)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("library")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
