// The renderer, text and title scene, drawn into an offscreen context and
// checked by their pixels and the OpenGL state they leave.
#include "models/model_files.h"
#include "models/model_draw.h"
#include "models/text.h"
#include "models/model_slots.h"
#include "models/title_scene.h"
#include "offscreen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Side of the square offscreen framebuffer in pixels. With the fixture's glOrtho of -3..3, one
// pixel covers 6/64 ≈ 0.094 scene units.
constexpr int size = 64;

// A cube of side 2 around the origin with the outward faces wound
// counter-clockwise, as one object in one group.
std::string cube_obj(const char *object, const char *material)
{
    // Vertex indices are absolute within the whole OBJ text. A second cube appended by
    // concatenation therefore reuses vertices 1-8 and sits in the same place. The linked test
    // below numbers its extra vertices from 9 for the same reason.
    return std::string("v -1 -1 -1\nv 1 -1 -1\nv -1 1 -1\nv 1 1 -1\n"
                       "v -1 -1 1\nv 1 -1 1\nv -1 1 1\nv 1 1 1\n"
                       "vn -1 0 0\nvn 1 0 0\nvn 0 -1 0\nvn 0 1 0\nvn 0 0 -1\nvn 0 0 1\n") +
           "o " + object + "\ng " + object + "\nusemtl " + material + "\n" +
           "f 1//1 5//1 7//1 3//1\nf 2//2 4//2 8//2 6//2\nf 1//3 2//3 6//3 5//3\n"
           "f 3//4 7//4 8//4 4//4\nf 1//5 3//5 4//5 2//5\nf 5//6 6//6 8//6 7//6\n";
}

// Three materials. Only green carries ambient and specular values, and the light test reads them
// back as GL_AMBIENT and GL_SPECULAR of a placed light.
const char *colours_mtl = "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nKa 0.1 0.2 0.3\n"
                          "Ks 0.4 0.5 0.6\nnewmtl blue\nKd 0 0 1\n";

// Prepends the mtllib line and hands the parser writable, NUL-terminated copies of both the OBJ
// and the MTL text, since it takes plain char pointers.
void parse(Model *m, const std::string &obj)
{
    std::string source = "mtllib colours.mtl\n" + obj;
    std::vector<char> text(source.begin(), source.end());
    text.push_back('\0');
    std::vector<char> mtl(colours_mtl, colours_mtl + strlen(colours_mtl) + 1);
    ASSERT_EQ(model_parse_obj(m, text.data(), mtl.data(), nullptr), 0) << model_last_error();
}

class RenderTest : public ::testing::Test {
protected:
    // Each test gets a fresh offscreen context. The ortho view spans 6 units across and 20 deep,
    // so a rotated side-2 cube fits whole.
    void SetUp() override
    {
        ASSERT_EQ(offscreen_open(size, size), 0) << offscreen_error();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-3, 3, -3, 3, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        // Resets the fill mode explicitly because an outlined draw leaves back faces in GL_LINE
        // mode, as StateEachModeLeavesBehind checks.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        clear();
    }
    void TearDown() override
    {
        model_free(&model);
        offscreen_close();
    }
    // A white background lets a test prove that nothing was drawn by finding every pixel still
    // 255,255,255.
    static void clear()
    {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // A view of the cube that shows three faces and a hexagonal outline.
    static void turn()
    {
        // Starts from the identity so repeated calls never accumulate rotation.
        glLoadIdentity();
        glRotatef(30, 1, 0, 0);
        glRotatef(40, 0, 1, 0);
    }
    // Counts pixels exactly equal to the given colour in packed RGB bytes. A trailing partial
    // pixel is ignored.
    static int count(const std::vector<uint8_t> &rgb, uint8_t r, uint8_t g, uint8_t b)
    {
        int n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += rgb[i] == r && rgb[i + 1] == g && rgb[i + 2] == b;
        return n;
    }
    // Value-initialised, so TearDown's model_free also runs on tests that never parse into it.
    Model model{};
};

// Draws twice. The first outlined draw compiles the display list and shows only the red fill with
// no black. The second adds the black silhouette.
TEST_F(RenderTest, FirstOutlinedDrawCompilesAndFillsTheSecondAddsTheOutline)
{
    parse(&model, cube_obj("box", "red"));
    turn();
    model_draw(&model, DRAW_OUTLINED);
    std::vector<uint8_t> first = offscreen_read_rgb();
    EXPECT_GT(count(first, 255, 0, 0), 400);
    EXPECT_EQ(count(first, 0, 0, 0), 0);
    EXPECT_NE(model.objects->groups->display_list, -1);

    clear();
    model_draw(&model, DRAW_OUTLINED);
    std::vector<uint8_t> second = offscreen_read_rgb();
    EXPECT_GT(count(second, 0, 0, 0), 60);  // a 4-pixel silhouette around the fill
    // Only around the silhouette: every black pixel lies within the line's
    // width of the background of the first picture.
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const uint8_t *p = &second[3 * (y * size + x)];
            if (p[0] != 0 || p[1] != 0 || p[2] != 0)
                continue;
            bool near_background = false;
            for (int dy = -3; dy <= 3; dy++)
                for (int dx = -3; dx <= 3; dx++) {
                    int yy = y + dy, xx = x + dx;
                    // Tests the green channel because the red fill has green 0 and the white
                    // background has green 255. A black pixel passes if any pixel in its 7×7
                    // window was background in the first picture, or lies off the image.
                    near_background |= yy < 0 || yy >= size || xx < 0 || xx >= size ||
                                       first[3 * (yy * size + xx) + 1] == 255;
                }
            EXPECT_TRUE(near_background) << x << ", " << y;
        }
    }
}

// Two cubes, so the state checked is what remains after more than one group has been drawn.
TEST_F(RenderTest, StateEachModeLeavesBehind)
{
    parse(&model, cube_obj("box", "red") + cube_obj("other", "blue"));
    // Lighting and a 3-pixel line width are set beforehand to show that the outlined draw
    // overrides both.
    glEnable(GL_LIGHTING);
    glLineWidth(3.0f);
    model_draw(&model, DRAW_OUTLINED);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint value[2];
    glGetIntegerv(GL_CULL_FACE_MODE, value);
    EXPECT_EQ(value[0], GL_BACK);
    glGetIntegerv(GL_POLYGON_MODE, value);
    EXPECT_EQ(value[0], GL_FILL);  // front
    EXPECT_EQ(value[1], GL_LINE);  // back
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_LINE));
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat f[4];
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, f);
    EXPECT_EQ(f[0], 0.0f);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, f);
    EXPECT_EQ(f[0], 0.0f);
    glGetFloatv(GL_LINE_WIDTH, f);
    EXPECT_EQ(f[0], 1.0f);
    // Only red and blue are compared. Red's diffuse is 1,0,0 and blue's is 0,0,1, so these two
    // channels tell the groups apart.
    glGetFloatv(GL_CURRENT_COLOR, f);  // the diffuse of the last group drawn, "box"'s
    const float *last = model_find_object(&model, "box")->groups->material->diffuse;
    EXPECT_EQ(f[0], last[0]);
    EXPECT_EQ(f[2], last[2]);

    // Wire mode turns culling off, and solid mode turns it back on. A final GL error check covers
    // all three modes.
    model_draw(&model, DRAW_WIRE);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    glGetFloatv(GL_LINE_WIDTH, f);
    EXPECT_EQ(f[0], 1.0f);
    model_draw(&model, DRAW_SOLID);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// An object whose name starts with pivot_ is never drawn in any mode. It also changes no GL state:
// culling, line width and current colour keep the values set here, and no display list is
// compiled.
TEST_F(RenderTest, PivotObjectsAloneDrawNothingAndChangeNothing)
{
    parse(&model, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\no pivot_a\ng g\nusemtl red\n"
                  "f 1//1 2//1 3//1\nf 1//1 2//1 3//1 4//1\n");
    glColor3f(0.25f, 0.5f, 0.75f);
    glLineWidth(3.0f);
    for (int mode : {DRAW_OUTLINED, DRAW_SOLID, DRAW_WIRE}) {
        model_draw(&model, mode);
        EXPECT_EQ(count(offscreen_read_rgb(), 255, 255, 255), size * size);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        GLfloat f[4];
        glGetFloatv(GL_LINE_WIDTH, f);
        EXPECT_EQ(f[0], 3.0f);
        glGetFloatv(GL_CURRENT_COLOR, f);
        EXPECT_EQ(f[1], 0.5f);
        EXPECT_EQ(model.objects->groups->display_list, -1);
    }
}

// A model with n light objects, each aimed by its face's one corner, and a
// mesh.
std::string lights_obj(int n)
{
    // Vertex 1 is the one corner of every lamp's single-vertex face and becomes the light
    // position. The box's face repeats vertex 2, so it covers no area.
    std::string text = "v 0.5 0.25 1\nv -1 -1 -1\nvn 0 0 1\n";
    for (int i = 0; i < n; i++)
        text += "o point" + std::to_string(i) + "\ng lamp\nusemtl green\nf 1//1\n";
    return text + "o box\ng box\nusemtl red\nf 2//1 2//1 2//1\n";
}

TEST_F(RenderTest, LightsArePlacedInWireAndOutlinedButNotInSolid)
{
    // All eight lights are enabled first, so the test shows that drawing disables the ones it does
    // not place.
    parse(&model, lights_obj(1));
    for (int i = 0; i < 8; i++)
        glEnable(GL_LIGHT0 + i);
    model_draw(&model, DRAW_WIRE);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    for (int i = 1; i < 8; i++)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
    GLfloat v[4];
    // The light takes its values from the lamp's green material: diffuse 0,1,0 with alpha 1,
    // ambient blue 0.3 and specular red 0.4.
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[3], 1.0f);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[0], 0.4f);
    // A w of 0 makes this a directional light in OpenGL. A cutoff of 180 is the GL value for a
    // light that is not a spotlight.
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);  // eye space; the modelview is the identity
    EXPECT_EQ(v[0], 0.5f);
    EXPECT_EQ(v[1], 0.25f);
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(v[3], 0.0f);
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, v);
    EXPECT_EQ(v[0], 180.0f);

    // If the light index carried over between draws, the second pass would enable GL_LIGHT1.
    for (int i = 0; i < 2; i++) {  // each model draw starts again at GL_LIGHT0
        model_draw(&model, DRAW_OUTLINED);
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
        EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    }

    // Solid mode places no lights and leaves all eight disabled.
    model_draw(&model, DRAW_SOLID);
    for (int i = 0; i < 8; i++)
        EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
}

TEST_F(RenderTest, ANinthLightIsNotPlaced)
{
    // Nine lamps fill GL_LIGHT0 to GL_LIGHT7. The error check shows the ninth is dropped rather
    // than passed as an enum beyond GL_LIGHT7.
    parse(&model, lights_obj(9));
    model_draw(&model, DRAW_WIRE);
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0 + i)) << i;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(RenderTest, LinkedObjectAtAngleZeroDrawsWhereAnUnlinkedOneDoes)
{
    Model linked{};
    parse(&model, cube_obj("box", "red"));
    // pivot_box adds a triangle on vertices 9-11 and a quad on vertices 12-15. Its presence gives
    // the object box a non-null pivot.
    parse(&linked, cube_obj("box", "red") +
                       "v 0.5 0.25 0\nv 0.5 2 0.125\nv 0.5 2 -0.125\nv 0.25 2 0\nv 0.75 2 0\n"
                       "v 0.75 2.25 0\nv 0.25 2.25 0\no pivot_box\ng m\nusemtl red\n"
                       "f 9//1 10//1 11//1\nf 12//1 13//1 14//1 15//1\n");
    ASSERT_NE(model_find_object(&linked, "box")->pivot, nullptr);
    // Draws twice because the first outlined draw of a model only fills.
    auto picture = [&](Model *m) {
        clear();
        turn();
        model_draw(m, DRAW_OUTLINED);
        model_draw(m, DRAW_OUTLINED);
        return offscreen_read_rgb();
    };
    EXPECT_EQ(picture(&linked), picture(&model));
    // A nonzero angle turns the linked box about its pivot, so the picture must differ from the
    // unlinked one.
    model_find_object(&linked, "box")->angle = 30.0f;
    EXPECT_NE(picture(&linked), picture(&model));
    model_free(&linked);
}

TEST_F(RenderTest, GroupsWithoutAMaterialAreSkipped)
{
    parse(&model, cube_obj("box", "red") + cube_obj("bare", "blue"));
    // With no material, the group is skipped in every mode. Its display list stays -1 and no GL
    // error is raised.
    model_find_object(&model, "bare")->groups->material = nullptr;
    for (int mode : {DRAW_OUTLINED, DRAW_SOLID, DRAW_WIRE})
        model_draw(&model, mode);
    EXPECT_EQ(model_find_object(&model, "bare")->groups->display_list, -1);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(RenderTest, DrawMouseSetsTheBodyColourAndTheKeyAndTailAngles)
{
    // mouse_model is a global slot, so it is emptied before being filled with test objects.
    model_free(&mouse_model);
    parse(&mouse_model, cube_obj("body", "red") + "g eyes\nusemtl blue\nf 1//1 2//1 3//1\n" +
                            cube_obj("key", "green") + cube_obj("tail", "green"));
    // A second material named like the body's, used by another object only.
    const float blue_before = model_find_object(&mouse_model, "body")->groups->material->diffuse[2];
    // The body object's second group is the eyes group, with material blue. Renaming that material
    // to "ruumis" shows that draw_mouse recolours by material name. The body's first group keeps
    // its red material's blue component unchanged.
    Material *ruumis = model_find_object(&mouse_model, "body")->groups->next->material;
    snprintf(ruumis->name, sizeof ruumis->name, "ruumis");
    draw_mouse(1.0f, 0.7f, 0.5f, 10.0);
    EXPECT_EQ(ruumis->diffuse[0], 1.0f);
    EXPECT_EQ(ruumis->diffuse[1], 0.7f);
    EXPECT_EQ(ruumis->diffuse[2], 0.5f);
    EXPECT_EQ(ruumis->diffuse[3], 1.0f);
    EXPECT_EQ(model_find_object(&mouse_model, "body")->groups->material->diffuse[2], blue_before);
    // The key angle equals the last argument. With 10 passed, the tail is set to -15.
    EXPECT_EQ(model_find_object(&mouse_model, "key")->angle, 10.0f);
    EXPECT_EQ(model_find_object(&mouse_model, "tail")->angle, -15.0f);
    model_free(&mouse_model);
    // The global slot is reset to an empty model before the next parse.
    mouse_model = Model{};

    // Without body, key or tail the rest is still drawn.
    parse(&mouse_model, cube_obj("head", "red"));
    clear();
    draw_mouse(0.0f, 0.0f, 1.0f, 5.0);
    draw_mouse(0.0f, 0.0f, 1.0f, 5.0);
    EXPECT_GT(count(offscreen_read_rgb(), 255, 0, 0), 100);
    model_free(&mouse_model);
    mouse_model = Model{};
}

TEST_F(RenderTest, BallKindsOutsideTheTableDrawNothing)
{
    // All four ball slots hold the same red cube, so any drawn ball shows up as red pixels.
    for (Model *slot :
         {&beach_ball_model, &football_model, &tennis_ball_model, &bowling_ball_model})
        parse(slot, cube_obj("ball", "red"));
    // Kinds 4 and -1 fall outside 0..3. They draw nothing and leave culling off.
    draw_ball(4);
    draw_ball(-1);
    EXPECT_EQ(count(offscreen_read_rgb(), 255, 255, 255), size * size);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    for (int kind = 0; kind < 4; kind++) {
        clear();
        draw_ball(kind);
        EXPECT_GT(count(offscreen_read_rgb(), 255, 0, 0), 100) << kind;
    }
}

// Where the red fill of a row of glyphs begins and ends, in scene units
// (the view is 6 units across).
void red_extent(const std::vector<uint8_t> &rgb, double *left, double *right)
{
    // Finds the leftmost and rightmost columns containing pure red pixels, meaning R 255 and G 0.
    // The right edge uses hi + 1 to reach the far side of the last pixel. For example, column 32
    // maps to 32 × 6/64 − 3 = 0.0.
    int lo = size, hi = -1;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            if (rgb[3 * (y * size + x)] == 255 && rgb[3 * (y * size + x) + 1] == 0) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    *left = lo * 6.0 / size - 3.0;
    *right = (hi + 1) * 6.0 / size - 3.0;
}

TEST_F(RenderTest, TextAdvancesAndCentres)
{
    model_free(&font_model);
    // Glyphs "b" and "y": unit squares at the origin.
    parse(&font_model, "v 0 0 0\nv 0.5 0 0\nv 0.5 0.5 0\nv 0 0.5 0\nvn 0 0 1\n"
                       "o b\ng g\nusemtl red\nf 1//1 2//1 3//1 4//1\n"
                       "o y\ng g\nusemtl red\nf 1//1 2//1 3//1 4//1\n");
    // Halving the modelview doubles the visible span, so extents are doubled back. At 12 units
    // across, one pixel is 0.1875 units, hence the 0.2 tolerance.
    glScalef(0.5f, 0.5f, 0.5f);  // 12 units across
    double left, right;
    draw_text("by", 0);
    red_extent(offscreen_read_rgb(), &left, &right);
    EXPECT_NEAR(left * 2, 0.0, 0.2);
    // Each glyph advances 1.1 and is 0.5 wide, so "by" ends at 1.1 + 0.5 = 1.6.
    EXPECT_NEAR(right * 2, 1.6, 0.2);  // the second glyph starts 1.1 along

    clear();
    draw_text("b?b y", 1);  // length 5: starts at -2.75; "?" is not in the font
    red_extent(offscreen_read_rgb(), &left, &right);
    EXPECT_NEAR(left * 2, -2.75, 0.2);
    // With centring, the start is −5 × 1.1 / 2 = −2.75. The "?" and the space still advance
    // without drawing. The last glyph, y, sits at index 4 and ends at −2.75 + 4.4 + 0.5 = 2.15.
    EXPECT_NEAR(right * 2, -2.75 + 4 * 1.1 + 0.5, 0.2);

    clear();
    // Neither a space nor a character missing from the font draws anything.
    draw_glyph(' ');
    draw_glyph('?');
    EXPECT_EQ(count(offscreen_read_rgb(), 255, 255, 255), size * size);
    model_free(&font_model);
    font_model = Model{};
}

TEST(TitleLayout, BallsAtTheStart)
{
    struct {
        int i;
        double x, y;
    } cases[] = {{0, -5.0, -4.0}, {1, -2.0, 1.0}, {2, 1.0, 4.0}};
    for (auto &c : cases) {
        TitlePlacement p = title_ball_placement(0.0, 0, c.i);
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.i;
        EXPECT_DOUBLE_EQ(p.y, c.y) << c.i;
        EXPECT_EQ(p.z, 1.5);
        EXPECT_EQ(p.turn, 0.0);
    }
    // Bit 0x04 reverses the travel and the spin.
    TitlePlacement forward = title_ball_placement(1000.0, 0, 1);
    TitlePlacement back = title_ball_placement(1000.0, 0x04, 1);
    EXPECT_DOUBLE_EQ(forward.x, -back.x);
    // At time 1000 the turn has reached −200 going forward and +200 when reversed.
    EXPECT_DOUBLE_EQ(forward.turn, -200.0);
    EXPECT_DOUBLE_EQ(back.turn, 200.0);
    // The y value at time 3000 matches that at time 0.
    EXPECT_DOUBLE_EQ(title_ball_placement(3000.0, 0, 0).y, title_ball_placement(0.0, 0, 0).y);
}

TEST(TitleLayout, BallModes)
{
    EXPECT_EQ(title_ball_mode(0x00), DRAW_WIRE);
    EXPECT_EQ(title_ball_mode(0x01), DRAW_SOLID);
    EXPECT_EQ(title_ball_mode(0x02), DRAW_OUTLINED);
    // When bit 0x02 is set, the mode is outlined even with 0x01 also set.
    EXPECT_EQ(title_ball_mode(0x07), DRAW_OUTLINED);
}

TEST(TitleLayout, CreditSlotsAndTheirSlide)
{
    struct {
        double x;
        const char *word;
    } words[] = {{0, nullptr},     {5999.9, nullptr}, {6000, "tobuna"},     {11999, "tobuna"},
                 {12000, "by"},    {18000, "kov"},    {24000, "trolvenki"}, {29999, "trolvenki"},
                 {30000, nullptr}, {100000, nullptr}};
    for (auto &w : words) {
        const char *word = title_word(w.x);
        if (w.word)
            EXPECT_STREQ(word, w.word) << w.x;
        else
            EXPECT_EQ(word, nullptr) << w.x;
    }
    // The word's x within its slot starts at 14 and ends near −12. The motion is not monotonic: 4
    // at 7200, 6 at 8400, 1 at 9000 and −4 at 9600.
    EXPECT_NEAR(title_word_x(6000), 14.0, 1e-9);
    EXPECT_NEAR(title_word_x(9000), 1.0, 1e-9);
    EXPECT_NEAR(title_word_x(11999), -12.0, 0.01);
    EXPECT_NEAR(title_word_x(7200), 4.0, 1e-9);
    EXPECT_NEAR(title_word_x(8400), 6.0, 1e-9);
    EXPECT_NEAR(title_word_x(9600), -4.0, 1e-9);
    EXPECT_DOUBLE_EQ(title_word_nod(0.0), 10.0);
}

TEST(TitleLayout, MiceSpacedAroundTheirLoopAndTheirColours)
{
    // Each offset is 30·j mod 42, for example j = 4 gives 120 − 84 = 36. That spaces the seven
    // mice around a loop 42 units long, running from x = 21 down to −21.
    const double offsets[7] = {0, 30, 18, 6, 36, 24, 12};
    for (int j = 0; j < 7; j++) {
        TitlePlacement p = title_mouse_placement(0.0, 0, j);
        EXPECT_DOUBLE_EQ(p.x, 21.0 - offsets[j]) << j;
        EXPECT_EQ(p.y, -1.0);
        // Each mouse sits one unit further back than the one before it.
        EXPECT_EQ(p.z, -3.0 - j);
        EXPECT_EQ(p.turn, 270.0);
        // Bit 0x40 mirrors the x position and faces the mice the other way, at 90 rather than 270.
        TitlePlacement q = title_mouse_placement(0.0, 0x40, j);
        EXPECT_DOUBLE_EQ(q.x, offsets[j] - 21.0);
        EXPECT_EQ(q.turn, 90.0);
    }
    double rgb[3];
    // With bit 0x20, mouse 0 is 0.5, 0.7, 1.0 and mouse 6 has red 0.7. Without the bit, mouse 6
    // has red 1.0 and blue 0.7.
    title_mouse_colour(0x20, 0, rgb);
    EXPECT_EQ(rgb[0], 0.5);
    EXPECT_EQ(rgb[1], 0.7);
    EXPECT_EQ(rgb[2], 1.0);
    title_mouse_colour(0x20, 6, rgb);
    EXPECT_NEAR(rgb[0], 0.7, 1e-15);
    title_mouse_colour(0x00, 6, rgb);
    EXPECT_EQ(rgb[0], 1.0);
    EXPECT_NEAR(rgb[2], 0.7, 1e-15);
}

TEST(TitleFrame, LettersInTheMiddleOnWhite)
{
    // Changing to the source directory lets load_models find its asset files by relative path.
    ASSERT_EQ(chdir(TOBUNA_SOURCE_DIR), 0);
    ASSERT_EQ(load_models(), 0);
    load_title_assets(0);
    const int w = 160, h = 120;
    ASSERT_EQ(offscreen_open(w, h), 0) << offscreen_error();
    // Time 9000 falls in the "tobuna" slot, where title_word_x is 1.0, so the letters lie near the
    // middle. The scene is drawn twice so the outlines appear after the first outlined draw
    // compiles.
    draw_title_scene(9000.0, 0);
    draw_title_scene(9000.0, 0);
    std::vector<uint8_t> rgb = offscreen_read_rgb();
    auto pixel = [&](int x, int y) { return &rgb[3 * (y * w + x)]; };
    EXPECT_EQ(pixel(2, h - 3)[0], 255);  // the background, below everything
    EXPECT_EQ(pixel(2, h - 3)[1], 255);
    EXPECT_EQ(pixel(2, h - 3)[2], 255);
    int black = 0;
    for (int y = h / 3; y < 2 * h / 3; y++)
        for (int x = w / 4; x < 3 * w / 4; x++)
            black += pixel(x, y)[0] == 0 && pixel(x, y)[1] == 0 && pixel(x, y)[2] == 0;
    EXPECT_GT(black, 50);  // the outlines of the letters
    // This plain TEST opens its own context at 160×120 and closes it, since it does not use the
    // fixture.
    offscreen_close();
}

}  // namespace
