// The floor of the main scene: a white checkerboard of 12 x 12 cells of 0.2
// units at z = 0, compiled once and drawn every frame.
#pragma once

// The floor's state.
struct Floor {
    int list_pending;  // its compiled drawing is still to be built
    int first_frame;   // no main-scene frame has passed the floor yet
    int list;          // the compiled drawing, once built
};

// A floor for a new OpenGL context, before its first frame.
void floor_reset();
// The floor's state, for reading.
const Floor &floor_state();
// Builds the floor's drawing when it is still to be built; draws it, except
// in the very first main-scene frame, which only compiles it.
void floor_draw();
// Builds the floor's drawing in the current context.
void floor_compile();
// A main-scene frame run without drawing passes the floor's first frame.
void floor_pass_undrawn();
