// The scene event handlers of the two acts: which mice enter and from
// where, when balls are thrown in and mice sent away, the background colour
// and floor slide, and what the camera follows.
#pragma once

struct Mouse;

// Line formations: where a line of mice enters.
enum {
    FORMATION_FROM_PLUS_X = 0,
    FORMATION_FROM_MINUS_Y = 1,
    FORMATION_FROM_MINUS_X = 2,
    FORMATION_FROM_PLUS_X_AGAIN = 3,  // the same spot as FORMATION_FROM_PLUS_X
    FORMATIONS = 4,
};

// Variants of the wandering act.
enum {
    WANDER_LINES = 0,         // lines of wanderers
    WANDER_BALL_VOLLEYS = 1,  // volleys of balls, a wanderer each
};

// Variants of the chasing act.
enum {
    CHASE_RUNNERS = 0,          // runners for the ball
    CHASE_SLIDING_RUNNERS = 1,  // runners on a sliding floor
    CHASE_FOLLOWER_CHAIN = 2,   // a chain of followers behind a runner
};

// What the handlers keep between events.
struct SceneEvents {
    int act_mouse_count;  // mice the act spawned or tried to, less those sent away
    int act_ball_count;   // balls of the wander act's volleys
    int wander_variant;   // WANDER_*
    int chase_variant;    // CHASE_*
    Mouse *chain_leader;  // whom the next follower follows
};

// The start values: no act mice or balls, first variants.
void scene_events_reset();
// The handlers' state, for reading.
const SceneEvents &scene_events_state();
// Puts the handlers in the given state, for a test to start an event from.
void scene_events_set_state(const SceneEvents &state);

// The scene events of the wandering and the chasing act: an EVENT_* code;
// just_started is 1 on the events of the act's first 64-step boundary.
void wander_act_event(int code, int just_started);
void chase_act_event(int code, int just_started);
// n wanderers or runners in a line entering from one side: formation 0 (and
// 3) from +x, 1 from -y, 2 from -x; other formations spawn nothing.
void spawn_wanderer_line(int formation, int n);
void spawn_runner_line(int formation, int n);
