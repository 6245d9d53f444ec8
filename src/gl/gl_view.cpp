// The view rule: the design's fixed 4:3 view, or the filled view of a
// surface of any shape and size.
#include "gl/gl_view.h"

#include <GL/gl.h>

#include <GL/glu.h>
#include <cmath>

static constexpr GlView view_start = {VIEW_FIXED, 0, 0};

// The one view every function here reads and writes; it stays the fixed design view until
// gl_view_fill is called.
static GlView view = view_start;

void gl_view_reset()
{
    view = view_start;
}

void gl_view_fill(int width, int height)
{
    view = GlView{VIEW_FILL, width, height};
}

const GlView &gl_view_state()
{
    return view;
}

int gl_view_is_design()
{
    // Taken as exact integer products, so only a true 4:3 surface counts as the design. For
    // example, 1024 x 768 gives 3072 == 3072. A zero or negative size also falls back to the
    // design.
    return view.rule == VIEW_FIXED || view.width <= 0 || view.height <= 0 ||
           (long)view.width * 3 == (long)view.height * 4;
}

void gl_view_extents(double half_width, double half_height, double *x, double *y)
{
    *x = half_width;
    *y = half_height;
    if (gl_view_is_design())
        return;
    double shape = (double)view.width / view.height;
    // For example, a 1920 x 1080 surface has shape 1.78. With design half extents 1.33 x 1, 1.78 >
    // 1.33, so x becomes 1.78 and y stays 1.
    if (shape * half_height > half_width)
        *x = half_height * shape;  // wider: the height kept
    else
        *y = half_width / shape;  // taller: the width kept
}

void gl_view_perspective(double fovy, double aspect, double near_z, double far_z)
{
    if (gl_view_is_design()) {
        gluPerspective(fovy, aspect, near_z, far_z);
        return;
    }
    constexpr double degrees = 180.0 / 3.141592653589793;
    // The tangent of half the field is the design's half height at unit distance. After widening,
    // the field and the aspect are taken back from the new y and x/y.
    double half_height = std::tan(fovy / 2.0 / degrees);
    double x, y;
    gl_view_extents(half_height * aspect, half_height, &x, &y);
    gluPerspective(2.0 * std::atan(y) * degrees, x / y, near_z, far_z);
}

float gl_view_line_scale()
{
    if (view.rule == VIEW_FIXED || view.width <= 0 || view.height <= 0)
        return 1.0f;
    // The height of the largest 4:3 rectangle inside the surface. At 1920 x 1080 this is min(1080,
    // 1440) = 1080, and 1080 / 600 = 1.8.
    double height = std::fmin((double)view.height, view.width * 0.75);
    return (float)(height / VIEW_DESIGN_LINES);
}
