// Reading a model file of any format tobuna-model takes, and preparing it
// as the options say.
#include "input_file.h"
#include "model_prepare.h"
#include "safe_output.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

bool ends_with(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The project's own importer, with the tool's handling of material
// libraries that cannot be opened: named with the places looked in, or
// with --default-materials stood in for by white materials.
int load_obj(Model *model, const char *path, const ModelOptions &options,
             std::vector<std::string> *read)
{
    std::vector<ObjLibrary> libraries = obj_libraries(path);
    for (const ObjLibrary &library : libraries)
        for (const std::string &place : library.places)
            read->push_back(place);
    const ObjLibrary *missing = nullptr;
    for (const ObjLibrary &library : libraries)
        if (!missing && !obj_library_found(library))
            missing = &library;
    if (!missing || !options.default_materials) {
        if (missing) {
            std::string places;
            for (const std::string &place : missing->places)
                places += (places.empty() ? "" : " and ") + place;
            fprintf(stderr,
                    "%s:%d: material library \"%s\" not found; looked for %s (put it there, or "
                    "convert with --default-materials to draw its materials white)\n",
                    path, missing->line, missing->name.c_str(), places.c_str());
            return -1;
        }
        if (model_load_obj(model, path, OBJ_NORMALS_MISSING) != 0) {
            fprintf(stderr, "%s\n", model_last_error());
            return -1;
        }
        return 0;
    }
    // The libraries that exist, with the stand-ins, serve every mtllib line.
    std::string text, why;
    if (!read_regular_file(path, &text, &why)) {
        fprintf(stderr, "%s: cannot read: %s\n", path, why.c_str());
        return -1;
    }
    std::string materials = obj_stand_in_materials(path, libraries);
    if (text.find('\0') != std::string::npos) {
        // The importer names the NUL byte's place.
        if (model_load_obj(model, path, OBJ_NORMALS_MISSING) != 0)
            fprintf(stderr, "%s\n", model_last_error());
        return -1;
    }
    if (model_parse_obj(model, text.data(), materials.data(), path, OBJ_NORMALS_MISSING) != 0) {
        fprintf(stderr, "%s\n", model_last_error());
        return -1;
    }
    return 0;
}

// A format of the Open Asset Import Library, read in a child process within
// the limits; the model file must be a regular file.
int load_imported(Model *model, const char *path, const ModelOptions &options,
                  std::vector<std::string> *read)
{
    std::string why;
    if (!is_regular_file(path, &why)) {
        fprintf(stderr, "%s: cannot open: %s\n", path, why.c_str());
        return -1;
    }
    if (precheck_import(path, assimp_format_of(path)) != 0)
        return -1;
    read->clear();
    if (import_isolated(model, path, options.limits, read) != 0)
        return -1;
    if (model_counts(model).faces > 0 && check_imported(model, path) != 0) {
        model_free(model);
        *model = Model{};
        return -1;
    }
    return 0;
}

// Normals, simplification and fitting, in the order that keeps each right:
// the budget is met before normals are made for the faces that remain.
int prepare(Model *model, const char *path, const ModelOptions &options)
{
    FILE *notes = options.report ? stdout : stderr;
    if (options.scale != 1.0 || options.center)
        fit_model(model, options.scale, options.center, options.floor);
    if (check_scaled(model, path, options.scale) != 0)
        return -1;
    if (options.max_faces > 0 && simplify_model(model, options.max_faces, path, notes) != 0)
        return -1;
    if (fill_normals(model, options.normals, options.crease_degrees) != 0) {
        fprintf(stderr, "%s: no memory for the normals\n", path);
        return -1;
    }
    return 0;
}

}  // namespace

int refuse_output_over_input(const char *output, const std::vector<std::string> &inputs)
{
    for (const std::string &input : inputs) {
        if (same_file(output, input.c_str())) {
            fprintf(stderr,
                    "tobuna-model: %s is the input file %s: the output would replace it; give "
                    "the output another name\n",
                    output, input.c_str());
            return -1;
        }
    }
    return 0;
}

int tool_load_model(Model *model, const char *path, const ModelOptions &options,
                    std::vector<std::string> *files)
{
    *model = Model{};
    std::vector<std::string> read;
    read.emplace_back(path);
    if (ends_with(path, ".dump")) {
        if (model_load_dump(model, path) != 0) {
            fprintf(stderr, "%s: %s\n", path, model_last_error());
            return -1;
        }
        if (prepare(model, path, options) != 0) {
            model_free(model);
            *model = Model{};
            return -1;
        }
        if (files)
            *files = read;
        return 0;
    }
    std::string format = assimp_format_of(path);
    int status = format.empty() ? load_obj(model, path, options, &read)
                                : load_imported(model, path, options, &read);
    if (status != 0)
        return -1;
    if (files)
        *files = read;
    if (format.empty())
        format = "Wavefront OBJ";
    if (model_counts(model).faces == 0) {
        fprintf(stderr, "%s: no faces found (read as %s)\n", path, format.c_str());
        status = -1;
    } else {
        status = prepare(model, path, options);
    }
    if (status != 0) {
        model_free(model);
        *model = Model{};
    }
    return status;
}
