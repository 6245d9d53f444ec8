// The tobuna-song tool's commands beyond its main file.
#pragma once

#include "tool_status.h"

// Prints "tobuna-song: MESSAGE" and the usage on standard error: TOOL_USAGE.
int song_usage_error(const char *message);

// A whole decimal integer within lo..hi, the whole text.
bool parse_int(const char *text, long lo, long hi, long *value);

// tobuna-song play SONG [--row R] [--transpose K] [--seed N] [--from STEP] [--watch]
int play_command(int argc, char **argv);
