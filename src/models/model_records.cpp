// Object kinds, pivots, lookup and release, shared by every loader.
#include "models/model_local.h"

#include "files/file_read.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

// Each failure overwrites it; vsnprintf cuts a longer message to 511 bytes and a NUL.
static char last_error[512];  // reason of the last failed load or save

const char *model_last_error()
{
    return last_error;
}

void model_set_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(last_error, sizeof last_error, format, args);
    va_end(args);
}

void model_clear_error()
{
    last_error[0] = '\0';
}

bool model_read_file(const char *path, std::string *bytes)
{
    // 256 MiB, 268435456 bytes; longer files come back as FILE_TOO_LARGE.
    constexpr size_t largest = 256u << 20;
    switch (file_read_whole(path, largest, bytes)) {
    case FILE_READ_OK:
        return true;
    case FILE_NOT_REGULAR:
        model_set_error("not a regular file");
        return false;
    case FILE_TOO_LARGE:
        model_set_error("file of over 256 MiB");
        return false;
    case FILE_CANNOT_READ:
        model_set_error(errno == ENOMEM ? "no memory for the file" : "cannot read");
        return false;
    default:
        // Any other result is taken as a failed open and is reported with strerror of errno.
        model_set_error("cannot open: %s", strerror(errno));
        return false;
    }
}

// Releases and then zeroes the model, so a failed load leaves a valid empty model; loaders can
// return its -1 directly.
int model_fail(Model *model)
{
    model_free(model);
    *model = Model{};
    return -1;
}

int model_object_kind(const char *name)
{
    // Only the prefix counts, underscore included: "pivot_door" is a pivot, but "pivot" alone is a
    // mesh.
    if (strncmp(name, "pivot_", 6) == 0)
        return OBJECT_PIVOT;
    if (strncmp(name, "point", 5) == 0)
        return OBJECT_LIGHT;
    return OBJECT_MESH;
}

static const float *vertex_at(const Model *model, int index)
{
    return model->vertices + 3 * index;
}

// The marker mesh of a pivot is a triangle, whose tip (the corner opposite
// its strictly shortest edge) is the pivot point, and a polygon of more
// corners, whose centre is the far end of the axis.
void model_compute_pivot(Model *model, ModelObject *pivot)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    float tip[3] = {0.0f, 0.0f, 0.0f};
    // Only the first triangle sets the tip; later triangles are passed over.
    int triangle_seen = 0;

    ModelGroup *group = pivot->groups;
    // Only the head group is read; with no group or no faces, pivot_point and axis both come out
    // zero.
    for (ModelFace *face = group ? group->faces : nullptr; face; face = face->next) {
        int n = face->corner_count;
        if (n > 3) {
            // The sums run on from face to face; with one polygon this is
            // its centroid.
            for (int i = 0; i < n; i++) {
                const float *v = vertex_at(model, face->vertex_indices[i]);
                sum[0] += v[0];
                sum[1] += v[1];
                sum[2] += v[2];
            }
            sum[0] /= (float)n;
            sum[1] /= (float)n;
            sum[2] /= (float)n;
        } else if (n == 3 && !triangle_seen) {
            triangle_seen = 1;
            const float *a = vertex_at(model, face->vertex_indices[0]);
            const float *b = vertex_at(model, face->vertex_indices[1]);
            const float *c = vertex_at(model, face->vertex_indices[2]);
            auto squared = [](const float *p, const float *q) {
                float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
                return dx * dx + dy * dy + dz * dz;
            };
            // Squared lengths order the edges as true lengths do, so no square root is needed; l0
            // is edge ab, l1 is bc and l2 is ca.
            float l0 = squared(a, b), l1 = squared(b, c), l2 = squared(c, a);
            // The corner opposite the strictly shortest edge is the tip; a tie for shortest
            // matches no branch and keeps a.
            const float *t = a;
            if (l1 < l0 && l1 < l2)
                t = a;
            else if (l2 < l0 && l2 < l1)
                t = b;
            else if (l0 < l1 && l0 < l2)
                t = c;
            memcpy(tip, t, sizeof tip);
        }
    }
    for (int i = 0; i < 3; i++) {
        pivot->pivot_point[i] = tip[i];
        // The axis runs from the tip to the polygon centre; with no polygon it is the negated tip.
        pivot->axis[i] = sum[i] - tip[i];
    }
}

void model_link_pivots(Model *model)
{
    char key[MODEL_NAME_SIZE + 1];  // "_" and an object's name
    for (ModelObject *p = model->objects; p; p = p->next) {
        if (p->kind != OBJECT_PIVOT)
            continue;
        model_compute_pivot(model, p);
        for (ModelObject *o = model->objects; o; o = o->next) {
            // An object that is already linked keeps the first pivot, in list order, whose name
            // contains its key.
            if (o->kind == OBJECT_PIVOT || o->pivot)
                continue;
            key[0] = '_';
            memcpy(key + 1, o->name, sizeof o->name);
            // Forcing the last byte to NUL keeps key a string even when the copied name fills its
            // whole array.
            key[MODEL_NAME_SIZE] = '\0';
            // A substring match: "pivot_lid" links object "lid", and "pivot_big_lid" links "lid",
            // "big" and "big_lid".
            if (strstr(p->name, key))
                o->pivot = p;
        }
    }
}

ModelObject *model_find_object(Model *model, const char *name)
{
    // When names are duplicated, the object nearest the list head wins.
    for (ModelObject *o = model->objects; o; o = o->next)
        if (strcmp(o->name, name) == 0)
            return o;
    return nullptr;
}

void model_free(Model *model)
{
    if (!model)
        return;
    for (Material *m = model->materials; m;) {
        Material *next = m->next;
        free(m);
        m = next;
    }
    for (ModelObject *o = model->objects; o;) {
        for (ModelGroup *g = o->groups; g;) {
            for (ModelFace *f = g->faces; f;) {
                ModelFace *next = f->next;
                free(f->vertex_indices);
                free(f->normal_indices);
                free(f);
                f = next;
            }
            ModelGroup *next = g->next;
            free(g);
            g = next;
        }
        ModelObject *next = o->next;
        free(o);
        o = next;
    }
    // The Model itself is not freed and its fields keep stale pointers; callers that reuse it zero
    // it, as model_fail does.
    free(model->vertices);
    free(model->normals);
}
