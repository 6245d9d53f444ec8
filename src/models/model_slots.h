// The program's eight model slots and the start-up loads that fill them.
#pragma once

#include "models/model.h"

// The eight model slots, empty until loaded.
extern Model mouse_model;
extern Model football_model;
extern Model bowling_ball_model;
extern Model beach_ball_model;
extern Model tennis_ball_model;
extern Model cube_model;
extern Model title_ball_model;
extern Model font_model;

// Loads the six scene models; the result is that of the mouse model:
// 0, or -1 when it cannot be loaded.
int load_models();
// Loads the title ball chosen by show_flags, and the font.
void load_title_assets(int show_flags);
// Loads font_model from the path; the result of model_load_dump.
int load_font(const char *path);
// Releases every model slot and leaves it empty, for another start-up or
// the end of a run; the display lists go with the OpenGL context.
void unload_models();
