// tobuna-model: converts models (Wavefront OBJ/MTL, glTF, PLY, STL and the
// other formats the Open Asset Import Library reads) into the show's dump
// files and describes model files.
#include "model_prepare.h"
#include "safe_output.h"
#include "stop_signal.h"

#include <cstring>
#include <string_view>

// The usage is printed in three pieces, this head, model_options_help and usage_tail, so the model
// options are described by their own help text.
static const char usage_head[] =
    "usage: tobuna-model convert IN OUT.dump [MODEL OPTION...]\n"
    "       tobuna-model info [--json] FILE [MODEL OPTION...]\n"
    "       tobuna-model render FILE OUT.png [--mode outlined|solid|wire] [--size WxH]\n"
    "                           [--yaw DEG] [--pitch DEG] [MODEL OPTION...]\n"
    "       tobuna-model view FILE [--watch] [MODEL OPTION...]\n"
    "       tobuna-model check-show DIR\n"
    "       tobuna-model title OUT.png --time MS [--flags N] [--size WxH] [--msaa N]\n"
    "       tobuna-model scene OUT.png [--mice N] [--balls N] [--steps N] [--camera MODE]\n"
    "                          [--follow mouse|ball] [--height Z] [--tilt DEG] [--glide S]\n"
    "                          [--seed N] [--size WxH] [--msaa N]\n"
    "\n"
    "convert  imports a model, prepares it as the model options say, checks it\n"
    "         against the dump format's limits and writes it as a dump file; a\n"
    "         model that does not fit is refused with the limit, its count and\n"
    "         what to try, and nothing is written. IN is an OBJ file with its\n"
    "         MTL libraries, or glTF 2.0 (.gltf, .glb), PLY, STL, FBX, Collada\n"
    "         (.dae), 3DS or another format the Open Asset Import Library\n"
    "         reads: objects from its nodes (\"pivot_NAME\" and \"point...\" nodes\n"
    "         are pivots and lights), groups from their materials, textures\n"
    "         ignored. A file without faces is refused. convert --help shows\n"
    "         this text too\n"
    "info     describes a model file (a .dump or any format convert reads):\n"
    "         counts, objects with their kinds, groups and pivots, materials,\n"
    "         pivot points and axes, bounds\n"
    "render   draws the model framed by its bounding box on a plain background\n"
    "         and writes it as PNG (default outlined, 512x512, yaw 30, pitch 20)\n"
    "view     shows the model turning in a window; keys 1, 2, 3 switch between\n"
    "         outlined, solid and wire; the wheel or + and - zoom; the arrow keys\n"
    "         turn it (and stop its own turning); o turns the pivoted parts (the\n"
    "         key, and the tail 1.5 times as fast the other way); f frames the\n"
    "         model again; Escape or closing the window ends it. --watch loads\n"
    "         the file again when it (or an OBJ's material library) changes,\n"
    "         keeping the view; one that does not load leaves the last model\n"
    "         on show and prints the reason\n"
    "check-show\n"
    "         reports, as FILE: reason, each file of the data folder DIR that\n"
    "         the show would miss or misuse: the seven models (the mouse's body,\n"
    "         key, tail, their pivots and \"ruumis\"; balls of radius 1; the cube;\n"
    "         the credits' glyphs) and the song (tempo 125, tracks t1..t13, loops\n"
    "         in step with the rows of 64, notes within c1..b6 when transposed)\n"
    "title    writes one frame of the show's title scene at MS milliseconds,\n"
    "         drawn from the models in ./data (default 640x480, flags 0)\n"
    "scene    runs the main scene for N frames of 1/75 s from a World of mice\n"
    "         (wanderers, runners and followers by turns at random spots) and\n"
    "         balls, and writes the last frame; modes 2 to 6 follow the newest\n"
    "         mouse, or ball, Z over it in modes 2 to 4; the camera glides for S\n"
    "         seconds from high above (default 8 mice, 2 balls, 300 frames,\n"
    "         mode 1, height 0.2, tilt 0, glide 1, seed 1, 800x600)\n"
    "         title and scene: any size and shape; the show's 4:3 view is the\n"
    "         least seen, never stretched, and lines are as heavy as at 800x600;\n"
    "         --msaa N samples a pixel for smooth edges, 1 (none), 2, 4 or 8\n"
    "         (default 4)\n"
    "\n";
// Printed after the model options' help, so the example and exit statuses end the usage text.
static const char usage_tail[] =
    "\n"
    "example: tobuna-model convert scan.glb mouse.dump --max-faces 20000 --scale 0.01 --floor\n"
    "\n"
    "exit status: 0 done, 1 bad input, 2 wrong usage\n";

// Writes the full usage to out: stdout when asked for, stderr after a usage error.
static void print_usage(FILE *out)
{
    fputs(usage_head, out);
    fputs(model_options_help, out);
    fputs(usage_tail, out);
}

// Returns TOOL_USAGE so a caller can report and end in one statement, as in return
// usage_error(...).
static int usage_error(const char *why)
{
    fprintf(stderr, "tobuna-model: %s\n", why);
    print_usage(stderr);
    return TOOL_USAGE;
}

// Writes the model as a dump file, as every output is written: under a
// temporary name until it is whole. 0, or -1 after "OUT: cannot write: reason".
static int write_dump(const Model *model, const char *path)
{
    SafeOutput out;
    if (!output_open(&out, path)) {
        fprintf(stderr, "%s: cannot write: %s\n", path, out.error.c_str());
        return -1;
    }
    model_write_dump(model, out.file);
    // When a stop signal arrived during the write, the output is never committed, so the path is
    // not replaced by a partial dump.
    if (stop_signal)
        return -1;  // abandoned
    if (!output_commit(&out)) {
        fprintf(stderr, "%s: cannot write: %s\n", path, out.error.c_str());
        return -1;
    }
    return 0;
}

// tobuna-model convert IN OUT.dump [MODEL OPTION...]
static int convert(int argc, char **argv)
{
    ModelOptions options;
    options.report = true;
    const char *paths[2] = {nullptr, nullptr};
    int path_count = 0;
    for (int i = 0; i < argc; i++) {
        // --help is looked for before the model options are parsed, so it wins wherever it stands
        // among the arguments.
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            print_usage(stdout);
            return TOOL_OK;
        }
        // A negative result is a bad model option, 0 means argv[i] is no model option, and a
        // positive one means it was taken, with i possibly moved past its value.
        int taken = parse_model_option(argc, argv, &i, &options);
        if (taken < 0)
            return TOOL_USAGE;
        if (taken > 0)
            continue;
        // A lone "-" is not an option and counts as a path.
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            return usage_error("unknown option for convert");
        if (path_count == 2)
            return usage_error("convert takes IN and OUT.dump");
        paths[path_count++] = argv[i];
    }
    if (path_count != 2)
        return usage_error("convert takes IN and OUT.dump");
    const char *in_path = paths[0], *out_path = paths[1];
    // The output is checked against IN before loading so a clash costs no work; the second check
    // after loading covers every file tool_load_model listed in inputs.
    if (refuse_output_over_input(out_path, {in_path}) != 0)
        return TOOL_USAGE;
    // Signals are caught from here on, so an interrupted load or write ends with stop_status
    // rather than a plain failure.
    stop_signals_catch();
    Model model{};
    std::vector<std::string> inputs;
    // A failed load is reported as a stop when a stop signal cut it short.
    if (tool_load_model(&model, in_path, options, &inputs) != 0)
        return stop_signal ? stop_status() : TOOL_FAILED;
    if (refuse_output_over_input(out_path, inputs) != 0) {
        model_free(&model);
        return TOOL_USAGE;
    }
    // Exporters that write a normal for every corner repeat most of them;
    // over the format's bound they are stored once each.
    if (model.normal_count > DUMP_MAX_INDEX + 1) {
        int merged = merge_identical_normals(&model);
        if (merged > 0)
            printf("%s: %d repeated normals stored once\n", in_path, merged);
    }
    // The && stops at the first failing step, so groups are split only for a model within the dump
    // limits, and model_check_storable runs only after both passed.
    bool storable = check_dump_limits(&model, in_path, options) == 0 &&
                    split_large_groups(&model, in_path, stdout) == 0;
    if (storable && model_check_storable(&model) != 0) {
        fprintf(stderr, "%s: %s\n", in_path, model_last_error());
        storable = false;
    }
    // Nothing is written unless every check above passed.
    int status = storable && write_dump(&model, out_path) == 0 ? TOOL_OK : TOOL_FAILED;
    model_free(&model);
    // A stop signal takes precedence over the result, even after a successful write.
    return stop_signal ? stop_status() : status;
}

// Loads FILE through the same loader as convert, applying any model options, and prints its
// description as text or, with --json, as JSON.
static int info(int argc, char **argv)
{
    bool json = false;
    const char *path = nullptr;
    ModelOptions options;
    for (int i = 0; i < argc; i++) {
        int taken = parse_model_option(argc, argv, &i, &options);
        if (taken < 0)
            return TOOL_USAGE;
        if (taken > 0)
            continue;
        if (strcmp(argv[i], "--json") == 0)
            json = true;
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            return usage_error("unknown option for info");
        else if (path)
            return usage_error("info takes one file");
        else
            path = argv[i];
    }
    if (!path)
        return usage_error("info needs a file");
    Model model{};
    // A file that fails to load ends info with TOOL_FAILED and nothing on stdout.
    if (tool_load_model(&model, path, options) != 0)
        return TOOL_FAILED;
    if (json)
        print_model_info_json(stdout, path, &model);
    else
        print_model_info(stdout, path, &model);
    model_free(&model);
    return TOOL_OK;
}

// Each command gets the arguments after its own name, argv + 2, with argc reduced to match.
int main(int argc, char **argv)
{
    // With no command, the usage goes to stderr and the status is TOOL_USAGE.
    if (argc < 2)
        return usage_error("no command");
    std::string_view command = argv[1];
    // help is accepted as a word as well as in the two option spellings.
    if (command == "--help" || command == "-h" || command == "help") {
        print_usage(stdout);
        return TOOL_OK;
    }
    if (command == "convert")
        return convert(argc - 2, argv + 2);
    if (command == "info")
        return info(argc - 2, argv + 2);
    if (command == "render")
        return render_command(argc - 2, argv + 2);
    if (command == "view")
        return view_command(argc - 2, argv + 2);
    if (command == "check-show")
        return check_show_command(argc - 2, argv + 2);
    if (command == "title")
        return title_command(argc - 2, argv + 2);
    if (command == "scene")
        return scene_command(argc - 2, argv + 2);
    return usage_error("unknown command");
}
