// The capture tool's runs in one process: determinism, the virtual clock's
// sync between picture and sound, sections, the ending and the long run.
// Runs from the source folder, where data/ is.
#include "capture.h"
#include "offscreen.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> read_lines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The whole number after "key": in a trace line.
long field(const std::string &line, const char *key)
{
    std::string k = std::string("\"") + key + "\":";
    size_t at = line.find(k);
    EXPECT_NE(at, std::string::npos) << key << " in " << line;
    return at == std::string::npos ? -1 : std::stol(line.substr(at + k.size()));
}

// RGB rows from the top of a PNG of the given size; empty if it is not one.
std::vector<uint8_t> read_png_rgb(const std::string &path, int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    bool ok = (int)image.width == width && (int)image.height == height &&
              png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok ? rgb : std::vector<uint8_t>{};
}

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/capture_test_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // A seeded, quiet capture into this test's folder.
    CaptureOptions options(unsigned seed, double duration)
    {
        CaptureOptions o;
        o.seeded = true;
        o.seed = seed;
        o.duration = duration;
        o.duration_given = true;
        o.quiet = true;
        return o;
    }
    CaptureStats run(const CaptureOptions &o)
    {
        CaptureStats stats;
        EXPECT_EQ(capture_run(o, &stats), TOOL_OK);
        return stats;
    }
    std::string path(const char *name) const
    {
        return dir + "/" + name;
    }
    std::string dir;
};

TEST_F(CaptureTest, OneSeedGivesOneShowTwiceInAProcessAndAnotherSeedAnother)
{
    // Past the title and the first transposition (46 s), so that acts,
    // spawns, transpositions and the noise voices all count.
    CaptureOptions o = options(7, 60.0);
    o.no_video = true;
    o.trace_path = path("a.jsonl");
    o.wav_path = path("a.wav");
    run(o);
    o.trace_path = path("b.jsonl");
    o.wav_path = path("b.wav");
    run(o);
    EXPECT_TRUE(read_file(path("a.jsonl")) == read_file(path("b.jsonl")));
    EXPECT_TRUE(read_file(path("a.wav")) == read_file(path("b.wav")));

    o.seed = 8;
    o.trace_path = path("c.jsonl");
    o.wav_path = path("c.wav");
    run(o);
    EXPECT_FALSE(read_file(path("a.jsonl")) == read_file(path("c.jsonl")));
    EXPECT_FALSE(read_file(path("a.wav")) == read_file(path("c.wav")));
}

TEST_F(CaptureTest, DrawnFramesAreTheSameTwiceInAProcess)
{
    CaptureOptions o = options(3, 0.1);
    o.start = 34.0;
    o.fps = 30;
    o.width = 160;
    o.height = 120;
    o.png_dir = path("a");
    run(o);
    o.png_dir = path("b");
    run(o);
    for (const char *frame : {"/frame_000000.png", "/frame_000002.png"}) {
        std::string a = read_file(path("a") + frame);
        EXPECT_GT(a.size(), 100u) << frame;
        EXPECT_TRUE(a == read_file(path("b") + frame)) << frame;
    }
    EXPECT_NE(access((path("a") + "/frame_000003.png").c_str(), F_OK), 0)
        << "0.1 s at 30 fps is 3 frames";
}

TEST_F(CaptureTest, AnUndrawnRunTracesWhatADrawnOneDoes)
{
    CaptureOptions o = options(5, 36.0);
    o.fps = 24;
    o.width = 64;
    o.height = 48;
    o.trace_path = path("drawn.jsonl");
    run(o);
    o.no_video = true;
    o.trace_path = path("undrawn.jsonl");
    run(o);
    std::vector<std::string> drawn = read_lines(path("drawn.jsonl"));
    ASSERT_EQ(drawn.size(), 36u * 24u);
    EXPECT_EQ(field(drawn.back(), "title_active"), 0) << "the main scene is in the run";
    EXPECT_GT(field(drawn.back(), "mice"), 0);
    EXPECT_EQ(drawn, read_lines(path("undrawn.jsonl")));
}

TEST_F(CaptureTest, StepTwoHundredFiftySixIsSeenOnTheFirstFrameAfterItsFirstSample)
{
    // Step 256 starts at sample 256 * 5292, 30.72 s: the first frame that
    // sees it is the first one strictly later, whatever the frame rate, and
    // by then the title has ended. At 2 frames a second the video's frames
    // lie four steps apart, so the step that ends the title falls between
    // two of them.
    struct Case {
        int fps;
        long first_frame;      // the first k with k / fps > 30.72
        long position_before;  // the song position on the frame before it
    } cases[] = {{75, 2305, 255}, {60, 1844, 255}, {24, 738, 255}, {2, 62, 254}};
    for (const Case &c : cases) {
        CaptureOptions o = options(1, 32.0);
        o.fps = c.fps;
        o.no_video = true;
        o.trace_path = path("sync.jsonl");
        run(o);
        std::vector<std::string> lines = read_lines(o.trace_path);
        ASSERT_EQ((long)lines.size(), 32L * c.fps) << c.fps;
        long first = -1;
        for (size_t k = 0; k < lines.size() && first < 0; k++)
            if (field(lines[k], "song_position") >= 256)
                first = (long)k;
        EXPECT_EQ(first, c.first_frame) << c.fps << " fps";
        EXPECT_EQ(field(lines[first - 1], "song_position"), c.position_before) << c.fps << " fps";
        EXPECT_EQ(field(lines[first], "ms"), c.first_frame * 1000 / c.fps);
        EXPECT_EQ(field(lines[first], "act"), 1) << c.fps << " fps";
        EXPECT_EQ(field(lines[first], "title_active"), 0) << c.fps << " fps";
    }
}

TEST_F(CaptureTest, TheSoundHoldsExactlyTheSectionsFrames)
{
    struct Case {
        double start, duration;
        long frames;
    } cases[] = {{0.0, 1.0, 44100}, {0.0, 2.5, 110250}, {3.25, 0.5, 22050}};
    for (const Case &c : cases) {
        CaptureOptions o = options(2, c.duration);
        o.start = c.start;
        o.no_video = true;
        o.wav_path = path("s.wav");
        CaptureStats stats = run(o);
        EXPECT_EQ(stats.audio_frames, c.frames);
        EXPECT_EQ((long)read_file(o.wav_path).size(), 44 + 4 * c.frames)
            << c.start << " " << c.duration;
    }
}

TEST_F(CaptureTest, ASectionIsTheSameStretchOfTheShow)
{
    CaptureOptions o = options(4, 40.0);
    o.no_video = true;
    o.wav_path = path("whole.wav");
    o.trace_path = path("whole.jsonl");
    run(o);
    o.start = 32.0;
    o.duration = 8.0;
    o.wav_path = path("part.wav");
    o.trace_path = path("part.jsonl");
    run(o);
    std::string whole = read_file(path("whole.wav")), part = read_file(path("part.wav"));
    ASSERT_EQ(part.size(), 44u + 8u * 44100u * 4u);
    EXPECT_TRUE(part.substr(44) == whole.substr(44 + 32u * 44100u * 4u));
    std::vector<std::string> a = read_lines(path("whole.jsonl")),
                             b = read_lines(path("part.jsonl"));
    ASSERT_EQ(b.size(), 8u * 60u);
    // The same frames, numbered from the section's start.
    for (size_t k = 0; k < b.size(); k++) {
        std::string expected = a[32 * 60 + k];
        expected.replace(0, expected.find(','), "{\"frame\":" + std::to_string(k));
        ASSERT_EQ(b[k], expected) << k;
    }
}

// A section of a drawn capture holds, frame for frame, the PNG bytes, trace
// lines and samples of the same stretch of a capture from the start,
// wherever it begins: the undrawn run up to it leaves the renderer as the
// drawn one would. Sections start in the title, on its last frame, on the
// main scene's first and where the first ball is drawn.
TEST_F(CaptureTest, ASectionDrawsWhatTheWholeCaptureDrawsThere)
{
    struct Case {
        unsigned seed;
        int fps;
        int msaa;
    };
    constexpr int SECTION_FRAMES = 4;
    for (Case c : {Case{7, 10, 4}, Case{5, 25, 1}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        // Where the title ends and the first ball appears, from an undrawn run.
        CaptureOptions o = options(c.seed, 100.0);
        o.fps = c.fps;
        o.no_video = true;
        o.trace_path = path("find.jsonl");
        run(o);
        std::vector<std::string> found = read_lines(o.trace_path);
        int64_t last_title = 0, first_ball = 0;
        while (last_title + 1 < (int64_t)found.size() &&
               field(found[last_title + 1], "title_active") == 1)
            last_title++;
        while (first_ball < (int64_t)found.size() && field(found[first_ball], "balls") == 0)
            first_ball++;
        ASSERT_LT(first_ball, (int64_t)found.size()) << "no ball in 100 s";
        ASSERT_GT(first_ball, last_title);

        // The whole capture, drawn, up to a little past the first ball.
        CaptureOptions whole = options(c.seed, (double)(first_ball + SECTION_FRAMES) / c.fps);
        whole.fps = c.fps;
        whole.msaa = c.msaa;
        whole.width = 160;
        whole.height = 120;
        whole.png_dir = path("whole") + std::to_string(c.seed);
        whole.trace_path = path("whole.jsonl");
        whole.wav_path = path("whole.wav");
        run(whole);
        std::vector<std::string> lines = read_lines(whole.trace_path);
        std::string sound = read_file(whole.wav_path);

        for (int64_t first : {(int64_t)c.fps * 5, last_title, last_title + 1, first_ball}) {
            SCOPED_TRACE("section from frame " + std::to_string(first));
            CaptureOptions part = whole;
            part.start = (double)first / c.fps;
            part.duration = (double)SECTION_FRAMES / c.fps;
            part.png_dir = path("part");
            part.overwrite = true;
            part.trace_path = path("part.jsonl");
            part.wav_path = path("part.wav");
            run(part);
            std::vector<std::string> part_lines = read_lines(part.trace_path);
            ASSERT_EQ(part_lines.size(), (size_t)SECTION_FRAMES);
            for (int k = 0; k < SECTION_FRAMES; k++) {
                char name[32];
                std::snprintf(name, sizeof name, "/frame_%06d.png", k);
                std::string expected_png = whole.png_dir + "/frame_";
                char number[16];
                std::snprintf(number, sizeof number, "%06lld.png", (long long)(first + k));
                ASSERT_TRUE(read_file(path("part") + name) == read_file(expected_png + number))
                    << "frame " << first + k;
                std::string expected = lines[first + k];
                expected.replace(0, expected.find(','), "{\"frame\":" + std::to_string(k));
                EXPECT_EQ(part_lines[k], expected);
            }
            // The samples from the section's first frame on, 4 bytes a frame.
            std::string part_sound = read_file(part.wav_path);
            size_t offset = 44 + 4 * (size_t)capture_sample_of_frame(first, c.fps);
            ASSERT_GT(part_sound.size(), 44u);
            EXPECT_TRUE(part_sound.substr(44) == sound.substr(offset, part_sound.size() - 44));
        }
    }
}

TEST_F(CaptureTest, TheFirstMainSceneFrameFollowsTheTitlesEnd)
{
    CaptureOptions o = options(6, 32.0);
    o.no_video = true;
    o.trace_path = path("t.jsonl");
    run(o);
    std::vector<std::string> lines = read_lines(o.trace_path);
    size_t last_title = 0;
    while (last_title + 1 < lines.size() && field(lines[last_title + 1], "title_active") == 1)
        last_title++;
    // The frame whose director step ends the title is still a title frame;
    // the next one is drawn as the main scene.
    ASSERT_LT(last_title + 1, lines.size());
    EXPECT_EQ(field(lines[last_title + 1], "act"), 1);

    CaptureOptions d = options(6, 2.0 / 60.0);
    d.start = (double)(last_title + 1) / 60.0;
    d.width = 160;
    d.height = 120;
    d.png_dir = path("f");
    run(d);
    // Frame 0 of the section is the last title frame: the title's white.
    // Frame 1 is the main scene's first: its background colour, the floor
    // only compiled.
    std::vector<uint8_t> title = read_png_rgb(path("f") + "/frame_000000.png", 160, 120);
    std::vector<uint8_t> scene = read_png_rgb(path("f") + "/frame_000001.png", 160, 120);
    ASSERT_FALSE(title.empty());
    ASSERT_FALSE(scene.empty());
    EXPECT_EQ(title[0], 255);
    EXPECT_EQ(title[1], 255);
    EXPECT_EQ(title[2], 255);
    // The World's start background, 0.3 0.2 0.1, in the corner.
    EXPECT_NEAR(scene[0], 77, 1);
    EXPECT_NEAR(scene[1], 51, 1);
    EXPECT_NEAR(scene[2], 26, 1);
    // No white floor cell anywhere: the floor's list is only compiled.
    for (size_t i = 0; i < scene.size(); i += 3)
        ASSERT_FALSE(scene[i] == 255 && scene[i + 1] == 255 && scene[i + 2] == 255) << i / 3;
}

TEST_F(CaptureTest, EscapeEndsAfterTheEndingAndAClickAtOnce)
{
    CaptureOptions o = options(9, 0.0);
    o.duration_given = false;
    o.no_video = true;
    o.escape_at = 50.0;
    o.trace_path = path("e.jsonl");
    CaptureStats stats = run(o);
    std::vector<std::string> lines = read_lines(o.trace_path);
    ASSERT_FALSE(lines.empty());
    // Every mouse runs down and spins away, about 1.8 s, then the show ends.
    double ended = (double)stats.end_sample / 44100.0;
    EXPECT_GT(ended, 50.5);
    EXPECT_LT(ended, 53.0);
    EXPECT_EQ(field(lines.back(), "mice"), 0);
    EXPECT_GT(field(lines[(size_t)(50 * 60) - 1], "mice"), 0) << "mice were there to send away";
    EXPECT_EQ(stats.audio_frames, stats.end_sample);

    // Escape during the title: no mouse to wait for, the next pass ends it.
    o.escape_at = 10.0;
    stats = run(o);
    EXPECT_EQ(stats.end_sample, 10 * 44100);
    EXPECT_EQ(stats.video_frames, 600);

    o.escape_at = -1.0;
    o.click_at = 40.0;
    stats = run(o);
    EXPECT_EQ(stats.end_sample, 40 * 44100);
    EXPECT_EQ(stats.video_frames, 2400) << "no frame at or after the click";
}

TEST_F(CaptureTest, HalfAnHourOfShowTimeStaysBoundedAndFinite)
{
    // Finite positions and colours are checked inside the run, every frame:
    // a value that is not fails it.
    CaptureOptions o = options(11, 1800.0);
    o.no_video = true;
    o.trace_path = path("long.jsonl");
    CaptureStats stats = run(o);
    EXPECT_EQ(stats.video_frames, 1800 * 60);
    EXPECT_EQ(stats.acts_played[0], 1);
    EXPECT_GE(stats.acts_played[1], 5);
    EXPECT_GE(stats.acts_played[2], 5);
    EXPECT_LE(stats.most_mice, 60);
    EXPECT_LE(stats.most_balls, 40);
    EXPECT_GT(stats.mice_allocated, 100);
    std::vector<std::string> lines = read_lines(o.trace_path);
    ASSERT_EQ(lines.size(), 1800u * 60u);
    EXPECT_EQ(field(lines.back(), "frame"), 1800 * 60 - 1);
}

// The show's data folder with its song at another tempo, for a fast song:
// a copy in the test's folder, which is the working folder while the
// record lives.
struct TempoFolder {
    std::string back;  // the working folder before
    TempoFolder(const std::string &dir, const char *tempo)
    {
        back = std::filesystem::current_path().string();
        std::filesystem::create_directory(dir + "/data");
        for (const auto &entry : std::filesystem::directory_iterator("data"))
            std::filesystem::copy_file(entry.path(),
                                       dir + "/data/" + entry.path().filename().string());
        std::string song = read_file("data/hiiri.txt");
        size_t at = song.find("bpm:125");
        EXPECT_NE(at, std::string::npos);
        song.replace(at, 7, std::string("bpm:") + tempo);
        std::ofstream(dir + "/data/hiiri.txt", std::ios::binary | std::ios::trunc) << song;
        std::filesystem::current_path(dir);
    }
    ~TempoFolder()
    {
        std::filesystem::current_path(back);
    }
};

TEST_F(CaptureTest, AFastSongHasEveryStepSeenAtAnyFrameRate)
{
    // At tempo 500 a step is 1323 audio frames, shorter than a frame at 24
    // or 2 frames a second: undrawn frames between the video's keep the
    // director on every step, and the title ends on the first frame that
    // sees step 255, as in the show.
    TempoFolder folder(dir, "500");
    for (int fps : {2, 24, 60}) {
        CaptureOptions o = options(1, 20.0);
        o.fps = fps;
        o.no_video = true;
        o.trace_path = path("fast.jsonl");
        run(o);
        std::vector<std::string> lines = read_lines(o.trace_path);
        size_t seen = 0, ended = 0;
        while (seen < lines.size() && field(lines[seen], "song_position") < 255)
            seen++;
        while (ended < lines.size() && field(lines[ended], "title_active") == 1)
            ended++;
        ASSERT_LT(seen, lines.size()) << fps;
        EXPECT_EQ(ended, seen) << fps << " fps: the title ends on another frame than step 255's";
    }
}

TEST_F(CaptureTest, ASongFasterThanTheDeviceBufferIsSeenAsTheShowSeesIt)
{
    // A step of one audio frame: the show's device mixes 1024 frames at a
    // time, so its director sees only every 1024th step, always one before
    // a 64-step boundary, and the title never ends. The capture mixes as the
    // device does and stays in the title too, at any frame rate.
    TempoFolder folder(dir, "2147483647");
    for (int fps : {24, 60, 75}) {
        CaptureOptions o = options(1, 10.0);
        o.fps = fps;
        o.no_video = true;
        o.trace_path = path("fastest.jsonl");
        CaptureStats stats = run(o);
        EXPECT_EQ(stats.acts_played[0], 1);
        EXPECT_EQ(stats.acts_played[1] + stats.acts_played[2], 0) << fps << " fps";
        std::vector<std::string> lines = read_lines(o.trace_path);
        ASSERT_EQ(lines.size(), 10u * fps);
        for (const std::string &line : lines) {
            ASSERT_EQ(field(line, "title_active"), 1) << fps << " fps: " << line;
            ASSERT_EQ(field(line, "song_position") % 1024, line == lines[0] ? 0 : 1023) << line;
        }
    }
}

}  // namespace
