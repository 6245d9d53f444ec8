// How the picture fits the surface it is drawn on. The show's own window
// keeps the design's fixed view: a 4:3 projection over whatever viewport,
// lines at their pixel widths. The screensaver, the tools and the web page
// ask for the filled view: the 4:3 view is the least that is seen (a wider
// surface sees more to the sides, a taller one more above and below, never
// stretched), and pixel-sized widths grow with the picture. At exactly 4:3
// both views give the same projection, bit for bit.
#pragma once

// View rules.
enum {
    VIEW_FIXED = 0,  // the design's: 4:3 projection, lines at their pixel widths
    VIEW_FILL = 1,   // widened to the surface's shape, lines scaled with its size
};

// The picture's surface, as its caller set it.
struct GlView {
    int rule;    // VIEW_*
    int width;   // pixels of the surface, under VIEW_FILL
    int height;  // pixels
};

// Height in pixels of the picture the pixel-sized widths were designed for.
constexpr double VIEW_DESIGN_LINES = 600.0;

// Back to VIEW_FIXED, the show's own view.
void gl_view_reset();
// The filled view of a surface of width x height pixels (each above 0).
void gl_view_fill(int width, int height);
// The view, for reading.
const GlView &gl_view_state();
// Whether the projection is the design's 4:3 one as it is: VIEW_FIXED, or
// a surface of exactly 4:3.
int gl_view_is_design();
// The half extents of a frustum at unit distance whose 4:3 design has the
// half extents half_width x half_height: widened to the surface's shape
// under VIEW_FILL (a wider surface keeps the height, a taller one the
// width), else as given, unchanged.
void gl_view_extents(double half_width, double half_height, double *x, double *y);
// gluPerspective with the design's vertical field fovy (degrees) and 4:3
// aspect, widened as gl_view_extents does; the very call the design makes
// when gl_view_is_design().
void gl_view_perspective(double fovy, double aspect, double near_z, double far_z);
// The factor on pixel-sized widths: 1 under VIEW_FIXED; under VIEW_FILL the
// height of the largest 4:3 rectangle inside the surface over
// VIEW_DESIGN_LINES (1 at 800 x 600, 1.8 at 1920 x 1080).
float gl_view_line_scale();
