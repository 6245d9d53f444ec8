// The title scene: three balls tumbling in arcs, the credits sliding in one
// word at a time, seven mice walking past. Where it puts things at a time x
// (milliseconds) for the flags of the show is a function of x and the
// flags alone.
#pragma once

// Bits of show_flags that choose the title's variations.
enum {
    TITLE_BALL_MODE_BITS = 0x03,       // 0 wire, 1 solid, 2 and 3 outlined balls
    TITLE_BALLS_LEFTWARD = 0x04,       // the balls travel toward -x
    TITLE_BALL_KIND_BITS = 0x18,       // 0: the football, else the beach ball
    TITLE_MICE_BLUE = 0x20,            // blue mice instead of orange
    TITLE_MICE_RIGHTWARD_BITS = 0xC0,  // non-zero: the mice walk toward +x
};

struct TitlePlacement {
    double x, y, z;  // translation
    double turn;     // degrees: a ball's spin about z, a mouse's turn about y
};

// Ball i (0..2): position and spin.
TitlePlacement title_ball_placement(double x, int flags, int i);
// The draw mode of the balls.
int title_ball_mode(int flags);
// The credit word of the time slot, or none.
const char *title_word(double x);
// The credit's x position and its nod in degrees about x.
double title_word_x(double x);
double title_word_nod(double x);
// Mouse j (0..6): position and turn.
TitlePlacement title_mouse_placement(double x, int flags, int j);
// Mouse j's body colour.
void title_mouse_colour(int flags, int j, double rgb[3]);

// Clears the frame and draws the title scene at x milliseconds since the
// frame loop began, with the variations the flags (show_flags) choose.
void draw_title_scene(double x, int flags);
// Builds what drawing the title scene at x would build, drawing nothing.
void title_scene_compile(double x, int flags);
