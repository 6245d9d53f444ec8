// The dump format's limits, named as limits: the model's count, the
// format's bound, and what to try.
#include "model_prepare.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double HEADROOM = 0.9;  // a suggested face budget aims this far under a bound

// Triangles the faces of a group make when fanned.
long group_triangles(const ModelGroup *g)
{
    long n = 0;
    for (const ModelFace *f = g->faces; f; f = f->next)
        n += f->corner_count > 2 ? f->corner_count - 2 : 0;
    return n;
}

long model_triangles(const Model *model)
{
    long n = 0;
    for (const ModelObject *o = model->objects; o; o = o->next)
        for (const ModelGroup *g = o->groups; g; g = g->next)
            n += group_triangles(g);
    return n;
}

// A face budget rounded down to two significant digits.
long round_budget(double faces)
{
    if (faces < 100)
        return faces < 1 ? 1 : (long)faces;
    double step = std::pow(10.0, std::floor(std::log10(faces)) - 1);
    return (long)(std::floor(faces / step) * step);
}

// "(try --max-faces N)" for a model whose count is over its bound by that
// ratio, N in triangles, as the simplifier counts them.
std::string max_faces_hint(const Model *model, double count, double bound)
{
    long faces = round_budget((double)model_triangles(model) * HEADROOM * bound / count);
    return "--max-faces " + std::to_string(faces);
}

// A scale that brings a largest magnitude m within the bound: 1, 2 or 5
// times a power of ten.
std::string scale_hint(double m)
{
    double want = HEADROOM * DUMP_MAX_MAGNITUDE / m;
    double power = std::pow(10.0, std::floor(std::log10(want)));
    double scale = want >= 5 * power ? 5 * power : want >= 2 * power ? 2 * power : power;
    char text[64];
    snprintf(text, sizeof text, "--scale %g", scale);
    return text;
}

// Largest magnitude of the vertices, and that after centring them.
void magnitudes(const Model *model, double *m, double *centred)
{
    double low[3], high[3];
    model_bounds(model, low, high);
    *m = 0;
    *centred = 0;
    for (int axis = 0; axis < 3; axis++) {
        *m = std::fmax(*m, std::fmax(std::fabs(low[axis]), std::fabs(high[axis])));
        *centred = std::fmax(*centred, (high[axis] - low[axis]) / 2);
    }
}

}  // namespace

int check_dump_limits(const Model *model, const char *path, const ModelOptions &options)
{
    constexpr int POOL_BOUND = DUMP_MAX_INDEX + 1;
    if (model->vertex_count > POOL_BOUND) {
        fprintf(stderr, "%s: %d vertices; a dump model holds at most %d (try %s)\n", path,
                model->vertex_count, POOL_BOUND,
                max_faces_hint(model, model->vertex_count, POOL_BOUND).c_str());
        return -1;
    }
    if (model->normal_count > POOL_BOUND) {
        std::string hint = max_faces_hint(model, model->normal_count, POOL_BOUND);
        if (options.normals == NORMALS_FLAT)
            hint = "--normals smooth, or " + hint;
        fprintf(stderr, "%s: %d normals; a dump model holds at most %d (try %s)\n", path,
                model->normal_count, POOL_BOUND, hint.c_str());
        return -1;
    }
    for (const ModelObject *o = model->objects; o; o = o->next) {
        for (const ModelGroup *g = o->groups; g; g = g->next) {
            for (const ModelFace *f = g->faces; f; f = f->next) {
                if (f->corner_count > DUMP_MAX_CORNERS) {
                    fprintf(stderr,
                            "%s: a face of group \"%s\" of object \"%s\" has %d corners; a dump "
                            "face holds at most %d (split it into smaller faces in the modelling "
                            "tool)\n",
                            path, g->name, o->name, f->corner_count, DUMP_MAX_CORNERS);
                    return -1;
                }
            }
        }
    }
    double m, centred;
    magnitudes(model, &m, &centred);
    if (m > DUMP_MAX_MAGNITUDE) {
        std::string hint = centred < HEADROOM * DUMP_MAX_MAGNITUDE ? "--center, or " : "";
        fprintf(stderr,
                "%s: coordinates reach %.9g; a dump model holds magnitudes up to %d (try %s%s)\n",
                path, m, DUMP_MAX_MAGNITUDE, hint.c_str(), scale_hint(m).c_str());
        return -1;
    }
    return 0;
}

int split_large_groups(Model *model, const char *path, FILE *notes)
{
    for (ModelObject *o = model->objects; o; o = o->next) {
        for (ModelGroup *g = o->groups; g; g = g->next) {
            long faces = group_face_count(g);
            if (faces <= DUMP_MAX_FACES)
                continue;
            fprintf(notes,
                    "%s: group \"%s\" of object \"%s\" has %ld faces; it is stored as %ld "
                    "groups of that name, as a dump group holds at most %d\n",
                    path, g->name, o->name, faces, (faces + DUMP_MAX_FACES - 1) / DUMP_MAX_FACES,
                    DUMP_MAX_FACES);
            // Each split-off part follows the one it came from.
            ModelGroup *part = g;
            while (group_face_count(part) > DUMP_MAX_FACES) {
                ModelFace *last = part->faces;
                for (int i = 1; i < DUMP_MAX_FACES; i++)
                    last = last->next;
                auto *rest = static_cast<ModelGroup *>(calloc(1, sizeof(ModelGroup)));
                if (!rest) {
                    fprintf(stderr, "%s: no memory for a group\n", path);
                    return -1;
                }
                *rest = *part;
                rest->faces = last->next;
                last->next = nullptr;
                part->next = rest;
                part = rest;
            }
            g = part;
        }
    }
    return 0;
}
