// The options that shape a model on its way in, shared by convert, info,
// render and view.
#include "model_tool.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

// The ranges and defaults listed here are the ones parse_model_option enforces or that the options
// carry.
const char model_options_help[] =
    "model options (convert, info, render, view):\n"
    "  --normals smooth|flat  faces without normals share smooth normals split at\n"
    "                         creases (default), or get one normal each\n"
    "  --crease DEG           faces meeting at more than DEG degrees keep their\n"
    "                         own normals along the edge (default 60, 0 to 180)\n"
    "  --max-faces N          simplifies the model to at most N faces, each group\n"
    "                         of each object on its own, the budget shared in\n"
    "                         proportion to their faces; pivots and lights stay\n"
    "  --scale S              multiplies every coordinate by S (above 0)\n"
    "  --center               moves the bounding box's centre to the origin\n"
    "  --floor                moves the bounding box's bottom to y = 0 and its\n"
    "                         middle to x = z = 0 (the models are y up)\n"
    "  --default-materials    converts an OBJ file whose material library is\n"
    "                         missing, with a white material for each group\n"
    "                         that names one (a warning each)\n"
    "  --import-seconds S     processor time the Open Asset Import Library may\n"
    "                         take on a file, 1 to 86400 (default 60)\n"
    "  --import-memory MIB    memory it may take, 64 to 1048576 MiB (default 2048)\n";

namespace {

// Prints the reason and returns -1, so a caller can end with return bad(...).
int bad(const char *why)
{
    fprintf(stderr, "tobuna-model: %s (see tobuna-model --help)\n", why);
    return -1;
}

// Accepts only a non-empty text that strtod uses up completely, without a range error, giving a
// finite value. So "1e3" passes, while "12abc", "" and "inf" fail.
bool parse_double(const char *text, double *out)
{
    char *end;
    errno = 0;
    *out = strtod(text, &end);
    return *text != '\0' && *end == '\0' && errno == 0 && std::isfinite(*out);
}

}  // namespace

// Returns 1 when the argument is a model option, 0 when it is not (leaving *i alone for the caller
// to handle), and -1 after a message when its value is missing or bad.
int parse_model_option(int argc, char **argv, int *i, ModelOptions *options)
{
    std::string_view arg = argv[*i];
    bool takes_value = arg == "--normals" || arg == "--crease" || arg == "--max-faces" ||
                       arg == "--scale" || arg == "--import-seconds" || arg == "--import-memory";
    // The missing-value check comes first, so value is non-null in every branch that reads it.
    if (takes_value && *i + 1 >= argc) {
        fprintf(stderr, "tobuna-model: %.*s needs a value (see tobuna-model --help)\n",
                (int)arg.size(), arg.data());
        return -1;
    }
    const char *value = takes_value ? argv[*i + 1] : nullptr;
    double number;
    if (arg == "--normals") {
        if (strcmp(value, "smooth") == 0)
            options->normals = NORMALS_SMOOTH;
        else if (strcmp(value, "flat") == 0)
            options->normals = NORMALS_FLAT;
        else
            return bad("--normals takes smooth or flat");
    } else if (arg == "--crease") {
        if (!parse_double(value, &number) || number < 0 || number > 180)
            return bad("--crease takes degrees 0 to 180");
        options->crease_degrees = number;
    } else if (arg == "--max-faces") {
        // Counts are parsed as doubles so that forms like "1e6" work. The floor comparison then
        // refuses fractions such as 2.5.
        if (!parse_double(value, &number) || number < 1 || number > 1e9 ||
            number != std::floor(number))
            return bad("--max-faces takes a count 1 to 1000000000");
        options->max_faces = (long)number;
    } else if (arg == "--scale") {
        if (!parse_double(value, &number) || number <= 0)
            return bad("--scale takes a factor above 0");
        options->scale = number;
    } else if (arg == "--import-seconds") {
        if (!parse_double(value, &number) || number < 1 || number > 86400 ||
            number != std::floor(number))
            return bad("--import-seconds takes whole seconds 1 to 86400");
        options->limits.seconds = (int)number;
    } else if (arg == "--import-memory") {
        if (!parse_double(value, &number) || number < 64 || number > 1048576 ||
            number != std::floor(number))
            return bad("--import-memory takes MiB 64 to 1048576");
        options->limits.memory_mib = (long)number;
    } else if (arg == "--center") {
        options->center = true;
    } else if (arg == "--floor") {
        options->floor = true;
        // --floor also sets center, because fit_model moves the box only when center is set.
        options->center = true;
    } else if (arg == "--default-materials") {
        options->default_materials = true;
    } else {
        return 0;
    }
    *i += takes_value ? 1 : 0;
    return 1;
}
