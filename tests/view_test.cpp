// The filled view at other shapes and sizes: the rule's numbers, round balls
// and unstretched mice and letters at 16:9, 21:9 and 9:16, outlines that
// grow with the picture, the design's frames at 4:3, and multisampled edges.
// Drawn offscreen with the show's models; one context for the whole run.
#include "direction/camera.h"
#include "direction/direction.h"
#include "gl/gl_view.h"
#include "models/model_slots.h"
#include "models/title_scene.h"
#include "offscreen.h"
#include "world/world.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ViewEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_EQ(chdir(TOBUNA_SOURCE_DIR), 0);
        ASSERT_EQ(offscreen_open(800, 600), 0) << offscreen_error();
        ASSERT_EQ(load_models(), 0) << model_last_error();
        load_title_assets(TITLE_BALL_MODE_BITS & 2);  // outlined footballs
    }
};

const auto *const environment = ::testing::AddGlobalTestEnvironment(new ViewEnvironment);

class ViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        gl_view_reset();
        world_release_records(&show_world);
        world_reset(&show_world, 1.0f, 1.0f);
        camera_reset();
    }
};

// A picture: RGB rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *at(int column, int row) const
    {
        return &rgb[3 * ((size_t)row * width + column)];
    }
};

// The pixels' extent.
struct Box {
    int count = 0;
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    void add(int column, int row)
    {
        count++;
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
    }
    double width() const
    {
        return right - left + 1;
    }
    double height() const
    {
        return bottom - top + 1;
    }
};

// Opens a surface of that size with samples a pixel, seen through the
// filled view.
void open_surface(int width, int height, int samples = 1)
{
    ASSERT_EQ(offscreen_open(width, height, samples), 0) << offscreen_error();
    gl_view_fill(width, height);
}

// The frame drawn; with TOBUNA_VIEW_PNG set to a folder, also written there
// as TEST-NAME_WxH_SUFFIX.png to be looked at.
Picture read_picture(int width, int height, const char *suffix)
{
    Picture p{width, height, offscreen_read_rgb()};
    if (const char *folder = getenv("TOBUNA_VIEW_PNG")) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        name += "_" + std::to_string(width) + "x" + std::to_string(height) + "_" + suffix;
        png_write_rgb((std::string(folder) + "/" + name + ".png").c_str(), width, height,
                      p.rgb.data());
    }
    return p;
}

// Where two pictures of one size differ.
Box difference(const Picture &a, const Picture &b)
{
    Box box;
    for (int r = 0; r < a.height; r++)
        for (int c = 0; c < a.width; c++)
            if (!std::equal(a.at(c, r), a.at(c, r) + 3, b.at(c, r)))
                box.add(c, r);
    return box;
}

// The main scene's overview settled over the floor, without the fence; its
// centre shows the floor point (0, -0.1).
void overview_without_fence()
{
    world_release_records(&show_world);
    world_reset(&show_world, 1.0f, 1.0f);
    show_world.show_arena = 0;
    camera_reset();
    camera_set_mode(CAMERA_OVERVIEW);
    camera_settle();
}

// A main-scene frame of the World as it is, after one that builds the
// display lists and the floor. The World is drawn before it is stepped, so
// what was put in it is drawn where it was put.
Picture scene_frame(int width, int height, const char *suffix)
{
    main_scene_frame(0.0f);
    main_scene_frame(0.0f);
    return read_picture(width, height, suffix);
}

// The shape of a thing at the middle of the view: what a frame with it
// shows that the same frame without it does not. put adds it to the World.
template <typename Put>
Box thing_at_centre(int width, int height, Put put)
{
    overview_without_fence();
    open_surface(width, height);
    Picture empty = scene_frame(width, height, "empty");
    srand(1);  // the same mouse, key turned alike, every time
    put();
    Picture with = scene_frame(width, height, "with");
    return difference(empty, with);
}

struct Shape {
    int width, height;
    int design_width, design_height;  // the 4:3 surface of the side it keeps
};

// 16:9, 21:9 and 9:16: the wider ones keep the 4:3 view's height, the taller
// one its width, and show the 4:3 picture of that side in their middle.
constexpr Shape shapes[] = {
    {1920, 1080, 1440, 1080},
    {2560, 1080, 1440, 1080},
    {1080, 1920, 1080, 810},
};

// The rule's numbers.

TEST_F(ViewTest, ExtentsWidenToTheSurfaceAndKeepTheDesignAt4By3)
{
    struct Case {
        int rule, width, height;
        double x, y;  // of the title's 1 x 0.75
        float line_scale;
    };
    const Case cases[] = {
        {VIEW_FIXED, 1920, 1080, 1.0, 0.75, 1.0f},  // the show's own window
        {VIEW_FILL, 800, 600, 1.0, 0.75, 1.0f},
        {VIEW_FILL, 1600, 1200, 1.0, 0.75, 2.0f},
        {VIEW_FILL, 640, 480, 1.0, 0.75, 0.8f},
        {VIEW_FILL, 1920, 1080, 0.75 * 16 / 9, 0.75, 1.8f},
        {VIEW_FILL, 3840, 2160, 0.75 * 16 / 9, 0.75, 3.6f},
        {VIEW_FILL, 2560, 1080, 0.75 * 2560 / 1080, 0.75, 1.8f},
        {VIEW_FILL, 1080, 1920, 1.0, 1920.0 / 1080, 1.35f},
        {VIEW_FILL, 1000, 1000, 1.0, 1.0, 1.25f},
    };
    for (const Case &c : cases) {
        if (c.rule == VIEW_FILL)
            gl_view_fill(c.width, c.height);
        else
            gl_view_reset();
        double x, y;
        gl_view_extents(1.0, 0.75, &x, &y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.width << "x" << c.height;
        EXPECT_DOUBLE_EQ(y, c.y) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(gl_view_line_scale(), c.line_scale) << c.width << "x" << c.height;
    }
    // Exactly, where the design's numbers must come out bit for bit.
    gl_view_fill(800, 600);
    EXPECT_EQ(gl_view_line_scale(), 1.0f);
    double x, y;
    gl_view_extents(4.0f / 3.0f, 1.0, &x, &y);
    EXPECT_EQ(x, (double)(4.0f / 3.0f));
    EXPECT_EQ(y, 1.0);
}

TEST_F(ViewTest, PerspectiveIsTheDesignsCallAt4By3AndWidenedElsewhere)
{
    struct Case {
        int width, height;
        double fovy, aspect;  // of the projection made
    };
    const Case cases[] = {
        {800, 600, 90.0, 4.0 / 3.0},
        {1600, 1200, 90.0, 4.0 / 3.0},
        {1920, 1080, 90.0, 16.0 / 9.0},
        {1080, 1920, 2.0 * std::atan(4.0 / 3.0 * 16.0 / 9.0) * 180.0 / M_PI, 9.0 / 16.0},
    };
    for (const Case &c : cases) {
        gl_view_fill(c.width, c.height);
        GLdouble made[16], expected[16];
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gl_view_perspective(90.0, 4.0f / 3.0f, 0.01, 1135.0);
        glGetDoublev(GL_PROJECTION_MATRIX, made);
        // gluPerspective's matrix: cot(fovy / 2) over the aspect, cot.
        double cot = 1.0 / std::tan(c.fovy / 2.0 * M_PI / 180.0);
        for (double &e : expected)
            e = 0.0;
        expected[0] = cot / c.aspect;
        expected[5] = cot;
        for (int i : {0, 5})
            EXPECT_NEAR(made[i], expected[i], 1e-5) << c.width << "x" << c.height << " " << i;
    }
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// Shapes.

TEST_F(ViewTest, ABallAtTheMiddleIsRoundAtEveryShapeAndSizedByTheKeptSide)
{
    auto put_ball = [] {
        Ball *ball = ball_create(&show_world, BALL_KIND_TENNIS, 0);
        ASSERT_NE(ball, nullptr);
        ball->position = Vec3{0.0f, -0.1f, 0.0f};
        ball->radius = 0.12f;
        ball->heading = 0.0f;
        ball->roll = 0.0f;
    };
    for (const Shape &s : shapes) {
        Box design = thing_at_centre(s.design_width, s.design_height, put_ball);
        ASSERT_GT(design.count, 1000);
        EXPECT_NEAR(design.width() / design.height(), 1.0, 0.03);
        Box ball = thing_at_centre(s.width, s.height, put_ball);
        EXPECT_NEAR(ball.width() / ball.height(), 1.0, 0.03) << s.width << "x" << s.height;
        EXPECT_NEAR(ball.height() / design.height(), 1.0, 0.03) << s.width << "x" << s.height;
        // In the middle of the view.
        EXPECT_NEAR((ball.left + ball.right) / 2.0, s.width / 2.0, 2.0);
        EXPECT_NEAR((ball.top + ball.bottom) / 2.0, s.height / 2.0, 2.0);
    }
}

TEST_F(ViewTest, AMouseKeepsItsProportionsAtEveryShape)
{
    for (float heading : {0.0f, 90.0f}) {
        auto put_mouse = [heading] {
            ASSERT_NE(spawn_wanderer(&show_world, 0.0f, -0.1f, 0.0f, heading), nullptr);
        };
        for (const Shape &s : shapes) {
            Box design = thing_at_centre(s.design_width, s.design_height, put_mouse);
            ASSERT_GT(design.count, 300);
            Box mouse = thing_at_centre(s.width, s.height, put_mouse);
            EXPECT_NEAR(mouse.width() / design.width(), 1.0, 0.03)
                << s.width << "x" << s.height << " heading " << heading;
            EXPECT_NEAR(mouse.height() / design.height(), 1.0, 0.03)
                << s.width << "x" << s.height << " heading " << heading;
        }
    }
}

// The pixels of the title's letters, whose unlit colour is the font's.
Box letters_of(const Picture &p)
{
    const float *d = font_model.objects->groups->material->diffuse;
    const int yellow[3] = {(int)std::lround(d[0] * 255.0), (int)std::lround(d[1] * 255.0),
                           (int)std::lround(d[2] * 255.0)};
    Box box;
    for (int r = 0; r < p.height; r++) {
        for (int c = 0; c < p.width; c++) {
            const uint8_t *px = p.at(c, r);
            if (std::abs(px[0] - yellow[0]) <= 1 && std::abs(px[1] - yellow[1]) <= 1 &&
                std::abs(px[2] - yellow[2]) <= 1)
                box.add(c, r);
        }
    }
    return box;
}

TEST_F(ViewTest, TheTitlesLettersAreNotStretchedAtAnyShape)
{
    // "by" near the middle, clear of the balls and in front of the mice.
    const double time = 15100.0;
    const int flags = 2;
    auto title = [&](int width, int height) {
        open_surface(width, height);
        draw_title_scene(time, flags);
        draw_title_scene(time, flags);
        return letters_of(read_picture(width, height, "title"));
    };
    for (const Shape &s : shapes) {
        Box design = title(s.design_width, s.design_height);
        ASSERT_GT(design.count, 2000);
        Box word = title(s.width, s.height);
        EXPECT_NEAR(word.width() / design.width(), 1.0, 0.03) << s.width << "x" << s.height;
        EXPECT_NEAR(word.height() / design.height(), 1.0, 0.03) << s.width << "x" << s.height;
    }
}

TEST_F(ViewTest, AWiderOrTallerViewShowsThe4By3PictureOfItsKeptSideInItsMiddle)
{
    auto frame = [](int width, int height) {
        srand(1);
        overview_without_fence();
        show_world.show_arena = 1;
        open_surface(width, height);
        spawn_wanderer(&show_world, 0.3f, 0.2f, 0.0f, 30.0f);
        ball_create(&show_world, BALL_KIND_FOOTBALL, 1)->position = Vec3{-0.3f, 0.1f, 0.0f};
        return scene_frame(width, height, "frame");
    };
    for (const Shape &s : shapes) {
        Picture design = frame(s.design_width, s.design_height);
        Picture wide = frame(s.width, s.height);
        int left = (s.width - s.design_width) / 2, top = (s.height - s.design_height) / 2;
        int differing = 0;
        for (int r = 0; r < design.height; r++)
            for (int c = 0; c < design.width; c++)
                differing +=
                    !std::equal(design.at(c, r), design.at(c, r) + 3, wide.at(left + c, top + r));
        // The same picture but for pixels the projection's rounding moves.
        EXPECT_LT(differing, design.width * design.height / 200) << s.width << "x" << s.height;
    }
}

// Sizes.

// The black pixels of a picture: the outline's, where nothing else is black.
int black_pixels(const Picture &p)
{
    int n = 0;
    for (size_t i = 0; i < p.rgb.size(); i += 3)
        n += p.rgb[i] == 0 && p.rgb[i + 1] == 0 && p.rgb[i + 2] == 0;
    return n;
}

TEST_F(ViewTest, OutlinesAreTwiceAsThickInAPictureTwiceAsHigh)
{
    // A beach ball, which has no black of its own, on a floor cell: the
    // outline ring's pixels over its length give its thickness.
    auto outline = [](int width, int height) {
        overview_without_fence();
        open_surface(width, height);
        Ball *ball = ball_create(&show_world, BALL_KIND_BEACH, 0);
        ball->position = Vec3{0.1f, 0.0f, 0.0f};
        ball->radius = 0.15f;
        Picture p = scene_frame(width, height, "ball");
        return black_pixels(p) / (double)height;  // the ring's length grows with the height
    };
    double small = outline(800, 600), large = outline(1600, 1200);
    ASSERT_GT(small, 0.5);
    EXPECT_NEAR(large / small, 2.0, 0.2);
}

// The design at 4:3 and multisampling.

TEST_F(ViewTest, TheFilledViewAt800By600IsTheDesignsFrame)
{
    auto frame = [](bool filled) {
        srand(1);
        overview_without_fence();
        show_world.show_arena = 1;
        EXPECT_EQ(offscreen_open(800, 600), 0);
        if (filled)
            gl_view_fill(800, 600);
        else
            gl_view_reset();
        spawn_wanderer(&show_world, 0.3f, 0.2f, 0.0f, 30.0f);
        ball_create(&show_world, BALL_KIND_FOOTBALL, 1)->position = Vec3{-0.3f, 0.1f, 0.0f};
        Picture p = scene_frame(800, 600, filled ? "filled" : "fixed");
        draw_title_scene(9000.0, 2);
        draw_title_scene(9000.0, 2);
        Picture t = read_picture(800, 600, filled ? "title_filled" : "title_fixed");
        p.rgb.insert(p.rgb.end(), t.rgb.begin(), t.rgb.end());
        return p.rgb;
    };
    std::vector<uint8_t> fixed_first = frame(false);
    EXPECT_TRUE(frame(true) == fixed_first);
}

TEST_F(ViewTest, MultisampledEdgesAreBlendedInteriorsKeptAndFramesRepeatable)
{
    const int width = 800, height = 600;
    auto frame = [&](int samples) {
        srand(1);
        overview_without_fence();
        show_world.show_arena = 1;
        open_surface(width, height, samples);
        spawn_wanderer(&show_world, 0.3f, 0.2f, 0.0f, 30.0f);
        ball_create(&show_world, BALL_KIND_FOOTBALL, 1)->position = Vec3{-0.3f, 0.1f, 0.0f};
        return scene_frame(width, height, samples > 1 ? "msaa" : "plain");
    };
    Picture plain = frame(1);
    Picture smooth = frame(4);
    ASSERT_GT(offscreen_samples(), 1) << "no multisampling in this OpenGL";
    EXPECT_TRUE(smooth.rgb == frame(4).rgb) << "two multisampled frames differ";

    // Interiors: every pixel whose 5 x 5 neighbourhood is of one colour
    // without multisampling is that colour with it. Edges: pixels that differ
    // take colours between their neighbours', most of them none of the
    // plain frame's own colours.
    int interiors = 0, interiors_changed = 0, edges = 0, blended = 0;
    for (int r = 2; r < height - 2; r++) {
        for (int c = 2; c < width - 2; c++) {
            const uint8_t *p = plain.at(c, r);
            bool uniform = true;
            for (int dr = -2; dr <= 2 && uniform; dr++)
                for (int dc = -2; dc <= 2 && uniform; dc++)
                    uniform = std::equal(p, p + 3, plain.at(c + dc, r + dr));
            const uint8_t *s = smooth.at(c, r);
            bool changed = !std::equal(p, p + 3, s);
            if (uniform) {
                interiors++;
                interiors_changed += changed;
            } else if (changed) {
                edges++;
                // Between the darkest and the lightest of the plain 3 x 3.
                int low = 255 * 3, high = 0;
                for (int dr = -1; dr <= 1; dr++) {
                    for (int dc = -1; dc <= 1; dc++) {
                        const uint8_t *q = plain.at(c + dc, r + dr);
                        low = std::min(low, q[0] + q[1] + q[2]);
                        high = std::max(high, q[0] + q[1] + q[2]);
                    }
                }
                int sum = s[0] + s[1] + s[2];
                blended += sum > low && sum < high;
            }
        }
    }
    EXPECT_GT(interiors, width * height / 2);
    EXPECT_EQ(interiors_changed, 0);
    EXPECT_GT(edges, 1000);
    EXPECT_GT(blended, edges / 2);
}

}  // namespace
