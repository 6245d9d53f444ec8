// The tobuna-model tool's commands.
#pragma once

#include "models/model_draw.h"
#include "tool_status.h"
#include "models/model_files.h"

#include <string>
#include <string_view>
#include <vector>

// How a model is looked at.
struct ModelView {
    int mode = DRAW_OUTLINED;
    int width = 512, height = 512;    // pixels
    double yaw = 30.0, pitch = 20.0;  // degrees around and above
    double zoom = 1.0;                // 1: the frame's sphere fills the picture
};

// The part of space a picture is framed on.
struct ModelFrame {
    double centre[3];  // of the bounding box
    double radius;     // half its diagonal; 1 for an empty or flat-point model
};

// How faces without normals get them.
enum {
    NORMALS_SMOOTH = 0,  // shared per-vertex normals, split at creases
    NORMALS_FLAT = 1,    // one normal per face
};

// The bounds of one import by the Open Asset Import Library, which runs in
// a child process of its own.
struct ImportLimits {
    int seconds = 60;        // of processor time; the wall clock allows twice that and 1 s
    long memory_mib = 2048;  // of address space (of resident size under AddressSanitizer)
};

// What is done to a model between reading and use: the options that
// convert, info, render and view share. Identity when defaulted.
struct ModelOptions {
    int normals = NORMALS_SMOOTH;
    double crease_degrees = 60.0;    // faces meeting at a sharper angle keep apart
    bool default_materials = false;  // white for what a missing library would give
    long max_faces = 0;              // 0: no simplification
    double scale = 1.0;              // multiplies every coordinate
    bool center = false;             // bounding box centre to the origin
    bool floor = false;              // with center: its bottom to y = 0 instead
    bool report = false;             // print what the preparation did (convert)
    ImportLimits limits;             // of an import through the Open Asset Import Library
};

// Reads one model option at argv[*i] (and its value, moving *i past it):
// 1 when it was one, 0 when argv[*i] is no model option, -1 (usage message
// printed) when its value is bad or missing.
int parse_model_option(int argc, char **argv, int *i, ModelOptions *options);
// The model options, for the usage text.
extern const char model_options_help[];

// Loads a .dump file, an OBJ file (by the project's importer), or any
// format the Open Asset Import Library reads, and prepares it as the
// options say; prints "FILE: reason" or "FILE:LINE: reason" on standard
// error on failure. An imported file without faces is refused. files, when
// given, receives the path of every file the load read: the model, its
// material libraries, the buffers it names.
int tool_load_model(Model *model, const char *path, const ModelOptions &options = {},
                    std::vector<std::string> *files = nullptr);
// Whether an output would replace one of the inputs: 0 when not, -1 after
// "tobuna-model: OUT is the input file IN ..." on standard error.
int refuse_output_over_input(const char *output, const std::vector<std::string> &inputs);

// The words of a line of text, split at spaces, tabs and line ends.
std::vector<std::string_view> words_of(std::string_view line);

// The material libraries that an OBJ file's "mtllib" lines name, each
// with the places it is looked for: the working directory, then beside
// the OBJ file.
struct ObjLibrary {
    std::string name;
    int line;                         // of the mtllib line
    std::vector<std::string> places;  // paths tried, in order
};
std::vector<ObjLibrary> obj_libraries(const std::string &obj_path);

// The frame of the model's bounding box.
ModelFrame model_frame_of(const Model *model);
// Clears the picture and draws the model in the view on that frame.
void draw_model_view(Model *model, const ModelView &view, const ModelFrame &frame);

// Prints the model's counts, objects, materials, pivots and bounds.
void print_model_info(FILE *out, const char *path, Model *model);
// The same as one JSON object.
void print_model_info_json(FILE *out, const char *path, Model *model);

// tobuna-model render FILE OUT.png [--mode M] [--size WxH] [--yaw D] [--pitch D]
int render_command(int argc, char **argv);
// tobuna-model view FILE [--watch]
int view_command(int argc, char **argv);
// tobuna-model check-show DIR: "FILE: reason" for each way the data folder
// falls short of what the show reads.
int check_show_command(int argc, char **argv);
// tobuna-model title OUT.png --time MS [--flags N] [--size WxH]
int title_command(int argc, char **argv);
// tobuna-model scene OUT.png [--mice N] [--balls N] [--steps N] [--camera MODE]
//     [--follow mouse|ball] [--height Z] [--tilt DEG] [--glide S] [--seed N] [--size WxH]
int scene_command(int argc, char **argv);
