// Normals for faces that come without them: smooth shared normals split at
// creases, or one per face, each distinct normal stored once.
#include "model_prepare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace {

// Positions are widened from the model's floats to doubles, so the sums and angles below are taken
// in double precision.
struct Vec {
    double x, y, z;
};

Vec sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec position(const Model *model, int vertex)
{
    const float *p = model->vertices + 3 * vertex;
    return {p[0], p[1], p[2]};
}

// The unit normal of a face's plane by Newell's method (counter-clockwise
// seen from the front); +z for a face without area.
Vec face_normal(const Model *model, const ModelFace *f)
{
    // For the triangle (0,0,0), (1,0,0), (0,1,0), only the second edge adds to z, (1-0)*(0+1) = 1,
    // so n = (0,0,1) with length 1; taken clockwise, the sum would be (0,0,-1).
    Vec n{0, 0, 0};
    for (int i = 0; i < f->corner_count; i++) {
        Vec a = position(model, f->vertex_indices[i]);
        Vec b = position(model, f->vertex_indices[(i + 1) % f->corner_count]);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    double length = std::sqrt(dot(n, n));
    if (length > 0)
        return {n.x / length, n.y / length, n.z / length};
    return {0, 0, 1};
}

// The angle of a face at one of its corners, in radians.
double corner_angle(const Model *model, const ModelFace *f, int corner)
{
    int n = f->corner_count;
    Vec at = position(model, f->vertex_indices[corner]);
    Vec a = sub(position(model, f->vertex_indices[(corner + n - 1) % n]), at);
    Vec b = sub(position(model, f->vertex_indices[(corner + 1) % n]), at);
    double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b));
    // A corner whose neighbour lies on it has no defined angle, so it weighs nothing in the smooth
    // sum.
    if (la == 0 || lb == 0)
        return 0;
    // Rounding can push the cosine just past -1 or 1, where acos has no real value, so it is
    // clamped first.
    double c = dot(a, b) / (la * lb);
    return std::acos(c < -1 ? -1 : c > 1 ? 1 : c);
}

// A face with even one corner lacking a normal is collected; its corners that already have normals
// keep them.
bool lacks_normal(const ModelFace *f)
{
    for (int i = 0; i < f->corner_count; i++)
        if (f->normal_indices[i] < 0)
            return true;
    return false;
}

// The added normals, each stored once, keyed by their bits.
struct NormalPool {
    std::vector<float> added;  // 3 floats each
    std::unordered_map<std::string, int> index;
    int first;  // pool index of the first added normal
};

// Returns the pool index for n, counting from first, so new indices continue after those already
// in the model; only normals added through this pool are compared, not the model's existing ones.
int intern(NormalPool *pool, Vec n)
{
    // + 0.0f makes -0 and +0 one key.
    float v[3] = {(float)n.x + 0.0f, (float)n.y + 0.0f, (float)n.z + 0.0f};
    std::string key(reinterpret_cast<const char *>(v), sizeof v);
    auto found = pool->index.find(key);
    if (found != pool->index.end())
        return found->second;
    // With first = 10 and two normals already added (six floats), the next one gets index 12.
    int at = pool->first + (int)(pool->added.size() / 3);
    pool->added.insert(pool->added.end(), v, v + 3);
    pool->index.emplace(key, at);
    return at;
}

// One corner of a face, as the faces around a vertex are listed.
struct Corner {
    int face;    // into the faces without normals
    int corner;  // within that face
};

}  // namespace

// Gives a normal to every corner that has none: in NORMALS_FLAT mode its face's own, otherwise one
// smoothed over the neighbouring faces within crease_degrees; 0 also when no face lacks one, -1
// when the normal array cannot be grown.
int fill_normals(Model *model, int mode, double crease_degrees)
{
    std::vector<ModelFace *> faces;
    for (ModelObject *o = model->objects; o; o = o->next)
        for (ModelGroup *g = o->groups; g; g = g->next)
            for (ModelFace *f = g->faces; f; f = f->next)
                if (lacks_normal(f))
                    faces.push_back(f);
    if (faces.empty())
        return 0;
    std::vector<Vec> normals(faces.size());
    for (size_t i = 0; i < faces.size(); i++)
        normals[i] = face_normal(model, faces[i]);

    NormalPool pool{};
    pool.first = model->normal_count;
    if (mode == NORMALS_FLAT) {
        for (size_t i = 0; i < faces.size(); i++) {
            int n = intern(&pool, normals[i]);
            for (int c = 0; c < faces[i]->corner_count; c++)
                if (faces[i]->normal_indices[c] < 0)
                    faces[i]->normal_indices[c] = n;
        }
    } else {
        // The corners around each vertex, in face order, so that every
        // corner of one smooth fan sums the same faces in the same order.
        std::vector<int> start((size_t)model->vertex_count + 1, 0);
        // Counts corners per vertex in start[v + 1]; prefix sums then make start[v] up to start[v
        // + 1] the slots of vertex v, so counts 2 and 3 for vertices 0 and 1 give start = 0, 2, 5.
        for (const ModelFace *f : faces)
            for (int c = 0; c < f->corner_count; c++)
                start[(size_t)f->vertex_indices[c] + 1]++;
        for (size_t v = 0; v < (size_t)model->vertex_count; v++)
            start[v + 1] += start[v];
        std::vector<Corner> around((size_t)start.back());
        // filled is each vertex's next free slot; it begins at start[v] and reaches start[v + 1]
        // once all corners are placed.
        std::vector<int> filled(start.begin(), start.end() - 1);
        std::vector<double> angles(around.size());
        for (size_t i = 0; i < faces.size(); i++) {
            for (int c = 0; c < faces[i]->corner_count; c++) {
                int at = filled[(size_t)faces[i]->vertex_indices[c]]++;
                around[(size_t)at] = {(int)i, c};
                angles[(size_t)at] = corner_angle(model, faces[i], c);
            }
        }
        // Faces whose normal is within crease_degrees of this face's are summed: at 60 degrees the
        // limit is 0.5, so a neighbour at right angles (dot 0) is left out and that edge stays
        // sharp.
        double limit = std::cos(crease_degrees * M_PI / 180.0);
        for (size_t i = 0; i < faces.size(); i++) {
            ModelFace *f = faces[i];
            for (int c = 0; c < f->corner_count; c++) {
                if (f->normal_indices[c] >= 0)
                    continue;
                int v = f->vertex_indices[c];
                Vec sum{0, 0, 0};
                for (int k = start[(size_t)v]; k < start[(size_t)v + 1]; k++) {
                    Vec other = normals[(size_t)around[(size_t)k].face];
                    if (dot(other, normals[i]) < limit)
                        continue;
                    // Weighting by the corner's angle keeps a face split into many thin triangles
                    // at a vertex from counting more than one broad face.
                    double w = angles[(size_t)k];
                    sum = {sum.x + w * other.x, sum.y + w * other.y, sum.z + w * other.z};
                }
                double length = std::sqrt(dot(sum, sum));
                // When opposite faces cancel the sum, the face's own normal is used.
                Vec n = length > 1e-12 ? Vec{sum.x / length, sum.y / length, sum.z / length}
                                       : normals[i];
                f->normal_indices[c] = intern(&pool, n);
            }
        }
    }

    // total counts floats: the model's existing normals followed by the pooled ones, so pool
    // indices from first match their places in the grown array.
    size_t total = 3 * (size_t)model->normal_count + pool.added.size();
    auto *grown = static_cast<float *>(realloc(model->normals, sizeof(float) * (total + 1)));
    if (!grown)
        return -1;
    std::copy(pool.added.begin(), pool.added.end(), grown + 3 * (size_t)model->normal_count);
    model->normals = grown;
    model->normal_count = (int)(total / 3);
    return 0;
}

// Stores each distinct normal once, renumbers every face corner through map and returns how many
// were dropped; only normal_count shrinks, the allocation stays.
int merge_identical_normals(Model *model)
{
    NormalPool pool{};
    std::vector<int> map((size_t)model->normal_count);
    for (int i = 0; i < model->normal_count; i++) {
        const float *n = model->normals + 3 * i;
        map[(size_t)i] = intern(&pool, Vec{n[0], n[1], n[2]});
    }
    for (ModelObject *o = model->objects; o; o = o->next)
        for (ModelGroup *g = o->groups; g; g = g->next)
            for (ModelFace *f = g->faces; f; f = f->next)
                for (int c = 0; c < f->corner_count; c++)
                    if (f->normal_indices[c] >= 0)
                        f->normal_indices[c] = map[(size_t)f->normal_indices[c]];
    int before = model->normal_count;
    // Every normal was read into the pool above, so overwriting the front of the array loses
    // nothing.
    std::copy(pool.added.begin(), pool.added.end(), model->normals);
    model->normal_count = (int)(pool.added.size() / 3);
    return before - model->normal_count;
}
