// The model files: the dump format, the show's own little-endian binary
// model format, with its reader and writer, and the importer of Wavefront
// OBJ/MTL text by which dump files are made.
#pragma once

#include "models/model.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The format's limits.
constexpr int DUMP_MAX_FACES = 65535;      // faces in one group
constexpr int DUMP_MAX_CORNERS = 255;      // corners in one face
constexpr int DUMP_MAX_INDEX = 65535;      // vertex or normal index
constexpr int DUMP_MAX_MAGNITUDE = 32766;  // largest coordinate magnitude

// A checked read position in a dump image: a read past the end returns 0
// and sets failed, and every later read fails too.
struct DumpCursor {
    const uint8_t *p;
    const uint8_t *end;
    int failed;
};

// Reads a dump file into the model: 0, or -1 (the reason in
// model_last_error) with the model empty. A file that cannot be opened
// leaves the model untouched.
int model_load_dump(Model *model, const char *path);
// Builds the model from a dump image of length bytes: 0, or -1 with the
// model released and left empty. Never reads outside the image.
int model_parse_dump(Model *model, const uint8_t *image, size_t length);
// A little-endian unsigned integer of 2 or 4 bytes (1 is allowed too).
uint32_t dump_read_uint(DumpCursor *cursor, int bytes);
// Four bytes taken as the bits of an IEEE single.
float dump_read_float(DumpCursor *cursor);

// What the OBJ importer does with face corners that name no normal.
enum {
    OBJ_FACE_NORMALS = 0,     // each such face gets one normal of its own plane
    OBJ_NORMALS_MISSING = 1,  // such corners keep normal index -1, for the caller to fill
};

// Reads an OBJ file and the material libraries it names: 0, or -1 (the
// reason in model_last_error) with the model empty. A NUL byte in any of
// the files is an error that names its line and byte offset.
int model_load_obj(Model *model, const char *path, int missing_normals = OBJ_FACE_NORMALS);
// Builds the model from NUL-terminated OBJ text, which is cut into lines in
// place. mtl_text, when given, serves every "mtllib" line; otherwise each
// library is opened by name from the working directory, then beside
// obj_path. obj_path (may be none) also names the text in messages.
int model_parse_obj(Model *model, char *text, char *mtl_text, const char *obj_path,
                    int missing_normals = OBJ_FACE_NORMALS);
// Adds the materials of NUL-terminated MTL text (cut in place) to the model.
int model_parse_mtl(Model *model, char *text);

// Whether the model can be stored as a dump file and read back whole: the
// format's limits, finite coordinates and material values, indices within
// the pools, a material for every group, a group for every pivot, a face
// for every light.
// 0, or -1 with the reason in model_last_error.
int model_check_storable(const Model *model);
// Writes the model as a dump file: 0, or -1 with the reason in
// model_last_error when no model is given, it is not storable (nothing is
// written), the file cannot be opened, or writing it fails (the file may
// then hold part of the model).
int model_save_dump(const Model *model, const char *path);
// Writes a storable model (model_check_storable) to an open file.
void model_write_dump(const Model *model, FILE *file);
// Writes the low bytes of value, least significant first.
void dump_write_uint(FILE *file, uint32_t value, int bytes);
// Writes the bits of an IEEE single as 4 bytes.
void dump_write_float(FILE *file, float value);
