// The song: its text read into the synthesiser's voices, tracks and
// patterns with their instruments rendered, and the checking of a song
// text against what the format requires.
#pragma once

#include "synth/synth.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One breach of the song format's requirements.
struct SongProblem {
    int line;  // line of the file, from 1; 0 for the song as a whole
    std::string reason;
};

// What a song's lines say as written, read the way the loader reads them.
struct SongLines {
    int tempo;                                  // of the "bpm" line; 0 without one
    std::string_view instrument[SYNTH_VOICES];  // each voice's instrument line, or empty
};

// The largest song file read, in bytes; the loader reads its first 1000
// lines.
constexpr size_t SONG_FILE_LIMIT = 256u << 20;

// Names of the event codes: the 72 notes, "echo1", "echo0", "stop", "vol",
// "sld", and "0", which ends the table and is never matched.
extern const char *const event_names[SYNTH_NAMES];

// Reads the song file into the synthesiser: 0, or -1 with errno set when it
// cannot be opened or read, is not a regular file (EISDIR for a directory,
// EINVAL for any other kind) or holds more than SONG_FILE_LIMIT bytes
// (EFBIG). A NUL byte ends the song text
// there; its offset is in song_nul_offset, and the load still succeeds.
int synth_load_song(const char *path);
// Loads song text already in memory, as synth_load_song does with a file's.
void synth_load_song_text(std::string text);
// Removes carriage returns and spaces in place, ending the text with a zero byte.
void strip_blanks(char *text);
// Fills the voice's allocated note_samples with the enveloped note.
void render_instrument(int attack, int decay, int sustain, int release, int ring, int sweep,
                       int voice, int waveform);

// Every breach of the song format's requirements in a song text.
std::vector<SongProblem> song_check(std::string_view text);
// Steps a track plays before it ends or loops, from the loaded synthesiser.
int song_track_steps(int voice);
// The song's tempo and instrument lines, from blank-stripped song text.
SongLines song_lines(std::string_view text);
