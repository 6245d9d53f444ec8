/*
 * Tests the dump writer: the little-endian integers and floats it writes, the scale chosen from
 * the largest coordinate and the truncation of coordinates to that scale, and how parse and write
 * reverse the lists. The tests also cover the refusal of models the format cannot hold, with no
 * file left behind and a reason in model_last_error. Models come from three sources: Points for
 * bare vertex pools, DumpImage for byte images that are parsed, and pool_model for calloc'd pools
 * at the format's limits. save writes to a temporary file and returns its bytes.
 */
#include "dump_image.h"
#include "models/model_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string temp_path(const char *name)
{
    // The process id keeps files of runs that overlap apart.
    return (std::filesystem::temp_directory_path() /
            ("tobuna-" + std::to_string(getpid()) + "-" + name))
        .string();
}

std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator reads the raw bytes, NULs included. A file that cannot be opened gives
    // an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Saves the model and returns the file's bytes.
std::vector<uint8_t> save(const Model &model)
{
    std::string path = temp_path("save.dump");
    // EXPECT rather than ASSERT, so that a failed save still returns whatever bytes were read.
    EXPECT_EQ(model_save_dump(&model, path.c_str()), 0) << model_last_error();
    std::vector<uint8_t> bytes = read_file(path);
    std::filesystem::remove(path);
    return bytes;
}

// A model of loose vertices, no normals, no objects.
struct Points {
    std::vector<float> v;
    Model model()
    {
        return Model{v.data(), nullptr, (int)(v.size() / 3), 0, 0, nullptr, nullptr};
    }
};

// Writing 0x12345678 with width 2 gives 78 56, keeping only the low bytes, and width 4 gives 78 56
// 34 12. -2.0f is 0xC0000000 and is written as 00 00 00 C0.
TEST(DumpWrite, UintsLeastSignificantByteFirstAndOnlyTheLowBytes)
{
    std::string path = temp_path("uint.bin");
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    dump_write_uint(f, 0x12345678, 2);
    dump_write_uint(f, 0x12345678, 4);
    dump_write_float(f, -2.0f);
    fclose(f);
    std::vector<uint8_t> expected = {0x78, 0x56, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(read_file(path), expected);
    std::filesystem::remove(path);
}

// The first two bytes hold the scale, 0x7FFF = 32767, the same as for an all-zero model.
TEST(DumpWrite, EmptyModelIsElevenBytes)
{
    Model empty{};
    std::vector<uint8_t> expected = {0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0x71};
    EXPECT_EQ(save(empty), expected);
}

// With largest magnitude 1 the scale is 16383 (FF 3F). 1.0 becomes 16383, and -1.0 becomes -16383
// (0xC001, written 01 C0). 0.5 gives 8191.5, which truncates to 8191 (0x1FFF, written FF 1F).
TEST(DumpWrite, UnitVertexGetsScale16383AndTruncatesTowardZero)
{
    Points p{{1.0f, -1.0f, 0.5f}};
    std::vector<uint8_t> bytes = save(p.model());
    std::vector<uint8_t> expected = {0xFF, 0x3F, 1,    0, 0, 0, 0xFF, 0x3F, 0x01,
                                     0xC0, 0xFF, 0x1F, 0, 0, 0, 0,    0x71};
    EXPECT_EQ(bytes, expected);
    Model back{};
    ASSERT_EQ(model_parse_dump(&back, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(back.vertices[0], 1.0f);
    EXPECT_EQ(back.vertices[1], -1.0f);
    EXPECT_EQ(back.vertices[2], 8191.0f / 16383.0f);  // 0.49996948
    model_free(&back);

    Points half{{-0.5f, 1.0f, 0.0f}};
    bytes = save(half.model());
    // -0.5 × 16383 = -8191.5, which truncates toward zero to -8191 = 0xE001.
    EXPECT_EQ(bytes[6], 0x01);  // -8191, not -8192
    EXPECT_EQ(bytes[7], 0xE0);
}

// Only the largest absolute coordinate sets the scale, so -100 gives the same scale as 100.
TEST(DumpWrite, ScaleFromTheLargestMagnitude)
{
    struct {
        std::vector<float> v;
        unsigned scale;
    } cases[] = {
        {{100.0f, 0.0f, -3.0f}, 324},
        {{0.0f, -100.0f, 0.0f}, 324},  // the magnitude of a negative value
        {{32766.0f, 0.0f, 0.0f}, 1},
        {{0.0f, 0.0f, 0.0f}, 32767},
    };
    for (auto &c : cases) {
        Points p{c.v};
        std::vector<uint8_t> bytes = save(p.model());
        // Reads the scale as the little-endian 16-bit value at the start of the file.
        EXPECT_EQ(bytes[0] | bytes[1] << 8, (int)c.scale);
    }
}

// Reads a dump image, writes it, and returns the written bytes.
std::vector<uint8_t> rewrite(const std::vector<uint8_t> &bytes, Model *out = nullptr)
{
    Model m{};
    EXPECT_EQ(model_parse_dump(&m, bytes.data(), bytes.size()), 0) << model_last_error();
    std::vector<uint8_t> written = save(m);
    if (out)
        *out = m;
    else
        model_free(&m);
    return written;
}

// Parsing reverses the lists and writing keeps list order, so one rewrite gives reversed lists and
// a second rewrite gives back the image's exact bytes. The header's scale of 16383 is reproduced
// because the largest coordinate is 16383/16383 = 1.
TEST(DumpWrite, RoundTripReversesListsAndTwoRoundTripsGiveTheSameBytes)
{
    DumpImage d;
    d.header(16383, {16383, 0, -8191, 0, 16383, 100, -16383, -5, 0, 7, 7, 7},
             {0, 0, 16383, 0, 16383, 0});
    d.material("first", 0.25f).material("second", 0.75f);
    d.object("pivot_tail").group("marker", "second", {{0, 1, 2}, {0, 1, 2, 3}});
    d.object("tail")
        .group("a", "first", {{0, 1, 2}})
        .group("b", "second", {{3, 2, 1, 0}, {1, 2, 3}});
    d.end();
    Model once{};
    std::vector<uint8_t> written = rewrite(d.bytes, &once);
    EXPECT_EQ(rewrite(written), d.bytes);  // reversed twice, same scale

    Model twice{};
    ASSERT_EQ(model_parse_dump(&twice, written.data(), written.size()), 0);
    EXPECT_STREQ(once.objects->name, "tail");
    EXPECT_STREQ(twice.objects->name, "pivot_tail");
    EXPECT_STREQ(twice.materials->name, "first");
    EXPECT_STREQ(twice.objects->next->groups->name, "a");
    // The object with the pivot_ name is relinked as the pivot of tail on each read.
    EXPECT_EQ(twice.objects->next->pivot, twice.objects);
    model_free(&once);
    model_free(&twice);
}

// Each coordinate read back may differ from the original by less than one step of 1/scale.
TEST(DumpWrite, CoordinatesComeBackWithinOneOverTheScale)
{
    Points p{{0.7f, -0.3f, 0.123456f, 0.0f, 0.69f, -0.7f}};
    Model m = p.model();
    std::vector<uint8_t> bytes = save(m);
    float scale = (float)(bytes[0] | bytes[1] << 8);
    Model back{};
    ASSERT_EQ(model_parse_dump(&back, bytes.data(), bytes.size()), 0);
    for (size_t i = 0; i < p.v.size(); i++)
        EXPECT_LT(std::fabs(back.vertices[i] - p.v[i]), 1.0f / scale) << i;
    model_free(&back);
}

TEST(DumpWrite, ModelsOutsideTheFormatAreRefusedAndNothingIsWritten)
{
    // Build each broken model from a valid one read from an image.
    DumpImage d;
    // The image has scale 1, three vertices, one normal and a single triangle, so vertex index 3
    // is out of range. vertices[4], the y of the second vertex, is set to 32767 in the magnitude
    // case.
    d.header(1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 0, 1}).material("m");
    d.object("o").group("g", "m", {{0, 1, 2}}).end();
    struct {
        const char *what;
        void (*breakit)(Model *);
        const char *reason;
    } cases[] = {
        {"no material", [](Model *m) { m->objects->groups->material = nullptr; },
         "has no material"},
        {"vertex index", [](Model *m) { m->objects->groups->faces->vertex_indices[1] = 3; },
         "vertex index 3"},
        {"normal index", [](Model *m) { m->objects->groups->faces->normal_indices[0] = -1; },
         "normal index -1"},
        {"magnitude", [](Model *m) { m->vertices[4] = 32767.0f; }, "magnitude above 32766"},
        {"not a number", [](Model *m) { m->vertices[0] = NAN; }, "not a finite number"},
        {"diffuse not a number", [](Model *m) { m->materials->diffuse[0] = NAN; },
         "material \"m\" has a value that is not a finite number in its diffuse colour (Kd)"},
        {"ambient infinite", [](Model *m) { m->materials->ambient[3] = -INFINITY; },
         "its ambient colour (Ka)"},
        {"specular infinite", [](Model *m) { m->materials->specular[2] = INFINITY; },
         "its specular colour (Ks)"},
        {"dissolve", [](Model *m) { m->materials->dissolve = NAN; }, "its dissolve (d)"},
        {"shininess", [](Model *m) { m->materials->shininess = INFINITY; }, "its shininess (Ns)"},
        {"corners", [](Model *m) { m->objects->groups->faces->corner_count = 256; }, "256 corners"},
        {"pivot without group",
         [](Model *m) {
             m->objects->kind = OBJECT_PIVOT;
             m->objects->groups = nullptr;
         },
         "no group"},
        {"light without face",
         [](Model *m) {
             m->objects->kind = OBJECT_LIGHT;
             m->objects->groups->faces->corner_count = 0;
         },
         "no face"},
    };
    std::string path = temp_path("refused.dump");
    for (auto &c : cases) {
        Model m{};
        ASSERT_EQ(model_parse_dump(&m, d.bytes.data(), d.bytes.size()), 0);
        ModelGroup *group = m.objects->groups;
        // The group pointer and the face are saved, then put back before model_free, so the free
        // walks the structures exactly as they were parsed.
        ModelFace saved = *group->faces;
        c.breakit(&m);
        EXPECT_EQ(model_save_dump(&m, path.c_str()), -1) << c.what;
        // A refused model leaves no file at the path.
        EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
        EXPECT_NE(std::string(model_last_error()).find(c.reason), std::string::npos)
            << c.what << ": " << model_last_error();
        m.objects->groups = group;
        *group->faces = saved;
        model_free(&m);
    }
}

// A model of one triangle in one group, its pools of the given sizes and
// the triangle's last corner at the last vertex and normal.
Model *pool_model(int vertices, int normals, int faces)
{
    auto *m = static_cast<Model *>(calloc(1, sizeof(Model)));
    m->vertex_count = vertices;
    m->normal_count = normals;
    m->vertices = static_cast<float *>(calloc(3 * (size_t)vertices, sizeof(float)));
    m->normals = static_cast<float *>(calloc(3 * (size_t)normals, sizeof(float)));
    m->materials = static_cast<Material *>(calloc(1, sizeof(Material)));
    strcpy(m->materials->name, "m");
    m->objects = static_cast<ModelObject *>(calloc(1, sizeof(ModelObject)));
    m->objects->kind = OBJECT_MESH;
    strcpy(m->objects->name, "o");
    ModelGroup *g = m->objects->groups = static_cast<ModelGroup *>(calloc(1, sizeof(ModelGroup)));
    strcpy(g->name, "g");
    g->material = m->materials;
    for (int i = 0; i < faces; i++) {
        auto *f = static_cast<ModelFace *>(calloc(1, sizeof(ModelFace)));
        f->corner_count = 3;
        f->vertex_indices = static_cast<int *>(calloc(3, sizeof(int)));
        f->normal_indices = static_cast<int *>(calloc(3, sizeof(int)));
        f->vertex_indices[2] = vertices - 1;
        f->normal_indices[2] = normals - 1;
        f->next = g->faces;
        g->faces = f;
    }
    return m;
}

TEST(DumpWrite, PoolsAndGroupsBeyondTheFormatAreNamedAsLimits)
{
    struct {
        int vertices, normals, faces;
        const char *reason;  // empty: storable
    } cases[] = {
        {65536, 65536, 65535, ""},
        {65537, 3, 1, "65537 vertices; a dump model holds at most 65536"},
        {3, 70000, 1, "70000 normals; a dump model holds at most 65536"},
        {3, 3, 65536,
         "group \"g\" of object \"o\" has 65536 faces; a dump group holds at most 65535"},
    };
    for (auto &c : cases) {
        Model *m = pool_model(c.vertices, c.normals, c.faces);
        EXPECT_EQ(model_check_storable(m), c.reason[0] ? -1 : 0) << c.reason;
        // On success the check leaves model_last_error empty.
        EXPECT_EQ(std::string(model_last_error()), c.reason);
        model_free(m);
        free(m);
    }
}

// A null model and a path in a directory that does not exist both return -1.
TEST(DumpWrite, NoModelOrNoFile)
{
    EXPECT_EQ(model_save_dump(nullptr, temp_path("none.dump").c_str()), -1);
    Model empty{};
    EXPECT_EQ(model_save_dump(&empty, "/nonexistent-dir/x.dump"), -1);
}

}  // namespace
