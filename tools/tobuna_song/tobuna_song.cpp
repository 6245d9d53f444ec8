// tobuna-song: renders, checks and describes songs for the show, with the
// show's own synthesiser and the director's arrangement rows.
#include "direction/director_tables.h"
#include "input_file.h"
#include "safe_output.h"
#include "song_tool.h"
#include "stop_signal.h"
#include "synth/audio.h"
#include "synth/song.h"
#include "wav_write.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int SAMPLE_RATE = SYNTH_SAMPLE_RATE;

const char usage_text[] =
    "usage: tobuna-song render SONG.txt OUT.wav [--seconds S] [--seed N] [--row R] [--transpose "
    "K]\n"
    "       tobuna-song play SONG.txt [--row R] [--transpose K] [--seed N] [--from STEP] "
    "[--watch]\n"
    "       tobuna-song check SONG.txt\n"
    "       tobuna-song info SONG.txt\n"
    "       tobuna-song --help\n"
    "\n"
    "render     plays the song with the show's mixer into a 16-bit stereo 44100 Hz WAV file:\n"
    "           --seconds S   length, default 30\n"
    "           --seed N      seeds the noise table (default: the clock, as the show does)\n"
    "           --row R       mutes voices 1..13 as the director's arrangement row R (0..17)\n"
    "           --transpose K semitones for the voices the director transposes (0, 1, 2, 3,\n"
    "                         4, 5, 6, 8, 9, 12); the show uses 0, 4, -4 and -8\n"
    "play       plays the song through the sound device as the show does, arranged as\n"
    "           render arranges it, from step STEP (default 0), with a status line;\n"
    "           keys on a terminal: space pause, r restart, 0-9 + - arrangement row,\n"
    "           t transposition 0, 4, -4, -8, q or Escape quit; --watch reloads the\n"
    "           file when it changes and plays on from the next step\n"
    "check      reports every breach of the song format's requirements as FILE:LINE: reason\n"
    "info       tempo, step length, and each voice's instrument and track length in steps\n"
    "\n"
    "exit status: 0 done, 1 bad input (unreadable song, problems found), 2 wrong usage\n";

int usage_error(const char *message)
{
    fprintf(stderr, "tobuna-song: %s\n%s", message, usage_text);
    return TOOL_USAGE;
}

}  // namespace

// Starts from a fresh synth_init each time, so any earlier song is gone; callers seed rand
// beforehand, as render does, because the noise table comes from that seed. It fails in three
// ways, each with its own message: an unreadable or non-regular file, a NUL byte inside the text,
// or no tempo or voice.
bool song_load(const char *path)
{
    synth_init(SAMPLE_RATE);
    if (synth_load_song(path) != 0) {
        // errno is read right after synth_load_song fails, before fprintf can change it.
        fprintf(stderr, "tobuna-song: cannot read %s: %s\n", path, song_read_error(errno));
        return false;
    }
    // The show plays such a song up to the NUL; here it is an error.
    if (synth.song_nul_offset >= 0) {
        fprintf(stderr, "tobuna-song: %s: NUL byte at offset %lld: the song ends there\n", path,
                (long long)synth.song_nul_offset);
        return false;
    }
    if (!song_playable()) {
        fprintf(stderr,
                "tobuna-song: %s has no tempo or no track to play (tobuna-song check %s names "
                "what is missing)\n",
                path, path);
        return false;
    }
    return true;
}

const char *song_read_error(int error)
{
    // EINVAL gets its own wording because the loader reports a file that is not regular that way;
    // any other code falls back to strerror.
    return error == EINVAL ? "not a regular file" : strerror(error);
}

bool song_playable()
{
    // Voices are counted from 1, so a song is playable only when it has a positive step length and
    // voice 1 is in use.
    return synth.step_length > 0 && synth_voice_in_use(1);
}

namespace {

// argv starts after "render": two positional names, then option and value pairs. A trailing option
// without a value is a usage error.
int render(int argc, char **argv)
{
    if (argc < 2)
        return usage_error("render needs SONG.txt and OUT.wav");
    const char *song = argv[0], *out = argv[1];
    double seconds = 30.0;
    unsigned seed = (unsigned)time(nullptr);
    long row = -1, transpose = 0;
    for (int i = 2; i < argc; i++) {
        if (i + 1 >= argc)
            return usage_error("an option needs a value");
        const char *option = argv[i], *value = argv[++i];
        long n;
        if (strcmp(option, "--seconds") == 0) {
            char *end;
            seconds = strtod(value, &end);
            // The negated range test also rejects NaN; "30s" fails because end stops at 's', and
            // "" fails because end == value.
            if (end == value || *end != '\0' || !(seconds > 0.0 && seconds <= 86400.0))
                return usage_error("--seconds needs a number of seconds above 0, at most 86400");
        } else if (strcmp(option, "--seed") == 0) {
            if (!parse_int(value, 0, 4294967295L, &n))
                return usage_error("--seed needs a whole number 0..4294967295");
            seed = (unsigned)n;
        } else if (strcmp(option, "--row") == 0) {
            if (!parse_int(value, 0, ARRANGEMENT_ROWS - 1, &row))
                return usage_error("--row needs an arrangement row 0..17");
        } else if (strcmp(option, "--transpose") == 0) {
            if (!parse_int(value, -71, 71, &transpose))
                return usage_error("--transpose needs semitones -71..71");
        } else {
            return usage_error("unknown option");
        }
    }

    // This runs before anything is opened, so the song can never be replaced by its own WAV
    // output.
    if (same_file(song, out)) {
        fprintf(stderr, "tobuna-song: %s is the song itself: give the WAV file another name\n",
                out);
        return TOOL_USAGE;
    }
    // The seed must be set before song_load, or the noise table would not follow --seed.
    srand(seed);
    if (!song_load(song))
        return TOOL_FAILED;
    arrangement_send(row >= 0 ? (int)row : ROW_ALL_VOICES, (int)transpose, 0);

    // For example, 30 seconds at 44100 frames a second gives 1,323,000 frames; this is checked
    // against WAV_MAX_FRAMES before the output is opened.
    int64_t frames = std::llround(seconds * SAMPLE_RATE);
    if (frames > WAV_MAX_FRAMES) {
        fprintf(stderr,
                "tobuna-song: %s: %.0f seconds do not fit in a WAV file, which holds at most "
                "%lld frames (%lld seconds)\n",
                out, seconds, (long long)WAV_MAX_FRAMES, (long long)(WAV_MAX_FRAMES / SAMPLE_RATE));
        return TOOL_FAILED;
    }
    SafeOutput output;
    WavWriter wav;
    if (!output_open(&output, out)) {
        fprintf(stderr, "tobuna-song: cannot write %s: %s\n", out, output.error.c_str());
        return TOOL_FAILED;
    }
    stop_signals_catch();
    // Mixed a buffer at a time straight into the file.
    uint8_t buffer[1024 * 4];
    // The header is written for the expected frame count, so on a full run wav_finish has nothing
    // to rewrite.
    bool ok = wav_start(&wav, output.file, SAMPLE_RATE, frames);
    // With 1,323,000 frames there are 1291 full buffers of 1024 frames, then one of 1016. The loop
    // also stops at the first write failure or at a stop signal.
    for (int64_t done = 0; ok && done < frames && !stop_signal; done += 1024) {
        int n = frames - done < 1024 ? (int)(frames - done) : 1024;
        synth_mix(buffer, n);
        ok = wav_write_mixed(&wav, buffer, n);
    }
    if (stop_signal) {
        // A run cut short by a signal leaves no partial file.
        output_abandon(&output);
        return stop_status();
    }
    ok = ok && wav_finish(&wav, output.seekable);
    if (!ok || !output_commit(&output)) {
        output_abandon(&output);
        fprintf(stderr, "tobuna-song: cannot write %s: %s\n", out,
                ok ? output.error.c_str() : output_write_error(&output).c_str());
        return stop_signal ? stop_status() : TOOL_FAILED;
    }
    return 0;
}

int check(int argc, char **argv)
{
    if (argc != 1)
        return usage_error("check needs one SONG.txt");
    std::string text, why;
    // check reads the raw text, not the song through the loader, so it can report problems in a
    // song that song_load would refuse.
    if (!read_regular_file(argv[0], &text, &why)) {
        fprintf(stderr, "tobuna-song: cannot read %s: %s\n", argv[0], why.c_str());
        return TOOL_FAILED;
    }
    std::vector<SongProblem> problems = song_check(text);
    for (const SongProblem &p : problems)
        printf("%s:%d: %s\n", argv[0], p.line, p.reason.c_str());
    // The status is TOOL_FAILED when at least one problem is found, even if the file was read
    // without trouble.
    return problems.empty() ? 0 : TOOL_FAILED;
}

int info(int argc, char **argv)
{
    if (argc != 1)
        return usage_error("info needs one SONG.txt");
    // song_load refuses a song with no tempo or no voice, so info always has a step length and a
    // voice 1 to print.
    if (!song_load(argv[0]))
        return TOOL_FAILED;
    // The tempo and instrument lines as the loader read them.
    SongLines lines = song_lines(synth.song_text);
    const std::string_view *instrument = lines.instrument;
    // The seconds a step lasts are step_length divided by the sample rate.
    printf("tempo %d: %d frames a step (%.3f s), echo %d frames\n", lines.tempo, synth.step_length,
           (double)synth.step_length / SAMPLE_RATE, synth.echo_length);
    // Voices are listed from 1 and stop at the first voice not in use.
    for (int v = 1; v < SYNTH_VOICES && synth_voice_in_use(v); v++) {
        const Voice &voice = synth.voices[v];
        bool loops = false;
        // The track is scanned to LIST_END or the list's length; a TRACK_LOOP entry anywhere marks
        // the voice as looping.
        for (int i = 0; i < SYNTH_LIST_LENGTH && voice.track[i] != LIST_END; i++)
            loops = loops || voice.track[i] == TRACK_LOOP;
        std::string name =
            instrument[v].empty() ? std::string("no instrument") : std::string(instrument[v]);
        printf("voice %2d: %-44s note %6d samples, track %4d steps%s\n", v, name.c_str(),
               voice.note_length, song_track_steps(v), loops ? ", loops" : "");
    }
    return 0;
}

}  // namespace

bool parse_int(const char *text, long lo, long hi, long *value)
{
    char *end;
    // errno is cleared so that an out-of-range value, which strtol reports with ERANGE, is caught.
    // strtol skips leading blanks, so " 5" passes while "5x", "" and "5 " fail.
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

int song_usage_error(const char *message)
{
    // This lets the play command report errors through the same message and usage text as the
    // other commands.
    return usage_error(message);
}

int main(int argc, char **argv)
{
    // The command is argv[1]; each handler gets the arguments after it, shifted by two.
    if (argc < 2)
        return usage_error("no command");
    const char *command = argv[1];
    // Help goes to standard output with status 0; usage errors print the same text to standard
    // error.
    if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0) {
        fputs(usage_text, stdout);
        return 0;
    }
    if (strcmp(command, "render") == 0)
        return render(argc - 2, argv + 2);
    if (strcmp(command, "play") == 0)
        return play_command(argc - 2, argv + 2);
    if (strcmp(command, "check") == 0)
        return check(argc - 2, argv + 2);
    if (strcmp(command, "info") == 0)
        return info(argc - 2, argv + 2);
    return usage_error("unknown command");
}
