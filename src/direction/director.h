// The beat director: the song position, read once a frame, becomes acts,
// arrangement rows, transpositions and the scene events of every 4th, 16th,
// 32nd, 64th, 128th and 256th step.
#pragma once

#include <cstdint>

// Acts of the show.
enum {
    ACT_TITLE = 0,
    ACT_WANDER = 1,
    ACT_CHASE = 2,
    ACTS = 3,
};

// Scene event codes, sent at every 4th .. 256th step.
enum {
    EVENT_STEP4 = 2,
    EVENT_STEP16 = 4,
    EVENT_STEP32 = 5,
    EVENT_STEP64 = 6,
    EVENT_STEP128 = 7,
    EVENT_STEP256 = 8,
};

// The scene events a step can fire, one per code.
constexpr int SCENE_EVENTS = 6;

// Steps of the periods the director counts in.
constexpr int ACT_PERIOD_STEPS = 64;         // acts and arrangement rows change on these
constexpr int TRANSPOSE_PERIOD_STEPS = 128;  // the transposition changes on these

// 64-step periods an act lasts.
constexpr int TITLE_PERIODS = 4;   // the title: 256 steps, its last ends the title
constexpr int WANDER_PERIODS = 2;  // a wandering act
constexpr int CHASE_PERIODS = 4;   // a chasing act

// The director's state.
struct Director {
    int act;               // ACT_*
    int act_periods_left;  // 64-step periods left in the act
    int act_just_started;  // 1 from an act change until its first 64-step boundary's events
    int song_transpose;    // semitones for the transposed voices: one of song_transpositions
    int title_period;      // 64-step periods played in each act, never reset
    int wander_period;
    int chase_period;
    int transpose_latch;  // the latches: set when a trigger fires, released after
    int act_latch;
    int period_latch[ACTS];         // by act
    int event_latch[SCENE_EVENTS];  // by scene event, EVENT_STEP4 first
    int32_t position;               // song position read by the last director_step
};

// What one director step decided.
struct DirectorStep {
    int title_active;  // the new value of the title flag, or -1 for no change
    int row;           // arrangement row: which voices play
    int act;           // the act the events go to
    int just_started;  // passed with every event
    int event_count;
    int event_codes[SCENE_EVENTS];  // in dispatch order
};

// The director's start values.
void director_reset();
// The director as it is, for reading.
const Director &director_state();

// Advances the director to a song position; random numbers are drawn here
// in their order (transposition, then act), before any event is handled.
void director_advance(Director *d, int32_t position, DirectorStep *out);
// Reads the song position and advances the director to it, hands the scene
// events to the act's handler and sends the row's mutes and the
// transposition to the synthesiser; returns what it decided, for the caller
// to carry out the rest (the title flag). Once per frame, after the scene.
DirectorStep director_step();
