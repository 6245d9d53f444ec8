// Models: two shared pools (vertex positions and normals) and two lists,
// named objects made of polygon groups and named materials. Every list is
// built by pushing at the head, so it runs in the reverse of the order in
// which its elements were read. The records, what every reader and writer
// shares, and a model's measures.
#pragma once

#include <cstddef>

// Names are copied into fixed arrays: at most 999 bytes and a NUL.
constexpr size_t MODEL_NAME_SIZE = 1000;

// Object kinds, decided from the object's name when it is read.
enum {
    OBJECT_MESH = 1,   // any other name: drawn
    OBJECT_PIVOT = 2,  // "pivot_...": never drawn, defines a turning centre and axis
    OBJECT_LIGHT = 3,  // "point...": places an OpenGL light
};

struct Material {
    float ambient[4];  // red, green, blue, alpha
    float diffuse[4];
    float specular[4];
    float dissolve;   // the Wavefront "d"; kept, never drawn with
    float shininess;  // specular exponent
    char name[MODEL_NAME_SIZE];
    Material *next;
};

struct ModelFace {
    int corner_count;     // n
    int *vertex_indices;  // n 0-based indices into the vertex pool
    int *normal_indices;  // n 0-based indices into the normal pool
    ModelFace *next;
};

struct ModelGroup {
    ModelFace *faces;
    Material *material;  // drawn with; points into the same model
    int display_list;    // OpenGL list of the outlined draw, -1 until built
    char name[MODEL_NAME_SIZE];
    ModelGroup *next;
};

struct ModelObject {
    int kind;  // OBJECT_*
    ModelGroup *groups;
    char name[MODEL_NAME_SIZE];
    ModelObject *next;
    ModelObject *pivot;    // the pivot object this one turns about, or none
    float angle;           // degrees about the pivot's axis; 0 after loading
    float axis[3];         // of a pivot: axis direction, not normalised
    float pivot_point[3];  // of a pivot: a point of the axis
};

// An all-zero Model is a valid empty model.
struct Model {
    float *vertices;  // 3 floats (x, y, z) per vertex
    float *normals;   // 3 floats per normal
    int vertex_count;
    int normal_count;
    int has_lights;  // 1 when an object is an OBJECT_LIGHT
    ModelObject *objects;
    Material *materials;
};

// Faces, vertices and normals of a model.
struct ModelCounts {
    long faces;
    int vertices;
    int normals;
};

// Why the last load, parse or save of a model failed ("byte 42: ..." for a
// dump image, "FILE:LINE: ..." for OBJ text); empty after success.
const char *model_last_error();

// The kind that an object of this name has.
int model_object_kind(const char *name);
// Sets a pivot object's pivot_point and axis from its marker mesh.
void model_compute_pivot(Model *model, ModelObject *pivot);
// Computes every pivot and links each object to the pivot that names it.
void model_link_pivots(Model *model);
// The first object of the list with exactly this name, or none.
ModelObject *model_find_object(Model *model, const char *name);
// Releases everything the model owns (no model: nothing). Fields are not
// cleared.
void model_free(Model *model);

// The faces of one group.
long group_face_count(const ModelGroup *group);
// The faces of all an object's groups.
long object_face_count(const ModelObject *object);
// Faces, vertices and normals of the whole model.
ModelCounts model_counts(const Model *model);
// The bounding box of the vertex pool; all 0 for an empty pool.
void model_bounds(const Model *model, double low[3], double high[3]);
