// tobuna-model check-show DIR: whether a data folder will work in the show,
// file by file: every file the show reads is there, loads, and holds what
// the show looks for in it. Each finding is one "FILE: reason" line.
#include "input_file.h"
#include "model_prepare.h"
#include "model_tool.h"

#include "direction/director.h"
#include "direction/director_tables.h"
#include "models/model_files.h"
#include "models/title_scene.h"
#include "synth/song.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The show's tempo: the title's credits are timed for its 255 steps of it.
constexpr int SHOW_TEMPO = 125;
// How far a ball's radius or the cube's half side may be from 1.
constexpr double UNIT_TOLERANCE = 0.1;
// The transpositions the director sends; the title plays untransposed.

// What a model file is for, which decides what it must hold.
enum {
    // Each kind selects one checker in check_model's switch, so a new kind needs a case there too.
    // Without one, its file is only loaded and checked as storable.
    FILE_MOUSE = 0,
    FILE_BALL,
    FILE_CUBE,
    FILE_FONT,
};

// One model file the show loads, and the kind of content it must hold.
struct ShowFile {
    const char *name;  // inside the data folder
    int kind;          // FILE_*
};

// The model files check_model opens, in this order. The four ball files all go through the same
// unit-ball check.
constexpr ShowFile show_models[] = {
    {"hiiri.dump", FILE_MOUSE},     {"jalkapallo2.dump", FILE_BALL}, {"rantapallo.dump", FILE_BALL},
    {"keilapallo.dump", FILE_BALL}, {"tennari.dump", FILE_BALL},     {"kube.dump", FILE_CUBE},
    {"fontti.dump", FILE_FONT},
};
// The song file that check_song reads, in the same folder as the models.
constexpr const char *show_song = "hiiri.txt";

// The findings, printed as they are made.
struct Findings {
    // Counts every printed finding, both those from report and the per-line ones check_song prints
    // itself. check_show_command turns any non-zero count into TOOL_FAILED.
    int count = 0;
};

// Findings go to standard output rather than standard error, so the list is the command's output.
void report(Findings *f, const std::string &file, const std::string &reason)
{
    printf("%s: %s\n", file.c_str(), reason.c_str());
    f->count++;
}

// Both values are passed as doubles, so a pattern must use double conversions even for a whole
// number such as an axis index. snprintf cuts any text past 159 characters.
std::string format(const char *pattern, double a, double b = 0.0)
{
    char text[160];
    snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The named object as a drawn mesh with faces: a finding otherwise.
const ModelObject *need_part(Findings *f, const std::string &file, Model *model, const char *name,
                             const char *role)
{
    // The object is returned only when it exists, is a mesh and has at least one face. Otherwise
    // exactly one finding says which of these failed.
    ModelObject *o = model_find_object(model, name);
    if (!o)
        report(f, file, std::string("no object \"") + name + "\": " + role + " is not drawn");
    else if (o->kind != OBJECT_MESH || object_face_count(o) == 0)
        report(f, file,
               std::string("object \"") + name + "\" has no faces to draw: " + role +
                   " is not drawn");
    else
        return o;
    // Reached only after one of the two findings above has been reported.
    return nullptr;
}

void check_mouse(Findings *f, const std::string &file, Model *model)
{
    const ModelObject *body = need_part(f, file, model, "body", "the mouse's body");
    if (body) {
        // The mice are told apart by the material named "ruumis". One group of the body carrying
        // it is enough.
        bool coloured = false;
        for (const ModelGroup *g = body->groups; g; g = g->next)
            coloured = coloured || (g->material && strcmp(g->material->name, "ruumis") == 0);
        if (!coloured)
            report(f, file,
                   "no group of \"body\" has the material \"ruumis\": the mice all look alike");
    }
    // Each row is an object name and the phrase findings use for it. The pivot named in a finding
    // is "pivot_" followed by the object name.
    static const char *const turning[2][2] = {{"key", "the wind-up key"}, {"tail", "the tail"}};
    for (const auto &part : turning) {
        const ModelObject *o = need_part(f, file, model, part[0], part[1]);
        if (!o)
            continue;
        // A key or tail with no linked pivot gets one finding, and its axis is not looked at.
        const ModelObject *pivot = o->pivot;
        if (!pivot) {
            report(f, file,
                   std::string("no pivot object \"pivot_") + part[0] + "\": " + part[1] +
                       " does not turn");
            continue;
        }
        // The axis vector's length, computed in double from the three stored components.
        double length = std::sqrt((double)pivot->axis[0] * pivot->axis[0] +
                                  (double)pivot->axis[1] * pivot->axis[1] +
                                  (double)pivot->axis[2] * pivot->axis[2]);
        // The comparison is negated so that a NaN length, which compares false, is reported as a
        // missing axis too.
        if (!(length > 1e-6))
            report(f, file,
                   std::string("pivot \"") + pivot->name + "\" has no axis (a triangle for the " +
                       "point and a polygon at the axis's far end): " + part[1] + " does not turn");
    }
}

// Largest distance of a vertex from the origin, and the bounding box's
// centre.
void extent(const Model *model, double *radius, double centre[3], double half[3])
{
    // The radius is taken from the origin, not from the box centre, so a ball moved off the origin
    // shows both a larger radius and a non-zero centre.
    double low[3], high[3];
    model_bounds(model, low, high);
    *radius = 0.0;
    for (int i = 0; i < model->vertex_count; i++) {
        const float *v = model->vertices + 3 * i;
        double r = 0.0;
        for (int a = 0; a < 3; a++)
            r += (double)v[a] * v[a];
        *radius = std::fmax(*radius, std::sqrt(r));
    }
    // Centre and half side come from the box alone. An axis spanning -1 to 1 gives centre 0 and
    // half 1.
    for (int a = 0; a < 3; a++) {
        centre[a] = 0.5 * (low[a] + high[a]);
        half[a] = 0.5 * (high[a] - low[a]);
    }
}

void check_ball(Findings *f, const std::string &file, const Model *model)
{
    double radius, centre[3], half[3];
    extent(model, &radius, centre, half);
    if (std::fabs(radius - 1.0) > UNIT_TOLERANCE)
        report(f, file,
               format("the ball's radius is %.3g, not about 1: it sinks into the floor or "
                      "floats above it",
                      radius));
    // The distance of the box centre from the origin.
    double off = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
    if (off > UNIT_TOLERANCE)
        report(f, file,
               format("the ball's centre is %.3g from the origin: it wobbles as it rolls", off));
}

void check_cube(Findings *f, const std::string &file, const Model *model)
{
    double radius, centre[3], half[3];
    extent(model, &radius, centre, half);
    // Each axis must have a half side within 0.1 of 1 and a centre within 0.1 of 0. Only the first
    // failing axis is reported before the check stops; for example, a half side of 1.2 on axis 1
    // gives one finding naming axis 1.
    for (int a = 0; a < 3; a++)
        if (std::fabs(half[a] - 1.0) > UNIT_TOLERANCE || std::fabs(centre[a]) > UNIT_TOLERANCE) {
            report(f, file,
                   format("the cube does not span -1..1 on axis %.0f (centre %.3g): the "
                          "fence rails are misplaced",
                          a, centre[a]));
            return;
        }
}

// The characters the show writes with the font: its credits.
std::string show_characters()
{
    // Distinct non-space characters, kept in the order they first appear.
    std::string chars;
    // title_word is sampled at steps of 100 from 0 up to below 60000; a null result means nothing
    // is shown at that time.
    for (double t = 0.0; t < 60000.0; t += 100.0)
        if (const char *word = title_word(t))
            for (const char *c = word; *c; c++)
                if (*c != ' ' && chars.find(*c) == std::string::npos)
                    chars += *c;
    return chars;
}

void check_font(Findings *f, const std::string &file, Model *model)
{
    // Each glyph is looked up as an object whose name is that single character.
    for (char c : show_characters()) {
        const char name[2] = {c, '\0'};
        ModelObject *glyph = model_find_object(model, name);
        // The same test as need_part, with a message of its own.
        if (!glyph || glyph->kind != OBJECT_MESH || object_face_count(glyph) == 0)
            report(f, file, std::string("no glyph object \"") + name + "\": the credits miss it");
    }
}

void check_model(Findings *f, const std::string &dir, const ShowFile &show_file)
{
    std::string file = dir + "/" + show_file.name;
    Model model{};
    // A file that fails to load gets the loader's error as its only finding, and none of the later
    // checks run.
    if (model_load_dump(&model, file.c_str()) != 0) {
        report(f, file, model_last_error());
        return;
    }
    // A model that model_check_storable refuses is not checked for its kind, so it yields one
    // finding from here.
    if (model_check_storable(&model) != 0) {
        report(f, file, model_last_error());
    } else {
        switch (show_file.kind) {
        case FILE_MOUSE:
            check_mouse(f, file, &model);
            break;
        case FILE_BALL:
            check_ball(f, file, &model);
            break;
        case FILE_CUBE:
            check_cube(f, file, &model);
            break;
        case FILE_FONT:
            check_font(f, file, &model);
            break;
        }
    }
    // Reached whenever the load succeeded, whatever the checks reported.
    model_free(&model);
}

bool is_transposed(int voice)
{
    // Only voices listed in transposed_voices have their notes tested against the transpositions.
    for (int v : transposed_voices)
        if (v == voice)
            return true;
    return false;
}

// The first note of the voice's patterns that a transposition of the show
// moves out of c1..b6, reported once a pattern.
void check_note_range(Findings *f, const std::string &file, int voice)
{
    // Reads the song that check_song loaded into synth just before calling this.
    const Voice &v = synth.voices[voice];
    // Patterns already checked, so a pattern the track repeats is looked at once.
    std::vector<int> seen;
    // The track is read up to its first negative entry or SYNTH_LIST_LENGTH entries, whichever
    // comes first.
    for (int i = 0; i < SYNTH_LIST_LENGTH && v.track[i] >= 0; i++) {
        int p = v.track[i];
        bool again = false;
        for (int s : seen)
            again = again || s == p;
        if (again)
            continue;
        seen.push_back(p);
        const int32_t *pattern = synth.patterns[p];
        for (int k = 0; k < SYNTH_LIST_LENGTH && pattern[k] != LIST_END; k++) {
            int code = pattern[k];
            // Volume and slide codes carry one value after them that is not a note, so k steps
            // over it.
            if (code == PATTERN_VOL || code == PATTERN_SLD) {
                k++;  // its parameter
                continue;
            }
            // Only codes 0 to SYNTH_NOTES-1 are notes; other codes are passed over.
            if (code < 0 || code >= SYNTH_NOTES)
                continue;
            // moved ends as the last transposition that takes the note out of range, and stays 0
            // when every one keeps it in range. Example: note code 2 with a transposition of -5
            // gives -3, below 0, so moved is -5 and the message names event_names[0].
            int moved = 0;
            for (int t : song_transpositions)
                if (code + t < 0 || code + t >= SYNTH_NOTES)
                    moved = t;
            if (moved != 0) {
                report(f, file,
                       "voice " + std::to_string(voice) + " plays " + event_names[code] +
                           " in pattern " + std::to_string(p) + ", which leaves c1..b6 " +
                           "transposed by " + (moved > 0 ? "+" : "") + std::to_string(moved) +
                           " (the show plays it as " +
                           event_names[moved > 0 ? SYNTH_NOTES - 1 : 0] + ")");
                // The first offending note ends that pattern's scan, giving one finding per
                // pattern.
                break;
            }
        }
    }
}

// The song's lines as the checker reads them, then what the director
// needs of the loaded song: tempo, voices 1..13 in a row, looping tracks
// in step with the arrangement rows, notes that survive the transpositions.
void check_song(Findings *f, const std::string &dir)
{
    std::string file = dir + "/" + show_song;
    std::string text, why;
    // A file that cannot be read gets one finding, and no song checks run.
    if (!read_regular_file(file.c_str(), &text, &why)) {
        report(f, file, "cannot open: " + why);
        return;
    }
    // Problems from song_check carry their own line number, so they are printed here rather than
    // through report, but still counted.
    for (const SongProblem &p : song_check(text)) {
        printf("%s:%d: %s\n", file.c_str(), p.line, p.reason.c_str());
        f->count++;
    }

    // The song is loaded even when song_check found problems, so the checks below see what the
    // synth makes of the text.
    synth_init(SYNTH_SAMPLE_RATE);
    synth_load_song_text(text);
    // A step_length of 0 or less skips the tempo comparison. Otherwise it must equal the length
    // the synth derives from the sample rate at tempo 125.
    if (synth.step_length > 0 &&
        synth.step_length != synth_step_length_of(SYNTH_SAMPLE_RATE, SHOW_TEMPO))
        report(f, file,
               "the tempo is not " + std::to_string(SHOW_TEMPO) +
                   ": the title's credits are timed for 255 steps of tempo 125");
    // Voices are checked upward from 1. The first voice not in use ends the loop with one finding
    // that covers it and every later voice.
    for (int voice = 1; voice <= ARRANGED_VOICES; voice++) {
        if (!synth_voice_in_use(voice)) {
            report(f, file,
                   "no track t" + std::to_string(voice) + ": voices " + std::to_string(voice) +
                       " to " + std::to_string(ARRANGED_VOICES) +
                       " are not heard, and the arrangement rows miss them");
            break;
        }
        const Voice &v = synth.voices[voice];
        if (v.track_index == TRACK_FINISHED)
            continue;  // the checker has said why it plays nothing
        bool loops = false;
        // A track loops when a TRACK_LOOP entry appears before LIST_END.
        for (int i = 0; i < SYNTH_LIST_LENGTH && v.track[i] != LIST_END; i++)
            loops = loops || v.track[i] == TRACK_LOOP;
        // Against rows of 64, a loop of 32 or 128 steps stays in step. A loop of 48 gives 64 % 48
        // = 16 and 48 % 64 = 48, both non-zero, so it is reported as drifting. A steps value of 0
        // skips the drift test.
        int steps = song_track_steps(voice);
        if (!loops)
            report(f, file,
                   "track t" + std::to_string(voice) + " does not loop: voice " +
                       std::to_string(voice) + " falls silent after " + std::to_string(steps) +
                       " steps");
        else if (steps > 0 && ACT_PERIOD_STEPS % steps != 0 && steps % ACT_PERIOD_STEPS != 0)
            report(f, file,
                   "track t" + std::to_string(voice) + " loops after " + std::to_string(steps) +
                       " steps, which drifts against the arrangement rows of 64");
        // Runs whether or not a finding was made above for this voice.
        if (is_transposed(voice))
            check_note_range(f, file, voice);
    }
}

}  // namespace

int check_show_command(int argc, char **argv)
{
    // Exactly one argument, the folder, is accepted. An argument starting with '-' is refused as
    // an option, except a lone "-".
    if (argc != 1 || (argv[0][0] == '-' && argv[0][1] != '\0')) {
        fprintf(stderr, "tobuna-model: check-show takes one DIR (see tobuna-model --help)\n");
        return TOOL_USAGE;
    }
    std::string dir = argv[0];
    // Trailing slashes are dropped so that file paths join as "data/hiiri.dump", but a lone "/" is
    // kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    struct stat st;
    // A missing path, or one that is not a folder, is printed like a finding but ends the command
    // at once without counting.
    if (stat(dir.c_str(), &st) != 0) {
        printf("%s: cannot open: %s\n", dir.c_str(), strerror(errno));
        return TOOL_FAILED;
    }
    if (!S_ISDIR(st.st_mode)) {
        printf("%s: not a folder\n", dir.c_str());
        return TOOL_FAILED;
    }
    Findings findings;
    // All models are checked before the song, and every finding is printed before the status is
    // returned.
    for (const ShowFile &file : show_models)
        check_model(&findings, dir, file);
    check_song(&findings, dir);
    // Any finding at all, including a song line problem, fails the command.
    return findings.count == 0 ? TOOL_OK : TOOL_FAILED;
}
