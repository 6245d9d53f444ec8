// The tobuna-song tool's commands beyond its main file.
#pragma once

#include "tool_status.h"

// Prints "tobuna-song: MESSAGE" and the usage on standard error: TOOL_USAGE.
int song_usage_error(const char *message);

// A whole decimal integer within lo..hi, the whole text.
bool parse_int(const char *text, long lo, long hi, long *value);

// Loads the song into the synthesiser as the show does and refuses what
// the show would not play whole: an unreadable file or one that is not
// regular, a NUL byte, no tempo or no track. False after a message.
bool song_load(const char *path);
// The reason for synth_load_song's errno: "not a regular file" for EINVAL.
const char *song_read_error(int error);
// Whether the loaded song can be played: it has a tempo and a voice.
bool song_playable();

// tobuna-song play SONG [--row R] [--transpose K] [--seed N] [--from STEP] [--watch]
int play_command(int argc, char **argv);
