// The steps of tobuna-model that shape a model between reading and use:
// other formats through the Open Asset Import Library, normals for faces
// without them, simplification, fitting to the show's units, and the
// dump format's limits named as limits.
#pragma once

#include "model_tool.h"

#include <string>
#include <vector>

namespace Assimp {
class IOSystem;
}

// The files one import by the Open Asset Import Library opened, and the
// first it refused.
struct ImportFiles {
    std::vector<std::string> opened;  // in the order opened
    std::string refused;              // "PATH: reason"; empty when none was
};

// The name of the format the Open Asset Import Library reads a file of
// this name as ("glTF 2.0", "PLY", ...), or empty when it reads none.
std::string assimp_format_of(const char *path);
// Reads such a file into the model: objects from the nodes that hold
// meshes, groups from their materials, corners without normals left at -1;
// the files it opened in *files. 0, or -1 with "FILE: reason" printed and
// the model empty. May crash, loop or exhaust memory on a damaged file:
// the tool calls it through import_isolated.
int assimp_load(Model *model, const char *path, ImportFiles *files);
// Runs assimp_load in a child process within the limits and takes its
// model back: 0, or -1 with "FILE: reason" printed (a crash, an abort, the
// time or memory running out named as such) and the model empty; -1
// without a message after a stop signal. files receives the files read.
int import_isolated(Model *model, const char *path, const ImportLimits &limits,
                    std::vector<std::string> *files);
// Checks a PLY file's header against its body, and that a text STL file
// ends with its endsolid line, before the library reads them: 0, or -1
// after "FILE: cannot be read as FORMAT: reason".
int precheck_import(const char *path, const std::string &format);
// Checks an imported model: indices within its pools and finite
// coordinates, more than one point, a face with an area (a note names how
// many have none): 0, or -1 after "FILE: reason".
int check_imported(const Model *model, const char *path);
// Whether --scale shrank the model to less than a dump file tells apart:
// 0 when not, -1 after "FILE: reason".
int check_scaled(const Model *model, const char *path, double scale);

// An I/O system for the library that opens only regular files within the
// tools' input size, for reading, and notes what it opens and refuses; the
// importer given it owns it.
Assimp::IOSystem *guarded_io_system(ImportFiles *files);

// The model as bytes that model_image_read makes into the same model again,
// every value exact, with the paths of the files it came from.
void model_image_write(const Model *model, const std::vector<std::string> &files, std::string *out);
// The model and files of an image: 0, or -1 with the model empty when the
// image is not a whole one.
int model_image_read(Model *model, std::vector<std::string> *files, const std::string &image);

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
