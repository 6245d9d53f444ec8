// The outlined model renderer: flat diffuse colours inside a black outline
// made from the model's own back faces, and lit solid and wire modes; the
// show's models drawn in it.
#pragma once

#include "models/model.h"

// Draw modes.
enum {
    DRAW_SOLID = 0,     // lit filled polygons, back faces culled, no model lights
    DRAW_OUTLINED = 1,  // unlit flat diffuse colours in a black back-face outline
    DRAW_WIRE = 2,      // lit line loops, no culling
};

// Widths of the drawn lines, in pixels of a 600-line picture; the view rule
// scales them with the picture (gl_view_line_scale).
constexpr float OUTLINE_PIXELS = 4.0f;  // the outline
constexpr float WIRE_PIXELS = 2.0f;     // the wire mode's lines

// Draws the whole model under the current modelview matrix: its lights
// first (not in DRAW_SOLID), then every other object. The caller enables
// depth testing, and lighting for the lit modes.
void model_draw(Model *model, int mode);
// Draws one object turned about its pivot, or places its light.
void model_draw_object(Model *model, ModelObject *object, int mode);
// Draws mouse_model outlined with that body colour ("ruumis"), the key
// turned by angle degrees and the tail by -1.5 times it.
void draw_mouse(float r, float g, float b, double angle);
// Draws the ball model of a kind 0..3 outlined; other kinds draw nothing.
void draw_ball(int kind);
// Draws cube_model outlined.
void draw_cube();

// Builds the compiled drawings that drawing the model in the mode would
// build, without drawing anything: a group's first draw builds its
// drawing and shows no outline, so a run that skips frames builds what
// they would have built to draw on as the skipped frames would have left it.
void model_compile(Model *model, int mode);
// The same for one object of the model.
void model_compile_object(Model *model, ModelObject *object, int mode);
// What draw_mouse, draw_ball and draw_cube would build.
void compile_mouse();
void compile_ball(int kind);
void compile_cube();
