// Simplification to a face budget with meshoptimizer: each group of each
// mesh object on its own, sharing the budget in proportion to its faces.
#include "model_prepare.h"

#include <meshoptimizer.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

// A group's faces fanned into triangles over its own corner list, each
// corner a model vertex with a normal. Kept apart by normal, the corners
// make meshoptimizer keep normal seams; by vertex alone (each with the first
// normal it has), they let it collapse across them.
struct GroupMesh {
    std::vector<std::pair<int, int>> corners;  // model vertex and normal
    std::vector<float> positions;              // 3 per corner
    std::vector<unsigned> indices;             // 3 per triangle
};

GroupMesh group_mesh(const Model *model, const ModelGroup *g, bool keep_seams)
{
    GroupMesh mesh;
    std::map<std::pair<int, int>, unsigned> seen;
    auto corner_of = [&](int v, int n) {
        auto key = std::make_pair(v, keep_seams ? n : 0);
        auto found = seen.find(key);
        if (found != seen.end())
            return found->second;
        auto at = (unsigned)mesh.corners.size();
        seen.emplace(key, at);
        mesh.corners.emplace_back(v, n);
        mesh.positions.insert(mesh.positions.end(), model->vertices + 3 * v,
                              model->vertices + 3 * v + 3);
        return at;
    };
    for (const ModelFace *f = g->faces; f; f = f->next) {
        for (int i = 1; i + 1 < f->corner_count; i++) {
            mesh.indices.push_back(corner_of(f->vertex_indices[0], f->normal_indices[0]));
            mesh.indices.push_back(corner_of(f->vertex_indices[i], f->normal_indices[i]));
            mesh.indices.push_back(corner_of(f->vertex_indices[i + 1], f->normal_indices[i + 1]));
        }
    }
    return mesh;
}

void free_faces(ModelGroup *g)
{
    while (ModelFace *f = g->faces) {
        g->faces = f->next;
        free(f->vertex_indices);
        free(f->normal_indices);
        free(f);
    }
}

// Replaces the group's faces by the triangles; -1 out of memory.
int set_triangles(ModelGroup *g, const GroupMesh &mesh, const std::vector<unsigned> &triangles)
{
    free_faces(g);
    for (size_t t = triangles.size(); t >= 3; t -= 3) {
        auto *f = static_cast<ModelFace *>(calloc(1, sizeof(ModelFace)));
        if (!f)
            return -1;
        f->next = g->faces;
        g->faces = f;
        f->vertex_indices = static_cast<int *>(malloc(3 * sizeof(int)));
        f->normal_indices = static_cast<int *>(malloc(3 * sizeof(int)));
        if (!f->vertex_indices || !f->normal_indices)
            return -1;
        f->corner_count = 3;
        for (int c = 0; c < 3; c++) {
            const auto &corner = mesh.corners[triangles[t - 3 + (size_t)c]];
            f->vertex_indices[c] = corner.first;
            f->normal_indices[c] = corner.second;
        }
    }
    return 0;
}

// The error-bounded simplifier's triangles for at most target triangles;
// it stops short of the target where it cannot collapse further.
std::vector<unsigned> simplify_mesh(const GroupMesh &mesh, size_t target)
{
    std::vector<unsigned> out(mesh.indices.size());
    size_t count = meshopt_simplify(out.data(), mesh.indices.data(), mesh.indices.size(),
                                    mesh.positions.data(), mesh.corners.size(), 3 * sizeof(float),
                                    3 * target, 1.0f, 0, nullptr);
    out.resize(count);
    return out;
}

// Replaces the group's faces by at most target triangles where the
// simplifiers can: keeping normal seams first, then across them, then the
// sloppy simplifier (which may also join parts); the fewest triangles that
// are not none win. -1 out of memory.
int simplify_group(const Model *model, ModelGroup *g, size_t target)
{
    GroupMesh seams = group_mesh(model, g, true);
    std::vector<unsigned> best = simplify_mesh(seams, target);
    const GroupMesh *from = &seams;
    GroupMesh joined;
    if (best.size() > 3 * target) {
        joined = group_mesh(model, g, false);
        std::vector<unsigned> fewer = simplify_mesh(joined, target);
        if (!fewer.empty() && fewer.size() < best.size()) {
            best.swap(fewer);
            from = &joined;
        }
    }
    // The sloppy one gives none for a target too small for its grid: the
    // target doubles until it gives some.
    for (size_t t = target; best.size() > 3 * target && 3 * t < best.size(); t *= 2) {
        std::vector<unsigned> sloppy(joined.indices.size());
        size_t count = meshopt_simplifySloppy(
            sloppy.data(), joined.indices.data(), joined.indices.size(), joined.positions.data(),
            joined.corners.size(), 3 * sizeof(float), 3 * t, 1.0f, nullptr);
        if (count > 0) {
            if (count < best.size()) {
                sloppy.resize(count);
                best.swap(sloppy);
                from = &joined;
            }
            break;
        }
    }
    if (best.empty())  // a group keeps a face at least
        best.assign(seams.indices.begin(), seams.indices.begin() + 3);
    if ((long)(best.size() / 3) >= group_face_count(g))
        return 0;  // its polygons are fewer than the triangles would be
    return set_triangles(g, *from, best);
}

// Drops the vertices and normals that no face uses, keeping pool order.
void compact_pools(Model *model)
{
    std::vector<int> vertex_map((size_t)model->vertex_count, -1);
    std::vector<int> normal_map((size_t)model->normal_count, -1);
    for (ModelObject *o = model->objects; o; o = o->next)
        for (ModelGroup *g = o->groups; g; g = g->next)
            for (ModelFace *f = g->faces; f; f = f->next)
                for (int c = 0; c < f->corner_count; c++) {
                    vertex_map[(size_t)f->vertex_indices[c]] = 0;
                    if (f->normal_indices[c] >= 0)
                        normal_map[(size_t)f->normal_indices[c]] = 0;
                }
    auto pack = [](float *pool, std::vector<int> &map) {
        int kept = 0;
        for (size_t i = 0; i < map.size(); i++) {
            if (map[i] < 0)
                continue;
            memmove(pool + 3 * kept, pool + 3 * i, 3 * sizeof(float));
            map[i] = kept++;
        }
        return kept;
    };
    model->vertex_count = pack(model->vertices, vertex_map);
    model->normal_count = pack(model->normals, normal_map);
    for (ModelObject *o = model->objects; o; o = o->next)
        for (ModelGroup *g = o->groups; g; g = g->next)
            for (ModelFace *f = g->faces; f; f = f->next)
                for (int c = 0; c < f->corner_count; c++) {
                    f->vertex_indices[c] = vertex_map[(size_t)f->vertex_indices[c]];
                    if (f->normal_indices[c] >= 0)
                        f->normal_indices[c] = normal_map[(size_t)f->normal_indices[c]];
                }
}

long triangles_of(const ModelGroup *g)
{
    long n = 0;
    for (const ModelFace *f = g->faces; f; f = f->next)
        n += f->corner_count > 2 ? f->corner_count - 2 : 0;
    return n;
}

}  // namespace

int simplify_model(Model *model, long max_faces, const char *path, FILE *notes)
{
    ModelCounts before = model_counts(model);
    // Pivot markers and lights keep their exact shape and take their
    // faces from the budget first.
    long fixed = 0, simplifiable = 0;
    for (const ModelObject *o = model->objects; o; o = o->next)
        for (const ModelGroup *g = o->groups; g; g = g->next)
            (o->kind == OBJECT_MESH ? simplifiable : fixed) +=
                o->kind == OBJECT_MESH ? triangles_of(g) : group_face_count(g);
    if (before.faces <= max_faces) {
        fprintf(notes, "%s: %ld faces, within --max-faces %ld; not simplified\n", path,
                before.faces, max_faces);
        return 0;
    }
    long budget = max_faces - fixed;
    if (budget < 1) {
        fprintf(stderr,
                "%s: the pivot markers and lights alone have %ld faces, more than --max-faces "
                "%ld\n",
                path, fixed, max_faces);
        return -1;
    }
    for (ModelObject *o = model->objects; o; o = o->next) {
        if (o->kind != OBJECT_MESH)
            continue;
        for (ModelGroup *g = o->groups; g; g = g->next) {
            long triangles = triangles_of(g);
            // Every group keeps at least one face, so none goes missing.
            auto target = (size_t)((double)budget * (double)triangles / (double)simplifiable);
            if (target < 1)
                target = 1;
            if ((long)target >= group_face_count(g))
                continue;
            if (simplify_group(model, g, target) != 0) {
                fprintf(stderr, "%s: no memory to simplify\n", path);
                return -1;
            }
        }
    }
    compact_pools(model);
    ModelCounts after = model_counts(model);
    fprintf(notes, "%s: simplified from %ld faces and %d vertices to %ld faces and %d vertices\n",
            path, before.faces, before.vertices, after.faces, after.vertices);
    if (after.faces > max_faces)
        fprintf(notes,
                "%s: %ld faces over --max-faces %ld: every group keeps a face, and the pivot "
                "markers and lights all of theirs\n",
                path, after.faces - max_faces, max_faces);
    return 0;
}
