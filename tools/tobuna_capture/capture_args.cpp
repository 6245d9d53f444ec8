// The capture tool's command line.
#include "capture.h"
#include "safe_output.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <utility>

// The text printed for --help and after a usage error; its ranges (1..1000 frames a second, 0..51,
// 16..8192 pixels, 100000 parts, 604800 seconds) match the checks below, so a change to one
// belongs in both.
const char capture_usage_text[] =
    "usage: tobuna-capture [--wav OUT.wav] [--png DIR] [--mp4 OUT.mp4] [--trace OUT.jsonl]\n"
    "                      [--fps F] [--size WxH] [--msaa N] [--seed N] [--crf N]\n"
    "                      [--preset NAME]\n"
    "                      [--start S] [--duration S] [--escape-at S] [--click-at S]\n"
    "                      [--no-video] [--quiet] [--overwrite]\n"
    "                      [--segment K/N | --join N | --list-missing N]\n"
    "\n"
    "Runs the show on a virtual clock, from the models and song in ./data, and\n"
    "writes what it shows and plays; times are seconds of show time.\n"
    "\n"
    "--wav OUT.wav      the sound, 16-bit stereo 44100 Hz, exactly the mixed frames\n"
    "--png DIR          one PNG per video frame, DIR/frame_000000.png on; a folder\n"
    "                   that holds frames already is refused without --overwrite\n"
    "--mp4 OUT.mp4      H.264 (yuv420p) video and AAC sound; --crf N is its quality,\n"
    "                   0..51 (default 18), --preset x264's speed (default veryfast)\n"
    "--trace OUT.jsonl  one JSON object per video frame: what the director read and\n"
    "                   decided, the World's counts, the camera mode, the colours\n"
    "--fps F            video frames per second, 1..1000 (default 60; 75 is the show's)\n"
    "--size WxH         the picture, in pixels (default 1280x960; even for --mp4); any\n"
    "                   shape: the 4:3 view is the least seen, never stretched, and\n"
    "                   lines are as heavy as in a 600-line picture at 800x600\n"
    "--msaa N           samples a pixel for smooth edges: 1 (none), 2, 4 or 8\n"
    "                   (default 4)\n"
    "--seed N           seeds the random generator (default: from the clock, as the\n"
    "                   show does): one seed, one show\n"
    "--start S          the section's start (default 0); up to it the show runs\n"
    "                   without drawing or writing\n"
    "--duration S       the section's length (default 60; with --escape-at or\n"
    "                   --click-at and no --duration, until the show ends)\n"
    "--escape-at S      presses Escape at S: the ending, then the show ends\n"
    "--click-at S       clicks at S: the show ends at once\n"
    "--no-video         runs and mixes without drawing (no --png or --mp4)\n"
    "--quiet            no progress line on standard error\n"
    "--overwrite        replaces the frames a --png folder already holds\n"
    "\n"
    "A long capture in parts, run apart (on several cores or machines, or one\n"
    "after another), with --seed, --duration and --mp4 OUT.mp4 and no other output:\n"
    "--segment K/N      captures the video of the K-th of N equal parts of the\n"
    "                   section, split on frames, into OUT.part-K-of-N.mp4; a part\n"
    "                   whose file is complete already is not captured again\n"
    "--join N           joins the N parts' video, as it is, into OUT.mp4, with the\n"
    "                   whole section's sound mixed and encoded in one go\n"
    "--list-missing N   names the parts not yet complete, a line each: K and its file\n"
    "                   (tobuna-capture-parallel runs them with GNU parallel)\n"
    "\n"
    "At least one of --wav, --png, --mp4 and --trace is needed, except with --no-video.\n"
    "exit status: 0 done, 1 failure, 2 wrong usage, 128 + N stopped by signal N\n"
    "(SIGINT, SIGTERM, SIGHUP), what was not finished removed\n";

// A whole number lo..hi, the whole text.
static bool parse_long(const char *text, long lo, long hi, long *out)
{
    // strtol sets errno only on overflow and never clears it, so errno is zeroed first; otherwise
    // an earlier ERANGE would refuse a good number.
    char *end;
    errno = 0;
    long n = strtol(text, &end, 10);
    // end == text refuses "" and "x", *end refuses a trailing part such as "12x", and errno
    // refuses a number past long's range; strtol's leading blanks and sign still pass, so " +5"
    // reads as 5.
    if (end == text || *end != '\0' || errno != 0 || n < lo || n > hi)
        return false;
    *out = n;
    return true;
}

// Seconds 0..max, the whole text.
static bool parse_seconds(const char *text, double max, double *out)
{
    char *end;
    // strtod also reads "nan", "inf" and hex floats; the comparison is written negated because
    // every comparison with NaN is false, so NaN fails it, and infinity fails s <= max.
    double s = strtod(text, &end);
    if (end == text || *end != '\0' || !(s >= 0.0 && s <= max))
        return false;
    *out = s;
    return true;
}

// The text before and after the first separator: false when there is none.
static bool split_at(const char *text, char separator, std::string *before, std::string *after)
{
    // Only the first separator splits: "640x480x2" gives "640" and "480x2", which parse_long then
    // refuses.
    std::string_view s = text;
    size_t at = s.find(separator);
    if (at == std::string_view::npos)
        return false;
    *before = s.substr(0, at);
    *after = s.substr(at + 1);
    return true;
}

// WIDTHxHEIGHT, each 16..8192.
static bool parse_size(const char *text, int *width, int *height)
{
    // "1280x960" gives 1280 and 960; an upper-case X has no separator and is refused. The casts to
    // int cannot lose anything, since each value is at most 8192.
    std::string w, h;
    long wl, hl;
    if (!split_at(text, 'x', &w, &h) || !parse_long(w.c_str(), 16, 8192, &wl) ||
        !parse_long(h.c_str(), 16, 8192, &hl))
        return false;
    *width = (int)wl;
    *height = (int)hl;
    return true;
}

// K/N, 1 <= K <= N <= most_parts.
constexpr long most_parts = 100000;
// N is read first so that it can be K's upper bound: "3/2" fails because 3 > 2, and "0/5" because
// K starts at 1. The && stops at the first failure, so *n is set before it is used.
static bool parse_part(const char *text, long *k, long *n)
{
    std::string ks, ns;
    return split_at(text, '/', &ks, &ns) && parse_long(ns.c_str(), 1, most_parts, n) &&
           parse_long(ks.c_str(), 1, *n, k);
}

// The longest show time a capture may reach: a week, so that sample counts
// and milliseconds stay far inside their types.
constexpr double longest_seconds = 7 * 86400.0;

// The files of the show in data/, which no output may replace.
constexpr const char *show_data_files[] = {
    "data/hiiri.dump",   "data/jalkapallo2.dump", "data/rantapallo.dump", "data/keilapallo.dump",
    "data/tennari.dump", "data/kube.dump",        "data/fontti.dump",     "data/hiiri.txt"};

// The section's times against each other and the frame rate: TOOL_OK,
// or TOOL_USAGE with the reason.
static int check_section(const CaptureOptions *o, std::string *why)
{
    // With no --duration and an Escape or a click, the show's end closes the section, so its
    // length cannot be checked here.
    bool open_ended = !o->duration_given && (o->escape_at >= 0.0 || o->click_at >= 0.0);
    // The default length counts too: --start 604790 alone reaches 604850 and is refused.
    if (!open_ended && o->start + o->duration > longest_seconds) {
        *why = o->duration_given ? "--start and --duration reach past 604800 seconds"
                                 : "--start and the default --duration of 60 s reach past 604800 "
                                   "seconds";
        return TOOL_USAGE;
    }
    // A click ends the show at once, so a click at --start leaves nothing; an Escape exactly at
    // --start is allowed, since the ending still plays after it.
    if (o->click_at >= 0.0 && o->click_at <= o->start) {
        *why = "--click-at ends the show at or before --start: the section would hold nothing";
        return TOOL_USAGE;
    }
    if (o->escape_at >= 0.0 && o->escape_at < o->start) {
        *why = "--escape-at ends the show before --start: the section would hold nothing";
        return TOOL_USAGE;
    }
    if (!open_ended) {
        // The section's first and end frames: at 60 fps, --duration 0.00001 is 0.441 audio frames,
        // nearest 0, so first and end are both frame 0 and the section is refused.
        int64_t first = capture_video_frame_at(capture_sample_of_seconds(o->start), o->fps);
        int64_t end =
            capture_video_frame_at(capture_sample_of_seconds(o->start + o->duration), o->fps);
        if (first >= end) {
            char text[160];
            snprintf(text, sizeof text,
                     "a section of %g s holds no frame at %d frames a second: give a longer "
                     "--duration",
                     o->duration, o->fps);
            *why = text;
            return TOOL_USAGE;
        }
    }
    return TOOL_OK;
}

// A run in parts against the rest of the command line: TOOL_OK, or
// TOOL_USAGE with the reason.
static int check_parts(const CaptureOptions *o, const char *option, std::string *why)
{
    // The same checks hold for --segment, --join and --list-missing, so that every kind of run in
    // parts names the same parts from the same options.
    std::string what = option;
    if (!o->seeded) {
        *why = what + " needs --seed: every part must be the same show";
        return TOOL_USAGE;
    }
    if (!o->duration_given || o->escape_at >= 0.0 || o->click_at >= 0.0) {
        *why = what + " needs --duration and no --escape-at or --click-at: the parts split a "
                      "section of a known length";
        return TOOL_USAGE;
    }
    if (o->mp4_path.empty() || !o->wav_path.empty() || !o->png_dir.empty() ||
        !o->trace_path.empty() || o->no_video) {
        *why = what + " writes MP4 video in parts: give --mp4 and no other output (a --wav, "
                      "--png or --trace of a stretch is a section: --start and --duration)";
        return TOOL_USAGE;
    }
    struct stat st;
    // A name that does not exist yet passes; an existing FIFO or device is refused, because the
    // parts' files are named after it and placed beside it.
    if (stat(o->mp4_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *why =
            what + " keeps its parts beside the output: --mp4 must name a file, not " + o->mp4_path;
        return TOOL_USAGE;
    }
    FrameSpan frames = capture_section_frames(*o);
    // Each part needs a frame: 1 s at 1 fps holds 1 frame, so --segment 1/2 is refused.
    if (frames.end - frames.first < o->parts) {
        *why = what + ": the section holds " + std::to_string(frames.end - frames.first) +
               " frames, fewer than its " + std::to_string(o->parts) + " parts";
        return TOOL_USAGE;
    }
    return TOOL_OK;
}

// The outputs' names against each other and the show's files: TOOL_OK,
// or TOOL_USAGE with the reason.
static int check_output_names(const CaptureOptions *o, std::string *why)
{
    // Each path is paired with its option's name so that a message can name the option; the
    // pointers see the values parsed already.
    const std::pair<const char *, const std::string *> outputs[] = {{"--wav", &o->wav_path},
                                                                    {"--png", &o->png_dir},
                                                                    {"--mp4", &o->mp4_path},
                                                                    {"--trace", &o->trace_path}};
    // Each pair is compared once (b after a), six comparisons for four outputs. same_file follows
    // links and, for names not yet there, compares places, so "out.wav" and "./out.wav" are caught
    // before either exists.
    for (size_t a = 0; a < std::size(outputs); a++) {
        const std::string &path = *outputs[a].second;
        if (path.empty())
            continue;
        for (size_t b = a + 1; b < std::size(outputs); b++) {
            if (!outputs[b].second->empty() &&
                same_file(path.c_str(), outputs[b].second->c_str())) {
                *why = std::string(outputs[a].first) + " and " + outputs[b].first +
                       " name the same file, " + path + ": give each output its own";
                return TOOL_USAGE;
            }
        }
        // The show's files are named relative to the working folder, where the show reads them.
        for (const char *data : show_data_files) {
            if (same_file(path.c_str(), data)) {
                *why = std::string(outputs[a].first) + " " + path + " is the show's own " + data +
                       ": give the output another name";
                return TOOL_USAGE;
            }
        }
    }
    return TOOL_OK;
}

// Anything not given keeps CaptureOptions' default; a repeated option keeps its last value (--fps
// 30 --fps 50 gives 50), except the run-in-parts options, where a second is refused. The checks
// after the loop run in order, and the first that fails leaves its reason in *why.
int capture_parse_args(int argc, const char *const *argv, CaptureOptions *o, bool *help,
                       std::string *why)
{
    *help = false;
    // Kept for check_parts, so that its messages name the option actually given.
    std::string parts_option;  // the option that split the section, if one did
    for (int i = 1; i < argc; i++) {
        std::string_view option = argv[i];
        // --help returns at once, without checking what follows; an error earlier on the line has
        // already returned, so "--fps 0 --help" is a usage error.
        if (option == "--help" || option == "-h") {
            *help = true;
            return TOOL_OK;
        }
        if (option == "--no-video") {
            o->no_video = true;
            continue;
        }
        if (option == "--quiet") {
            o->quiet = true;
            continue;
        }
        if (option == "--overwrite") {
            o->overwrite = true;
            continue;
        }
        // Every option from here on takes a value. A last "--fps" needs a value; a last "foo" is
        // an unknown argument; an earlier "foo" takes the next word as its value and reaches the
        // final else as an unknown option.
        if (i + 1 >= argc) {
            *why = std::string(option) + " needs a value";
            if (option.substr(0, 2) != "--")
                *why = "unknown argument " + std::string(option);
            return TOOL_USAGE;
        }
        const char *value = argv[++i];
        long n;
        // "--wav --png" is refused rather than writing a file named --png; a file of such a name
        // is still reachable as ./--png, as the message says. value[1] is read only when value[0]
        // is '-', so an empty value stops at its first byte.
        if (value[0] == '-' && value[1] == '-' && option.substr(0, 2) == "--") {
            *why = std::string(option) + " needs a value, not the option " + value +
                   " (a file of that name is ./" + value + ")";
            return TOOL_USAGE;
        }
        if (option == "--wav") {
            o->wav_path = value;
        } else if (option == "--png") {
            o->png_dir = value;
        } else if (option == "--mp4") {
            o->mp4_path = value;
        } else if (option == "--trace") {
            o->trace_path = value;
        } else if (option == "--fps") {
            if (!parse_long(value, 1, 1000, &n)) {
                *why = "--fps needs a whole number of frames a second, 1..1000";
                return TOOL_USAGE;
            }
            o->fps = (int)n;
        } else if (option == "--seed") {
            // The range is that of a 32-bit unsigned seed; giving one also marks the run as
            // seeded, which runs in parts need.
            if (!parse_long(value, 0, 4294967295L, &n)) {
                *why = "--seed needs a whole number 0..4294967295";
                return TOOL_USAGE;
            }
            o->seeded = true;
            o->seed = (unsigned)n;
        } else if (option == "--size") {
            if (!parse_size(value, &o->width, &o->height)) {
                *why = "--size needs WIDTHxHEIGHT, each 16..8192 pixels";
                return TOOL_USAGE;
            }
        } else if (option == "--msaa") {
            // n & (n - 1) is zero only for powers of two: of 1..8, only 1, 2, 4 and 8 pass; 3
            // gives 2 and 6 gives 4.
            if (!parse_long(value, 1, 8, &n) || (n & (n - 1)) != 0) {
                *why = "--msaa needs 1, 2, 4 or 8 samples a pixel";
                return TOOL_USAGE;
            }
            o->msaa = (int)n;
        } else if (option == "--crf") {
            if (!parse_long(value, 0, 51, &n)) {
                *why = "--crf needs a quality 0..51";
                return TOOL_USAGE;
            }
            o->crf = (int)n;
        } else if (option == "--preset") {
            // The preset's name is taken as given; nothing here checks it.
            o->preset = value;
        } else if (option == "--segment" || option == "--join" || option == "--list-missing") {
            long k = 0;
            // A second of these options is refused even when it repeats the first, as "--segment
            // 1/4 --segment 2/4".
            if (o->mode != CAPTURE_WHOLE) {
                *why = "give one of --segment, --join and --list-missing";
                return TOOL_USAGE;
            }
            // Only --segment has a K; --join and --list-missing leave part at 0.
            bool ok = option == "--segment" ? parse_part(value, &k, &n)
                                            : parse_long(value, 1, most_parts, &n);
            if (!ok) {
                *why = option == "--segment"
                           ? "--segment needs K/N, the K-th of N parts, 1 <= K <= N <= 100000"
                           : std::string(option) + " needs a count of parts, 1..100000";
                return TOOL_USAGE;
            }
            o->mode = option == "--segment" ? CAPTURE_PART
                      : option == "--join"  ? CAPTURE_JOIN
                                            : CAPTURE_LIST_MISSING;
            o->part = (int)k;
            o->parts = (int)n;
            parts_option = option;
        } else if (option == "--start" || option == "--duration" || option == "--escape-at" ||
                   option == "--click-at") {
            double s;
            // All four times share one range; negatives are refused here, so the negative defaults
            // of --escape-at and --click-at can only mean never.
            if (!parse_seconds(value, longest_seconds, &s)) {
                *why = std::string(option) + " needs seconds of show time, 0..604800";
                return TOOL_USAGE;
            }
            if (option == "--start") {
                o->start = s;
            } else if (option == "--duration") {
                o->duration = s;
                // Marked given even for 0, so that the check after the loop refuses a zero length
                // instead of keeping the default.
                o->duration_given = true;
            } else if (option == "--escape-at") {
                o->escape_at = s;
            } else {
                o->click_at = s;
            }
        } else {
            *why = "unknown option " + std::string(option);
            return TOOL_USAGE;
        }
    }
    // The cross-checks need every option read, so they wait for the loop's end.
    bool drawn_output = !o->png_dir.empty() || !o->mp4_path.empty();
    if (o->no_video && drawn_output) {
        *why = "--no-video draws nothing: it cannot write --png or --mp4";
        return TOOL_USAGE;
    }
    // --no-video alone writes nothing and is accepted: it runs and mixes only.
    if (!o->no_video && !drawn_output && o->wav_path.empty() && o->trace_path.empty()) {
        *why = "nothing to write: give --wav, --png, --mp4 or --trace (or --no-video)";
        return TOOL_USAGE;
    }
    // yuv420p halves colour in both directions, so a size such as 1281x960 is refused for --mp4.
    if (!o->mp4_path.empty() && (o->width % 2 != 0 || o->height % 2 != 0)) {
        *why = "--mp4 needs an even width and height (its pictures are yuv420p)";
        return TOOL_USAGE;
    }
    // Lengths parsed are 0 or more and never NaN, so only a given 0 is refused here.
    if (o->duration_given && !(o->duration > 0.0)) {
        *why = "--duration needs more than 0 seconds";
        return TOOL_USAGE;
    }
    // The section is checked before the parts, so a section that holds no frame is reported as
    // that rather than as too few frames for its parts.
    if (check_section(o, why) != TOOL_OK)
        return TOOL_USAGE;
    if (o->mode != CAPTURE_WHOLE && check_parts(o, parts_option.c_str(), why) != TOOL_OK)
        return TOOL_USAGE;
    // The names are compared last, after every other check has passed; their result is the parse's
    // result.
    return check_output_names(o, why);
}
