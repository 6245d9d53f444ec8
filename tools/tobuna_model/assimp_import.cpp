// Models of other formats (glTF, PLY, STL, FBX, Collada, 3DS, ...) read
// with the Open Asset Import Library into the same model records as the
// OBJ importer makes: an object for each node that holds meshes, named as
// the node (so "pivot_NAME" and "point..." nodes are pivots and lights), a
// group for each material it uses, the material values without textures.
#include "input_file.h"
#include "model_prepare.h"

#include <assimp/Importer.hpp>
#include <assimp/importerdesc.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The formats the issue names, by extension, under their usual names.
struct FormatName {
    std::string_view extension;
    const char *name;
};
constexpr FormatName format_names[] = {
    {"gltf", "glTF 2.0"}, {"glb", "glTF 2.0 (binary)"}, {"ply", "PLY"}, {"stl", "STL"},
    {"fbx", "FBX"},       {"dae", "Collada"},           {"3ds", "3DS"},
};

// OpenGL takes specular exponents of 0 to 128.
constexpr float MAX_SHININESS = 128.0f;

std::string extension_of(const char *path)
{
    std::string_view p = path;
    size_t slash = p.rfind('/');
    size_t dot = p.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(p.substr(dot + 1));
    for (char &c : ext)
        c = (char)tolower((unsigned char)c);
    return ext;
}

// Copies a name into a model's fixed array; a longer one is cut before the
// character that does not fit whole, not inside it.
void copy_name(char *out, const char *name)
{
    size_t length = strlen(name);
    if (length >= MODEL_NAME_SIZE) {
        length = MODEL_NAME_SIZE - 1;
        while (length > 0 && ((unsigned char)name[length] & 0xC0) == 0x80)
            length--;  // name[length] continues a character begun before it
    }
    memcpy(out, name, length);
    out[length] = '\0';
}

struct Import {
    Model *model;
    const aiScene *scene;
    const char *path;
    bool drop_normals;               // the file's normals are not taken
    std::string stem;                // the file's name without folder and extension
    std::vector<Material *> made;    // by scene material index, made on first use
    std::vector<float> vertices;     // 3 per vertex
    std::vector<float> normals;      // 3 per normal
    std::vector<ModelFace *> loose;  // faces made before their group (none: freed)
};

const char *material_name(const aiMaterial *m, unsigned index, std::string *storage)
{
    aiString name;
    if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS && name.length > 0) {
        *storage = name.C_Str();
    } else {
        *storage = "material_" + std::to_string(index);
    }
    return storage->c_str();
}

// The model's material for a scene material, made on first use.
Material *material_for(Import *in, unsigned index)
{
    if (in->made[index])
        return in->made[index];
    const aiMaterial *source = in->scene->mMaterials[index];
    auto *m = static_cast<Material *>(calloc(1, sizeof(Material)));
    if (!m)
        return nullptr;
    std::string name;
    copy_name(m->name, material_name(source, index, &name));
    // Names stay unique, as the dump file refers to materials by name.
    for (Material *other = in->model->materials; other; other = other->next)
        if (strcmp(other->name, m->name) == 0)
            snprintf(m->name, MODEL_NAME_SIZE, "%.900s_%u", name.c_str(), index);
    aiColor4D colour;
    auto take = [&](float *out, bool found, const aiColor4D &c, float fallback) {
        out[0] = found ? c.r : fallback;
        out[1] = found ? c.g : fallback;
        out[2] = found ? c.b : fallback;
        out[3] = 1.0f;
    };
    bool diffuse = source->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS;
    if (!diffuse)
        diffuse = source->Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS;
    take(m->diffuse, diffuse, colour, 0.8f);
    take(m->ambient, source->Get(AI_MATKEY_COLOR_AMBIENT, colour) == AI_SUCCESS, colour, 0.2f);
    take(m->specular, source->Get(AI_MATKEY_COLOR_SPECULAR, colour) == AI_SUCCESS, colour, 0.0f);
    float value;
    m->dissolve = source->Get(AI_MATKEY_OPACITY, value) == AI_SUCCESS ? value : 1.0f;
    m->shininess = source->Get(AI_MATKEY_SHININESS, value) == AI_SUCCESS ? value : 0.0f;
    m->shininess = std::fmin(std::fmax(m->shininess, 0.0f), MAX_SHININESS);
    // An exponent of 0 lights every face with the whole specular colour; the
    // library's stand-in materials (STL, PLY) come so, white.
    if (m->shininess == 0.0f)
        m->specular[0] = m->specular[1] = m->specular[2] = 0.0f;
    unsigned textures = 0;
    for (int type = aiTextureType_DIFFUSE; type <= aiTextureType_UNKNOWN; type++)
        textures += source->GetTextureCount((aiTextureType)type);
    textures += source->GetTextureCount(aiTextureType_BASE_COLOR);
    if (textures > 0)
        fprintf(stderr,
                "%s: note: the textures of material \"%s\" are ignored; it is drawn in "
                "its flat colours\n",
                in->path, m->name);
    m->next = in->model->materials;
    in->model->materials = m;
    in->made[index] = m;
    return m;
}

std::string file_stem(const char *path)
{
    std::string_view p = path;
    size_t slash = p.rfind('/');
    if (slash != std::string_view::npos)
        p.remove_prefix(slash + 1);
    size_t dot = p.rfind('.');
    return std::string(p.substr(0, dot == 0 ? p.size() : dot));
}

// The node's name for its object. A node without a name of its own (formats
// of one mesh name their root node after themselves, "<STL_BINARY>") takes
// its first mesh's name or else the file's.
std::string object_name(const Import *in, const aiNode *node)
{
    std::string name = node->mName.C_Str();
    if (name.empty() || name[0] == '<') {
        const aiMesh *mesh = in->scene->mMeshes[node->mMeshes[0]];
        name = mesh->mName.length > 0 ? mesh->mName.C_Str() : in->stem;
    }
    return name;
}

// Adds one mesh of a node, placed by the node's transform, to a group.
int add_mesh(Import *in, const aiMesh *mesh, const aiMatrix4x4 &place, ModelGroup *g)
{
    aiMatrix3x3 turn(place);
    turn.Inverse().Transpose();  // normals go by the inverse transpose
    int first_vertex = (int)(in->vertices.size() / 3);
    int first_normal = (int)(in->normals.size() / 3);
    bool normals = mesh->HasNormals() && !in->drop_normals;
    for (unsigned i = 0; i < mesh->mNumVertices; i++) {
        aiVector3D v = place * mesh->mVertices[i];
        in->vertices.insert(in->vertices.end(), {v.x, v.y, v.z});
        if (normals) {
            aiVector3D n = turn * mesh->mNormals[i];
            n.NormalizeSafe();
            in->normals.insert(in->normals.end(), {n.x, n.y, n.z});
        }
    }
    for (unsigned i = mesh->mNumFaces; i-- > 0;) {
        const aiFace &face = mesh->mFaces[i];
        if (face.mNumIndices < 3)  // points and lines draw nothing
            continue;
        auto *f = static_cast<ModelFace *>(calloc(1, sizeof(ModelFace)));
        if (!f)
            return -1;
        f->next = g->faces;
        g->faces = f;
        f->corner_count = (int)face.mNumIndices;
        f->vertex_indices = static_cast<int *>(malloc(sizeof(int) * face.mNumIndices));
        f->normal_indices = static_cast<int *>(malloc(sizeof(int) * face.mNumIndices));
        if (!f->vertex_indices || !f->normal_indices)
            return -1;
        for (unsigned c = 0; c < face.mNumIndices; c++) {
            f->vertex_indices[c] = first_vertex + (int)face.mIndices[c];
            f->normal_indices[c] = normals ? first_normal + (int)face.mIndices[c] : -1;
        }
    }
    return 0;
}

// Makes an object of a node that holds meshes.
int add_node(Import *in, const aiNode *node, const aiMatrix4x4 &place)
{
    if (node->mNumMeshes == 0)
        return 0;
    auto *o = static_cast<ModelObject *>(calloc(1, sizeof(ModelObject)));
    if (!o)
        return -1;
    o->next = in->model->objects;
    in->model->objects = o;
    copy_name(o->name, object_name(in, node).c_str());
    o->kind = model_object_kind(o->name);
    if (o->kind == OBJECT_LIGHT)
        in->model->has_lights = 1;
    // One group for each material, in the order the node first uses them.
    std::map<unsigned, ModelGroup *> groups;
    for (unsigned i = 0; i < node->mNumMeshes; i++) {
        const aiMesh *mesh = in->scene->mMeshes[node->mMeshes[i]];
        ModelGroup *&g = groups[mesh->mMaterialIndex];
        if (!g) {
            g = static_cast<ModelGroup *>(calloc(1, sizeof(ModelGroup)));
            if (!g)
                return -1;
            g->display_list = -1;
            g->next = o->groups;
            o->groups = g;
            g->material = material_for(in, mesh->mMaterialIndex);
            if (!g->material)
                return -1;
            copy_name(g->name, g->material->name);
        }
        if (add_mesh(in, mesh, place, g) != 0)
            return -1;
    }
    return 0;
}

// Makes the objects of every node, parents before their children and
// children in order, placed by the transforms of the nodes above them. The
// walk keeps its own stack, so a file of any depth is walked.
int add_nodes(Import *in)
{
    struct Pending {
        const aiNode *node;
        aiMatrix4x4 parent;  // the transforms above the node
    };
    std::vector<Pending> stack{{in->scene->mRootNode, aiMatrix4x4()}};
    while (!stack.empty()) {
        Pending at = stack.back();
        stack.pop_back();
        aiMatrix4x4 place = at.parent * at.node->mTransformation;
        if (add_node(in, at.node, place) != 0)
            return -1;
        for (unsigned i = at.node->mNumChildren; i-- > 0;)
            stack.push_back({at.node->mChildren[i], place});
    }
    return 0;
}

// Formats of triangles only split a pivot marker's polygon: each connected
// set of more than one triangle of a pivot object becomes one polygon again,
// its corners the set's outline, so the pivot axis is found as from OBJ.
void rejoin_marker(ModelGroup *g)
{
    std::vector<ModelFace *> faces;
    for (ModelFace *f = g->faces; f; f = f->next) {
        if (f->corner_count != 3)
            return;
        faces.push_back(f);
    }
    // Sets of triangles joined by shared vertices (union-find over faces).
    std::vector<size_t> root(faces.size());
    for (size_t i = 0; i < faces.size(); i++)
        root[i] = i;
    auto find = [&](size_t i) {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    std::map<int, size_t> first_face;
    for (size_t i = 0; i < faces.size(); i++) {
        for (int c = 0; c < 3; c++) {
            auto [at, fresh] = first_face.emplace(faces[i]->vertex_indices[c], i);
            if (!fresh)
                root[find(i)] = find(at->second);
        }
    }
    std::map<size_t, std::vector<size_t>> sets;
    for (size_t i = 0; i < faces.size(); i++)
        sets[find(i)].push_back(i);
    for (auto &[id, members] : sets) {
        if (members.size() < 2)
            continue;
        // Outline: the directed edges whose reverse no triangle of the set has.
        std::map<std::pair<int, int>, int> edges;
        for (size_t i : members)
            for (int c = 0; c < 3; c++)
                edges[{faces[i]->vertex_indices[c], faces[i]->vertex_indices[(c + 1) % 3]}] =
                    faces[i]->normal_indices[c];
        std::map<int, std::pair<int, int>> next;  // vertex: next vertex, normal
        for (const auto &[edge, normal] : edges)
            if (!edges.count({edge.second, edge.first}))
                next[edge.first] = {edge.second, normal};
        if (next.size() < 3 || next.size() > (size_t)DUMP_MAX_CORNERS)
            continue;
        std::vector<int> loop_vertices, loop_normals;
        int v = next.begin()->first;
        do {
            auto step = next.find(v);
            if (step == next.end())
                break;
            loop_vertices.push_back(v);
            loop_normals.push_back(step->second.second);
            v = step->second.first;
        } while (v != next.begin()->first && loop_vertices.size() <= next.size());
        if (loop_vertices.size() != next.size() || v != next.begin()->first)
            continue;  // not one simple outline: the triangles stay
        ModelFace *keep = faces[members[0]];
        auto *vi = static_cast<int *>(realloc(keep->vertex_indices, sizeof(int) * next.size()));
        if (vi)
            keep->vertex_indices = vi;
        auto *ni = static_cast<int *>(realloc(keep->normal_indices, sizeof(int) * next.size()));
        if (ni)
            keep->normal_indices = ni;
        if (!vi || !ni)
            continue;
        keep->corner_count = (int)next.size();
        memcpy(keep->vertex_indices, loop_vertices.data(), sizeof(int) * next.size());
        memcpy(keep->normal_indices, loop_normals.data(), sizeof(int) * next.size());
        for (size_t k = 1; k < members.size(); k++)
            faces[members[k]]->corner_count = 0;  // removed below
    }
    ModelFace **link = &g->faces;
    while (ModelFace *f = *link) {
        if (f->corner_count == 0) {
            *link = f->next;
            free(f->vertex_indices);
            free(f->normal_indices);
            free(f);
        } else {
            link = &f->next;
        }
    }
}

// Whether a glTF file gives normals at all. Without any, the library makes
// smooth ones of its own; they are dropped, so that the tool's own (with
// creases, or flat) are made instead. The JSON is searched for the
// attribute's name: in a .glb it is the first chunk, whose length is
// believed only within the file.
bool gltf_gives_normals(const char *path, bool binary)
{
    std::string text, why;
    if (!binary) {
        if (!read_regular_file(path, &text, &why))
            return true;  // the importer names the reason
        return text.find("\"NORMAL\"") != std::string::npos;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st;
    unsigned char header[20];
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              pread(fd, header, sizeof header, 0) == (ssize_t)sizeof header;
    uint32_t length =
        ok ? header[12] | header[13] << 8 | header[14] << 16 | (uint32_t)header[15] << 24 : 0;
    ok = ok && (uint64_t)length + sizeof header <= (uint64_t)st.st_size;
    if (ok) {
        text.resize(length);
        ok = pread(fd, text.data(), length, sizeof header) == (ssize_t)length;
    }
    close(fd);
    return !ok || text.find("\"NORMAL\"") != std::string::npos;
}

// Moves the gathered pools into the model.
int take_pools(Import *in)
{
    Model *model = in->model;
    model->vertex_count = (int)(in->vertices.size() / 3);
    model->normal_count = (int)(in->normals.size() / 3);
    model->vertices = static_cast<float *>(malloc(sizeof(float) * (in->vertices.size() + 1)));
    model->normals = static_cast<float *>(malloc(sizeof(float) * (in->normals.size() + 1)));
    if (!model->vertices || !model->normals)
        return -1;
    // std::copy: an empty pool has no data to copy from.
    std::copy(in->vertices.begin(), in->vertices.end(), model->vertices);
    std::copy(in->normals.begin(), in->normals.end(), model->normals);
    return 0;
}

// Why the library read no scene, as a message: what its own message means
// where that is known, and a file it named that could not be opened.
std::string import_failure(const char *path, const std::string &format, const std::string &why,
                           const ImportFiles &files)
{
    std::string as = "cannot be read as " + format + ": ";
    // Files of points only, or of nothing, are refused as having no faces.
    if (why.find("no faces") != std::string::npos || why.find("is empty") != std::string::npos)
        return "no faces found (read as " + format + ": " + why + ")";
    if (!files.refused.empty())
        return as + "it needs " + files.refused;
    if (why.find("Normal buffer size does not match position buffer size") != std::string::npos)
        return as + "its normals are not as many as its positions (a NORMAL accessor's count " +
               "differs from its POSITION accessor's)";
    if (why.find("No suitable reader found") != std::string::npos) {
        struct stat st;
        if (stat(path, &st) == 0 && st.st_size == 0)
            return as + "the file is empty";
        return as + "the importer finds no " + format +
               " in it (the file is damaged, or of another format)";
    }
    return as + why;
}

}  // namespace

std::string assimp_format_of(const char *path)
{
    std::string ext = extension_of(path);
    if (ext.empty() || ext == "obj" || ext == "dump")
        return {};
    for (const FormatName &f : format_names)
        if (f.extension == ext)
            return f.name;
    Assimp::Importer importer;
    if (!importer.IsExtensionSupported("." + ext))
        return {};
    const aiImporterDesc *desc = importer.GetImporterInfo(importer.GetImporterIndex(ext.c_str()));
    return desc && desc->mName ? desc->mName : ext;
}

int assimp_load(Model *model, const char *path, ImportFiles *files)
{
    *model = Model{};
    std::string format = assimp_format_of(path);
    std::string ext = extension_of(path);
    // STL holds facet normals only: they are made again, shared.
    bool drop_normals = ext == "stl" || ((ext == "gltf" || ext == "glb") &&
                                         !gltf_gives_normals(path, ext == "glb"));
    unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                     aiProcess_ValidateDataStructure |
                     (drop_normals ? (unsigned)aiProcess_DropNormals : 0u);
    Assimp::Importer importer;
    importer.SetIOHandler(guarded_io_system(files));
    const aiScene *scene = importer.ReadFile(path, flags);
    if (!scene || !scene->mRootNode) {
        std::string why = importer.GetErrorString();
        // The library turns a failed allocation into its message.
        if (why.find("bad_alloc") != std::string::npos)
            throw std::bad_alloc();
        fprintf(stderr, "%s: %s\n", path, import_failure(path, format, why, *files).c_str());
        return -1;
    }
    Import in{};
    in.model = model;
    in.scene = scene;
    in.path = path;
    in.drop_normals = drop_normals;
    in.stem = file_stem(path);
    in.made.assign(scene->mNumMaterials, nullptr);
    int status = add_nodes(&in);
    if (status == 0)
        status = take_pools(&in);
    if (status != 0) {
        fprintf(stderr, "%s: no memory for the model\n", path);
        model_free(model);
        *model = Model{};
        return -1;
    }
    // The library repeats a normal for every vertex that has it.
    merge_identical_normals(model);
    for (ModelObject *o = model->objects; o; o = o->next)
        if (o->kind == OBJECT_PIVOT && o->groups)
            rejoin_marker(o->groups);
    model_link_pivots(model);
    return 0;
}
