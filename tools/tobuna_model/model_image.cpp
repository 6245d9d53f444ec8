// A model record as bytes, whole and exact, for the import that runs in a
// child process to hand its model back: every float as its bits, every
// index as read, names whole, the lists in their order, and the files the
// import read. It is not the dump format, which rounds coordinates to 16
// bits and bounds counts, indices and corners: a model comes back as the
// importer made it, before the options shape it. Read through the checked
// cursor, with every count checked against the bytes left.
#include "model_prepare.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The image's first bytes.
constexpr char IMAGE_TAG[4] = {'T', 'M', 'I', '1'};

// Writes four bytes, least significant first, whatever the host's byte order; the reader gets them
// back through dump_read_uint.
void put_uint(std::string *out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out->push_back((char)(uint8_t)(value >> (8 * i)));
}

// Stores the int's bits, so -1 is written as 0xFFFFFFFF and turns back into -1 through the
// reader's int cast.
void put_int(std::string *out, int value)
{
    put_uint(out, (uint32_t)value);
}

// Copies each float's bits rather than its value, so every float, NaN and infinity included, comes
// back bit for bit.
void put_floats(std::string *out, const float *values, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        uint32_t bits;
        memcpy(&bits, &values[i], sizeof bits);
        put_uint(out, bits);
    }
}

// A length prefix followed by the bytes, with no terminator; the reader adds one.
void put_text(std::string *out, const char *text, size_t length)
{
    put_uint(out, (uint32_t)length);
    out->append(text, length);
}

// The index of a record in its list, or -1 for none.
template <typename T>
int index_in(const T *head, const T *record)
{
    // Counts from 0 at the head. A null record, or one not in the list, gives -1, which the reader
    // turns back into null.
    int i = 0;
    for (const T *p = head; p; p = p->next, i++)
        if (p == record)
            return i;
    return -1;
}

template <typename T>
uint32_t list_length(const T *head)
{
    uint32_t n = 0;
    for (; head; head = head->next)
        n++;
    return n;
}

// The reading side: the cursor and whether every read so far fitted.
struct ImageRead {
    // Its failed flag, once set, makes every later step give up. The reading functions test it
    // rather than each value read.
    DumpCursor cursor;
    // The model whose lists the reader links new records into.
    Model *model;
};

size_t bytes_left(const ImageRead *r)
{
    return (size_t)(r->cursor.end - r->cursor.p);
}

// Always four bytes, matching put_uint.
uint32_t get_uint(ImageRead *r)
{
    return dump_read_uint(&r->cursor, 4);
}

// A count of items of at least item_bytes each, checked against the bytes
// left: the count, or 0 with the cursor failed.
uint32_t get_count(ImageRead *r, size_t item_bytes)
{
    // Rejects any count that the remaining bytes could not hold, before anything is allocated for
    // it. Example: items of at least 12 bytes with 100 bytes left allow 8, so a count of 9 fails.
    // An item_bytes of 0 skips the test.
    uint32_t n = get_uint(r);
    if (item_bytes > 0 && n > bytes_left(r) / item_bytes) {
        r->cursor.failed = 1;
        return 0;
    }
    return n;
}

void get_floats(ImageRead *r, float *out, size_t count)
{
    for (size_t i = 0; i < count; i++)
        out[i] = dump_read_float(&r->cursor);
}

// A name into a fixed array; a longer one fails the read.
void get_name(ImageRead *r, char *out)
{
    // The count is checked against the bytes left, so the n bytes copied below are present.
    uint32_t n = get_count(r, 1);
    // n must leave room for the terminator, so a name of MODEL_NAME_SIZE bytes or more fails.
    if (r->cursor.failed || n >= MODEL_NAME_SIZE) {
        r->cursor.failed = 1;
        out[0] = '\0';
        return;
    }
    memcpy(out, r->cursor.p, n);
    out[n] = '\0';
    r->cursor.p += n;
}

template <typename T>
T *new_record()
{
    // Zeroed memory leaves next and the other links null, so a record read only in part still ends
    // its list.
    return static_cast<T *>(calloc(1, sizeof(T)));
}

// Reads a pool of count triples.
bool get_pool(ImageRead *r, float **pool, int *count)
{
    // Each triple takes at least 12 bytes, and the INT32_MAX / 3 bound keeps 3 * count within an
    // int.
    uint32_t n = get_count(r, 12);
    if (r->cursor.failed || n > (uint32_t)INT32_MAX / 3)
        return false;
    *pool = static_cast<float *>(malloc(sizeof(float) * (3 * (size_t)n + 1)));
    if (!*pool)
        return false;
    *count = (int)n;
    get_floats(r, *pool, 3 * (size_t)n);
    return !r->cursor.failed;
}

bool get_materials(ImageRead *r, std::vector<Material *> *materials)
{
    // Each material needs at least 60 bytes: a 4-byte name length plus 14 floats (three colours of
    // 4 and two single values).
    uint32_t n = get_count(r, 4 + 14 * 4);
    // Records are appended through a pointer to the last next field, which keeps the image's
    // order.
    Material **link = &r->model->materials;
    for (uint32_t i = 0; i < n && !r->cursor.failed; i++) {
        auto *m = new_record<Material>();
        if (!m)
            return false;
        *link = m;
        link = &m->next;
        // The vector maps an image index to its record when groups name their material.
        materials->push_back(m);
        get_name(r, m->name);
        get_floats(r, m->ambient, 4);
        get_floats(r, m->diffuse, 4);
        get_floats(r, m->specular, 4);
        get_floats(r, &m->dissolve, 1);
        get_floats(r, &m->shininess, 1);
    }
    return !r->cursor.failed;
}

bool get_faces(ImageRead *r, ModelGroup *g)
{
    // Each face takes at least 4 bytes, for its corner count.
    uint32_t n = get_count(r, 4);
    ModelFace **link = &g->faces;
    for (uint32_t i = 0; i < n && !r->cursor.failed; i++) {
        auto *f = new_record<ModelFace>();
        if (!f)
            return false;
        *link = f;
        link = &f->next;
        // Each corner takes 8 bytes, one vertex and one normal index.
        uint32_t corners = get_count(r, 8);
        if (r->cursor.failed)
            return false;
        f->corner_count = (int)corners;
        // The extra slot means a face with no corners still gets non-null arrays.
        f->vertex_indices = static_cast<int *>(malloc(sizeof(int) * (corners + 1)));
        f->normal_indices = static_cast<int *>(malloc(sizeof(int) * (corners + 1)));
        if (!f->vertex_indices || !f->normal_indices)
            return false;
        // Indices are taken as read, without checking them against the pools. All vertex indices
        // come first, then all normal indices, as the writer puts them.
        for (uint32_t c = 0; c < corners; c++)
            f->vertex_indices[c] = (int)get_uint(r);
        for (uint32_t c = 0; c < corners; c++)
            f->normal_indices[c] = (int)get_uint(r);
    }
    return !r->cursor.failed;
}

bool get_objects(ImageRead *r, const std::vector<Material *> &materials)
{
    // An object takes at least 48 bytes: name length, kind, pivot, angle, three axis and three
    // point floats, and its group count.
    uint32_t n = get_count(r, 4 * 12);
    std::vector<ModelObject *> objects;
    // A pivot may name an object that comes later in the list, so the indices are kept until every
    // object exists.
    std::vector<int> pivots;
    ModelObject **link = &r->model->objects;
    for (uint32_t i = 0; i < n && !r->cursor.failed; i++) {
        auto *o = new_record<ModelObject>();
        if (!o)
            return false;
        *link = o;
        link = &o->next;
        objects.push_back(o);
        get_name(r, o->name);
        o->kind = (int)get_uint(r);
        pivots.push_back((int)get_uint(r));
        get_floats(r, &o->angle, 1);
        get_floats(r, o->axis, 3);
        get_floats(r, o->pivot_point, 3);
        // A group takes at least 12 bytes: name length, material and face count.
        uint32_t groups = get_count(r, 12);
        ModelGroup **group_link = &o->groups;
        for (uint32_t k = 0; k < groups && !r->cursor.failed; k++) {
            auto *g = new_record<ModelGroup>();
            if (!g)
                return false;
            *group_link = g;
            group_link = &g->next;
            // -1 for the display list, the one group field here that zeroed memory does not set.
            g->display_list = -1;
            get_name(r, g->name);
            int material = (int)get_uint(r);
            // An index past the materials read fails the image. Any negative index means no
            // material.
            if (material >= (int)materials.size())
                r->cursor.failed = 1;
            else
                g->material = material < 0 ? nullptr : materials[(size_t)material];
            if (!get_faces(r, g))
                return false;
        }
    }
    // Second pass: each kept pivot index becomes a pointer. A negative index means no pivot, and
    // one past the objects fails the image.
    for (size_t i = 0; i < objects.size() && !r->cursor.failed; i++) {
        if (pivots[i] >= (int)objects.size())
            r->cursor.failed = 1;
        else
            objects[i]->pivot = pivots[i] < 0 ? nullptr : objects[(size_t)pivots[i]];
    }
    return !r->cursor.failed;
}

}  // namespace

void model_image_write(const Model *model, const std::vector<std::string> &files, std::string *out)
{
    // The order of the fields must match model_image_read step for step: tag, lights, vertex pool,
    // normal pool, materials, objects with their groups and faces, then files.
    out->assign(IMAGE_TAG, sizeof IMAGE_TAG);
    put_int(out, model->has_lights);
    put_uint(out, (uint32_t)model->vertex_count);
    put_floats(out, model->vertices, 3 * (size_t)model->vertex_count);
    put_uint(out, (uint32_t)model->normal_count);
    put_floats(out, model->normals, 3 * (size_t)model->normal_count);
    put_uint(out, list_length(model->materials));
    for (const Material *m = model->materials; m; m = m->next) {
        put_text(out, m->name, strlen(m->name));
        put_floats(out, m->ambient, 4);
        put_floats(out, m->diffuse, 4);
        put_floats(out, m->specular, 4);
        put_floats(out, &m->dissolve, 1);
        put_floats(out, &m->shininess, 1);
    }
    put_uint(out, list_length(model->objects));
    for (const ModelObject *o = model->objects; o; o = o->next) {
        put_text(out, o->name, strlen(o->name));
        put_int(out, o->kind);
        // Pointers are written as list positions, since the parent rebuilds the records at new
        // addresses.
        put_int(out, index_in<ModelObject>(model->objects, o->pivot));
        put_floats(out, &o->angle, 1);
        put_floats(out, o->axis, 3);
        put_floats(out, o->pivot_point, 3);
        put_uint(out, list_length(o->groups));
        for (const ModelGroup *g = o->groups; g; g = g->next) {
            put_text(out, g->name, strlen(g->name));
            put_int(out, index_in<Material>(model->materials, g->material));
            put_uint(out, list_length(g->faces));
            for (const ModelFace *f = g->faces; f; f = f->next) {
                put_int(out, f->corner_count);
                for (int c = 0; c < f->corner_count; c++)
                    put_int(out, f->vertex_indices[c]);
                for (int c = 0; c < f->corner_count; c++)
                    put_int(out, f->normal_indices[c]);
            }
        }
    }
    // The files the import opened, which the parent gets back with the model.
    put_uint(out, (uint32_t)files.size());
    for (const std::string &file : files)
        put_text(out, file.data(), file.size());
}

int model_image_read(Model *model, std::vector<std::string> *files, const std::string &image)
{
    *model = Model{};
    files->clear();
    const auto *bytes = reinterpret_cast<const uint8_t *>(image.data());
    // The cursor spans the whole image with its failure flag clear.
    ImageRead r{{bytes, bytes + image.size(), 0}, model};
    // An image that is too short or has a different tag fails before anything is read.
    bool ok = image.size() >= sizeof IMAGE_TAG && memcmp(bytes, IMAGE_TAG, sizeof IMAGE_TAG) == 0;
    r.cursor.p += ok ? sizeof IMAGE_TAG : 0;
    std::vector<Material *> materials;
    // The comma expression stores has_lights and yields true. The chain stops at the first step
    // that fails, so later parts are never read from a misaligned cursor.
    ok = ok && (model->has_lights = (int)get_uint(&r), true) &&
         get_pool(&r, &model->vertices, &model->vertex_count) &&
         get_pool(&r, &model->normals, &model->normal_count) && get_materials(&r, &materials) &&
         get_objects(&r, materials);
    // Each file name takes at least 4 bytes, for its length.
    uint32_t n = ok ? get_count(&r, 4) : 0;
    for (uint32_t i = 0; ok && i < n; i++) {
        uint32_t length = get_count(&r, 1);
        ok = !r.cursor.failed;
        if (ok) {
            files->emplace_back(reinterpret_cast<const char *>(r.cursor.p), length);
            r.cursor.p += length;
        }
    }
    // Any bytes left after the file names also fail the read: the image must be used exactly.
    if (!ok || r.cursor.failed || r.cursor.p != r.cursor.end) {
        // Frees whatever records were linked before the failure, then clears the model again.
        model_free(model);
        *model = Model{};
        files->clear();
        return -1;
    }
    return 0;
}
