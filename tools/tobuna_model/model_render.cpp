// Pictures of models for people who make them: a PNG of one model, a PNG
// of one title frame and one of a main-scene frame.
#include "model_prepare.h"
#include "model_tool.h"
#include "offscreen.h"

#include "direction/camera.h"
#include "direction/direction.h"
#include "gl/gl_view.h"
#include "models/model_slots.h"
#include "models/title_scene.h"
#include "shell/shell.h"
#include "world/world.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace {

int parse_mode(const char *text, int *mode)
{
    // Only these three exact, lower-case words are accepted; any other text returns -1 and leaves
    // *mode as it was.
    std::string_view s = text;
    if (s == "outlined")
        *mode = DRAW_OUTLINED;
    else if (s == "solid")
        *mode = DRAW_SOLID;
    else if (s == "wire")
        *mode = DRAW_WIRE;
    else
        return -1;
    return 0;
}

int parse_size(const char *text, int *width, int *height)
{
    char tail;
    // The trailing %c catches anything after the height: "640x480" makes 2 conversions and passes,
    // while "640x480px" makes 3 and is refused. A refused value may already have been written into
    // *width or *height, and every caller returns at once when that happens.
    if (sscanf(text, "%dx%d%c", width, height, &tail) != 2 || *width < 1 || *height < 1 ||
        *width > 8192 || *height > 8192)
        return -1;
    return 0;
}

int parse_number(const char *text, double *value)
{
    char *end;
    *value = strtod(text, &end);
    // Empty text fails the *text test, and trailing characters fail the !*end test. strtod reads
    // "inf" and "nan", which isfinite then refuses. Because strtod skips leading white space, " 5"
    // is accepted.
    return *text && !*end && std::isfinite(*value) ? 0 : -1;
}

// A whole number low..high.
int parse_count(const char *text, int low, int high, int *value)
{
    double v;
    // The floor test refuses fractions. "2.5" fails, while "4.0" and "1e3" pass, since strtod
    // reads exponents.
    if (parse_number(text, &v) != 0 || v < low || v > high || v != std::floor(v))
        return -1;
    *value = (int)v;
    return 0;
}

// --msaa's value: 1, 2, 4 or 8 samples a pixel.
int parse_samples(const char *text, int *samples)
{
    // n & (n - 1) is zero only for powers of two, so of 1..8 only 1, 2, 4 and 8 pass. For example,
    // 6 & 5 = 4, so 6 is refused.
    return parse_count(text, 1, 8, samples) != 0 || (*samples & (*samples - 1)) != 0 ? -1 : 0;
}

int usage(const char *why)
{
    fprintf(stderr, "tobuna-model: %s (see tobuna-model --help)\n", why);
    // It returns TOOL_USAGE so that each command can end with return usage(...).
    return TOOL_USAGE;
}

}  // namespace

ModelFrame model_frame_of(const Model *model)
{
    double low[3], high[3];
    model_bounds(model, low, high);
    ModelFrame frame;
    frame.radius = 0.0;
    // The centre is the midpoint on each axis, and radius is the square root of the summed squared
    // half-extents, which is half the box diagonal. For example, a box from (0,0,0) to (2,4,4) has
    // half-extents 1, 2 and 2, which gives radius 3.
    for (int a = 0; a < 3; a++) {
        frame.centre[a] = 0.5 * (low[a] + high[a]);
        double half = 0.5 * (high[a] - low[a]);
        frame.radius += half * half;
    }
    // A box of zero extent gives radius 0, which would put the camera at distance 0. It is raised
    // to 1 instead.
    frame.radius = frame.radius > 0.0 ? std::sqrt(frame.radius) : 1.0;
    return frame;
}

namespace {

// Sets the projection, camera and light so that the frame's sphere fills
// the picture (at zoom 1), seen from yaw degrees around z and pitch
// degrees above.
void set_camera(const ModelView &view, const ModelFrame &frame)
{
    double radius = frame.radius;
    // The 30-degree field of view gives a 15-degree half angle, and a sphere of radius r just
    // touches the view's top and bottom at distance r / sin 15°. The factor 1.05 leaves a margin,
    // and a larger zoom moves the camera closer. For example, r = 1 at zoom 1 gives 1 / 0.2588 ×
    // 1.05 ≈ 4.06.
    double distance = radius / std::sin(15.0 * M_PI / 180.0) * 1.05 / view.zoom;

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The far plane at distance + 2r lies past the sphere's back at distance + r. The near plane
    // is 5% of the way to the camera target.
    gluPerspective(30.0, (double)view.width / view.height, distance * 0.05,
                   distance + 2.0 * radius);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat light_direction[4] = {0.3f, 0.6f, 1.0f, 0.0f};  // from the viewer's upper right
    // OpenGL transforms a light position by the modelview matrix current at this call, which is
    // the identity here. So the directional light (w = 0) stays fixed relative to the viewer for
    // any yaw and pitch.
    glLightfv(GL_LIGHT0, GL_POSITION, light_direction);
    // The vertices take these transforms in reverse order. First the centre moves to the origin,
    // then the model turns by yaw about scene z, then -90 degrees about x brings z to screen up.
    // After that, pitch tilts the model toward the viewer and the translation pushes it back by
    // distance.
    glTranslated(0.0, 0.0, -distance);
    glRotated(view.pitch, 1.0, 0.0, 0.0);
    glRotated(-90.0, 1.0, 0.0, 0.0);  // scene z up
    glRotated(-view.yaw, 0.0, 0.0, 1.0);
    glTranslated(-frame.centre[0], -frame.centre[1], -frame.centre[2]);
}

}  // namespace

void draw_model_view(Model *model, const ModelView &view, const ModelFrame &frame)
{
    glClearColor(0.8f, 0.8f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT, GL_FILL);
    // Outlined drawing is unlit. The other modes light with LIGHT0, whose direction set_camera
    // sets.
    if (view.mode == DRAW_OUTLINED) {
        glDisable(GL_LIGHTING);
    } else {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
    }
    set_camera(view, frame);
    model_draw(model, view.mode);
}

namespace {

int write_frame(const char *path, int width, int height)
{
    // This reads whatever the offscreen frame holds, so it must come after drawing and before
    // offscreen_close.
    std::vector<uint8_t> rgb = offscreen_read_rgb();
    std::string why;
    if (png_write_rgb(path, width, height, rgb.data(), -1, &why) != 0) {
        fprintf(stderr, "%s: cannot write the picture: %s\n", path, why.c_str());
        return TOOL_FAILED;
    }
    return TOOL_OK;
}

// The files in ./data that the title and the scene are drawn from.
constexpr const char *show_data_files[] = {
    "data/hiiri.dump",   "data/jalkapallo2.dump", "data/rantapallo.dump", "data/keilapallo.dump",
    "data/tennari.dump", "data/kube.dump",        "data/fontti.dump",     "data/hiiri.txt"};

// Whether a picture would replace one of the show's own files: 0 when not,
// -1 after the message.
int refuse_output_over_show(const char *output)
{
    // The shared check takes strings, so the fixed list of show files is copied into them.
    return refuse_output_over_input(
        output, std::vector<std::string>(std::begin(show_data_files), std::end(show_data_files)));
}

// Loads the show's models from ./data and opens a frame of that size with
// samples a pixel, seen through the filled view: 0, or -1 after its
// message. A driver that cannot give the samples draws with what it can,
// after a note.
int open_show_frame(int width, int height, int samples)
{
    // Whatever model fails to load, the message is reported under data/hiiri.dump.
    if (load_models() != 0) {
        fprintf(stderr, "data/hiiri.dump: %s\n", model_last_error());
        return -1;
    }
    if (offscreen_open(width, height, samples) != 0) {
        fprintf(stderr, "tobuna-model: %s\n", offscreen_error());
        return -1;
    }
    // Getting fewer samples than asked is only a note, and drawing goes on. The temporary string
    // from std::to_string lives until the end of the fprintf statement, so its c_str stays valid
    // there.
    if (offscreen_samples() != samples)
        fprintf(stderr, "tobuna-model: note: --msaa %d asked; this OpenGL draws %s\n", samples,
                offscreen_samples() > 1
                    ? (std::to_string(offscreen_samples()) + " samples a pixel").c_str()
                    : "without multisampling");
    gl_view_fill(width, height);
    return 0;
}

}  // namespace

int render_command(int argc, char **argv)
{
    ModelView view;
    const char *paths[2] = {nullptr, nullptr};
    int path_count = 0;
    ModelOptions options;
    for (int i = 0; i < argc; i++) {
        // Shared model options are tried first, and parse_model_option moves i past any value it
        // takes. An option given as the last argument fails has_value and falls through to the "-"
        // branch, while a lone "-" counts as a path.
        int taken = parse_model_option(argc, argv, &i, &options);
        if (taken < 0)
            return TOOL_USAGE;
        if (taken > 0)
            continue;
        std::string_view arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--mode" && has_value) {
            if (parse_mode(argv[++i], &view.mode) != 0)
                return usage("--mode takes outlined, solid or wire");
        } else if (arg == "--size" && has_value) {
            if (parse_size(argv[++i], &view.width, &view.height) != 0)
                return usage("--size takes WIDTHxHEIGHT, each 1 to 8192");
        } else if (arg == "--yaw" && has_value) {
            if (parse_number(argv[++i], &view.yaw) != 0)
                return usage("--yaw takes degrees");
        } else if (arg == "--pitch" && has_value) {
            if (parse_number(argv[++i], &view.pitch) != 0)
                return usage("--pitch takes degrees");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option for render, or an option without its value");
        } else if (path_count < 2) {
            paths[path_count++] = argv[i];
        } else {
            return usage("render takes FILE and OUT.png");
        }
    }
    if (path_count != 2)
        return usage("render takes FILE and OUT.png");

    // The first check runs before loading, so nothing is read when OUT.png names FILE. The second
    // check covers every file the load read, such as material libraries and buffers, which are
    // known only afterwards. The model is freed on that refusal.
    if (refuse_output_over_input(paths[1], {paths[0]}) != 0)
        return TOOL_USAGE;
    Model model{};
    std::vector<std::string> inputs;
    if (tool_load_model(&model, paths[0], options, &inputs) != 0)
        return TOOL_FAILED;
    if (refuse_output_over_input(paths[1], inputs) != 0) {
        model_free(&model);
        return TOOL_USAGE;
    }
    if (offscreen_open(view.width, view.height) != 0) {
        fprintf(stderr, "tobuna-model: %s\n", offscreen_error());
        model_free(&model);
        return TOOL_FAILED;
    }
    ModelFrame frame = model_frame_of(&model);
    draw_model_view(&model, view, frame);  // builds the display lists, so the outline shows
    draw_model_view(&model, view, frame);
    // The picture is the second drawing, after the display lists exist.
    int status = write_frame(paths[1], view.width, view.height);
    offscreen_close();
    model_free(&model);
    return status;
}

int title_command(int argc, char **argv)
{
    const char *path = nullptr;
    // A time of -1 marks --time as not given, and the check after the loop requires it.
    double time = -1.0;
    int flags = 0;
    int width = 640, height = 480;
    int samples = 4;
    for (int i = 0; i < argc; i++) {
        std::string_view arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--time" && has_value) {
            if (parse_number(argv[++i], &time) != 0 || time < 0.0)
                return usage("--time takes milliseconds");
        } else if (arg == "--flags" && has_value) {
            // The upper bound is the largest int, so the whole number fits flags.
            if (parse_count(argv[++i], 0, 2147483647, &flags) != 0)
                return usage("--flags takes a whole number 0 to 2147483647");
        } else if (arg == "--size" && has_value) {
            if (parse_size(argv[++i], &width, &height) != 0)
                return usage("--size takes WIDTHxHEIGHT, each 1 to 8192");
        } else if (arg == "--msaa" && has_value) {
            if (parse_samples(argv[++i], &samples) != 0)
                return usage("--msaa takes 1, 2, 4 or 8 samples a pixel");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option for title, or an option without its value");
        } else if (!path) {
            path = argv[i];
        } else {
            return usage("title takes one OUT.png");
        }
    }
    if (!path || time < 0.0)
        return usage("title takes OUT.png and --time MS");
    if (refuse_output_over_show(path) != 0)
        return TOOL_USAGE;

    if (open_show_frame(width, height, samples) != 0)
        return TOOL_FAILED;
    // The title assets for these flags are loaded before either draw.
    load_title_assets(flags);
    draw_title_scene(time, flags);  // builds the display lists
    draw_title_scene(time, flags);
    int status = write_frame(path, width, height);
    offscreen_close();
    return status;
}

namespace {

struct SceneOptions {
    int mice = 8, balls = 2, steps = 300;
    int camera = 1;
    bool follow_ball = false;
    // seed is kept as a double so that scene_command can check the whole range 0 to 4294967295
    // before it is cast to unsigned.
    double tilt = 0.0, glide = 1.0, seed = 1.0, view_height = 0.2;
    int width = 800, height = 600;
    int samples = 4;
};

// Fills the show's World: balls of every kind from the four side points,
// and mice at random spots on the floor, by turns a wanderer, a runner for
// the newest ball and a follower of the mouse before it.
void populate(const SceneOptions &options)
{
    // The cast is exact, because scene_command admits only whole numbers from 0 to 4294967295.
    srand((unsigned)options.seed);
    world_reset(&show_world, 1.0f, 1.0f);
    // Both arguments cycle through 0..3 with i, so ball 5 gets 1 and 1, and the balls repeat after
    // four.
    for (int i = 0; i < options.balls; i++)
        ball_create(&show_world, i % 4, i % 4);
    Mouse *last = nullptr;
    for (int i = 0; i < options.mice; i++) {
        // 1.6 × u − 0.8 maps u from 0..1 onto −0.8..0.8 on each axis.
        float x = (float)(1.6 * random_unit() - 0.8);
        float y = (float)(1.6 * random_unit() - 0.8);
        float heading = (float)(360.0 * random_unit());
        // The kinds cycle by i % 3: 0 is a wanderer, 1 a runner, and 2 a follower of last. last
        // moves only when a spawn succeeds, so after a failed spawn a follower takes an earlier
        // mouse, or nullptr when none has spawned yet.
        Mouse *m = i % 3 == 0   ? spawn_wanderer(&show_world, x, y, 0.0f, heading)
                   : i % 3 == 1 ? spawn_runner(&show_world, x, y, 0.0f, heading)
                                : spawn_follower(&show_world, x, y, 0.0f, heading, last);
        if (m)
            last = m;
    }
}

}  // namespace

int scene_command(int argc, char **argv)
{
    SceneOptions options;
    const char *path = nullptr;
    for (int i = 0; i < argc; i++) {
        std::string_view arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--mice" && has_value) {
            if (parse_count(argv[++i], 0, 1000, &options.mice) != 0)
                return usage("--mice takes a count 0 to 1000");
        } else if (arg == "--balls" && has_value) {
            if (parse_count(argv[++i], 0, 1000, &options.balls) != 0)
                return usage("--balls takes a count 0 to 1000");
        } else if (arg == "--steps" && has_value) {
            if (parse_count(argv[++i], 1, 1000000, &options.steps) != 0)
                return usage("--steps takes a count 1 to 1000000");
        } else if (arg == "--camera" && has_value) {
            if (parse_count(argv[++i], 0, 6, &options.camera) != 0)
                return usage("--camera takes a mode 0 to 6");
        } else if (arg == "--follow" && has_value) {
            std::string_view what = argv[++i];
            if (what != "mouse" && what != "ball")
                return usage("--follow takes mouse or ball");
            options.follow_ball = what == "ball";
        } else if (arg == "--tilt" && has_value) {
            if (parse_number(argv[++i], &options.tilt) != 0)
                return usage("--tilt takes degrees");
        } else if (arg == "--height" && has_value) {
            if (parse_number(argv[++i], &options.view_height) != 0)
                return usage("--height takes floor units");
        } else if (arg == "--glide" && has_value) {
            if (parse_number(argv[++i], &options.glide) != 0 || options.glide <= 0.0)
                return usage("--glide takes seconds above 0");
        } else if (arg == "--seed" && has_value) {
            if (parse_number(argv[++i], &options.seed) != 0 || options.seed < 0 ||
                options.seed > 4294967295.0 || options.seed != std::floor(options.seed))
                return usage("--seed takes a whole number 0 to 4294967295");
        } else if (arg == "--size" && has_value) {
            if (parse_size(argv[++i], &options.width, &options.height) != 0)
                return usage("--size takes WIDTHxHEIGHT, each 1 to 8192");
        } else if (arg == "--msaa" && has_value) {
            if (parse_samples(argv[++i], &options.samples) != 0)
                return usage("--msaa takes 1, 2, 4 or 8 samples a pixel");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option for scene, or an option without its value");
        } else if (!path) {
            path = argv[i];
        } else {
            return usage("scene takes one OUT.png");
        }
    }
    if (!path)
        return usage("scene takes OUT.png");
    if (refuse_output_over_show(path) != 0)
        return TOOL_USAGE;

    // The show's models and the GL frame must exist before the world is filled and the camera is
    // set.
    if (open_show_frame(options.width, options.height, options.samples) != 0)
        return TOOL_FAILED;
    populate(options);
    camera_set_mode(options.camera);
    camera_set_tilt_target((float)options.tilt);
    camera_set_height((float)options.view_height);
    // A ball is followed only when asked and when one exists; otherwise the first mouse in the
    // list is followed, along with its heading. With no mice and no ball chosen, nothing is set to
    // be followed.
    if (options.follow_ball && show_world.balls)
        camera_set_followed(&show_world.balls->position, nullptr);
    else if (show_world.mice)
        camera_set_followed(&show_world.mice->position, &show_world.mice->heading);
    camera_glide((float)options.glide);
    // Each step advances 1/SHOW_FRAME_RATE seconds, so steps/SHOW_FRAME_RATE seconds of the show
    // pass before the last frame is written.
    for (int i = 0; i < options.steps; i++)
        main_scene_frame(1.0f / (float)SHOW_FRAME_RATE);
    int status = write_frame(path, options.width, options.height);
    offscreen_close();
    return status;
}
