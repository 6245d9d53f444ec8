// The steps of tobuna-model that shape a model between reading and use:
// other formats through the Open Asset Import Library, normals for faces
// without them, simplification, fitting to the show's units, and the
// dump format's limits named as limits.
#pragma once

#include "model_tool.h"

#include <string>

// The name of the format the Open Asset Import Library reads a file of
// this name as ("glTF 2.0", "PLY", ...), or empty when it reads none.
std::string assimp_format_of(const char *path);
// Reads such a file into the model: objects from the nodes that hold
// meshes, groups from their materials, corners without normals left at -1.
// 0, or -1 with "FILE: reason" printed and the model empty.
int assimp_load(Model *model, const char *path);

// Gives every corner whose normal index is -1 a normal: NORMALS_SMOOTH
// averages the adjacent faces' normals by corner angle, apart from faces
// meeting at more than crease_degrees; NORMALS_FLAT gives each face its
// plane's. The added normals are stored once each. 0, or -1 out of memory.
int fill_normals(Model *model, int mode, double crease_degrees);

// Stores each distinct normal once, keeping the first of each in pool
// order; returns how many were dropped.
int merge_identical_normals(Model *model);

// Simplifies the model's mesh objects to at most max_faces faces in all,
// each group on its own with a share in proportion to its faces; pivot
// markers and lights stay as they are. Prints the counts before and after
// on notes. 0, or -1 with "FILE: reason" printed.
int simplify_model(Model *model, long max_faces, const char *path, FILE *notes);

// Multiplies every coordinate by scale, then with center moves the
// bounding box's centre to the origin (with floor: its bottom to y = 0
// and its middle to x = z = 0). Pivots are computed again.
void fit_model(Model *model, double scale, bool center, bool floor);

// Splits every group of more faces than a dump group holds into groups of
// the same name and material that do fit, with a note on notes. 0, or -1
// out of memory.
int split_large_groups(Model *model, const char *path, FILE *notes);

// Whether the model fits the dump format; when not, prints "FILE: COUNT
// THING; a dump model holds at most BOUND (try ...)" and returns -1.
int check_dump_limits(const Model *model, const char *path, const ModelOptions &options);

// Whether a material library can be opened at one of its places.
bool obj_library_found(const ObjLibrary &library);
// MTL text of the libraries that can be opened, and a white material for
// every material the OBJ file uses that none of them defines (a warning
// each on standard error).
std::string obj_stand_in_materials(const std::string &obj_path,
                                   const std::vector<ObjLibrary> &libraries);
