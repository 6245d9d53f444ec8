// The director's arrangement tables and the sending of a row.
#include "direction/director_tables.h"

#include "synth/synth.h"

#include <cstdint>

// Each entry is a row index into voice_on_table and must lie in 0..ARRANGEMENT_ROWS-1; the highest
// used in these three tables is 17.
const int title_rows[4] = {0, 1, 1, 13};
const int wander_rows[12] = {14, 3, 3, 3, 11, 10, 12, 12, 2, 2, 15, 2};
const int chase_rows[10] = {4, 5, 6, 6, 7, 8, 9, 16, 16, 17};

// A row is one voice mix; row 0, for example, lets only voices 6 and 7 play.
const float voice_on_table[ARRANGEMENT_ROWS][ARRANGED_VOICES] = {
    // voice 1  2  3  4  5  6  7  8  9 10 11 12 13
    {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},  // 0
    {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},  // 1
    {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},  // 2
    {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},  // 3
    {0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1},  // 4
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1},  // 5
    {0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1},  // 6
    {0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1},  // 7
    {0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 1},  // 8
    {0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1},  // 9
    {1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},  // 10
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 11
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 12
    {1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},  // 13
    {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 14
    {1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},  // 15
    {0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1},  // 16
    {1, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1},  // 17
};

// These numbers go to synth_set_transpose as they stand, whereas the mute loop below numbers
// voices as column plus 1.
const int transposed_voices[TRANSPOSED_VOICES] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 12};

// Values in semitones.
const int song_transpositions[SONG_TRANSPOSITIONS] = {0, 4, -4, -8};

void arrangement_send(int row, int transpose, int deferred)
{
    // The transposition goes out before the mutes, and it goes out at once, with no deferral.
    for (int v : transposed_voices)
        synth_set_transpose(v, transpose);
    for (int c = 0; c < ARRANGED_VOICES; c++) {
        // Voice on 1.0 gives mute 0 and 0.0 gives mute 1. ROW_ALL_VOICES is tested first because
        // row -1 would index outside the table; any other row must be 0..17.
        uint8_t mute = row == ROW_ALL_VOICES ? 0 : (uint8_t)(int)(1.0f - voice_on_table[row][c]);
        synth_set_mute(c + 1, mute, deferred);
    }
}
