// The drawing layer under the renderer, the floor and the World's drawing:
// what the native program and the web page draw differently, behind one
// interface. Natively a compiled drawing is an OpenGL display list and every
// call is the plain OpenGL 1.x one; the web page, whose WebGL has no display
// lists, no GL_POLYGON, no polygon mode and no lines wider than a pixel,
// records arrays instead and draws the outline as rectangles on the screen
// (gl_native.cpp and gl_web.cpp; the build links one of them).
#pragma once

#include <GL/gl.h>

// One polygon of a model: corner i is vertices[3 * vertex_indices[i]] less
// offset, with the normal normals[3 * normal_indices[i]].
struct GlFace {
    const float *vertices;
    const int *vertex_indices;
    const float *normals;
    const int *normal_indices;
    int count;            // corners
    const float *offset;  // 3 floats taken from every corner
};

// Starts compiling a new drawing; everything given until gl_list_end goes
// into it, nothing is drawn. Its number.
int gl_list_begin();
// Turns the capability off whenever the drawing is drawn.
void gl_list_disable(GLenum capability);
// Sets the colour whenever the drawing is drawn.
void gl_list_colour(float r, float g, float b);
// Adds a convex polygon of count corners (x, y, z each).
void gl_list_polygon(const float *corners, int count);
// Adds a model's polygon, its normals kept for the lit draws.
void gl_list_face(const GlFace &face);
// Ends the drawing begun last.
void gl_list_end();

// Draws a compiled drawing in the current state.
void gl_list_draw(int list);
// Sets the outline pass's state for its polygons: back faces as lines,
// pushed back behind the fill by a polygon offset of (factor, 1): a factor
// of 1 for 4-pixel lines, growing with the width, so that the wider lines'
// edges stay behind the fill as far from the polygon's edge. The web page
// draws its outline without that state (gl_list_draw_outline) but pushes it
// back as far.
void gl_outline_lines(float factor);
// Draws a compiled drawing's back faces as the outline, lines width pixels
// wide, in the current colour: natively the drawing under the outline
// pass's state; on the web the edges of the faces that turn away, as
// rectangles on the screen.
void gl_list_draw_outline(int list, float width);

// The lit draws of a model group's polygons, filled or as line loops
// width pixels wide: gl_lit_begin, then gl_lit_face for each polygon while
// it said so, then gl_lit_end. Natively each face is drawn as it is given,
// corner by corner with its normals, and list is left alone; on the web the
// faces are recorded into *list the first time (when it is -1) and the
// record is drawn at the end.
int gl_lit_begin(int *list);
void gl_lit_face(const GlFace &face, int filled);
void gl_lit_end(int list, int filled, float width);

// Whether the lit draws are drawn from compiled drawings (on the web), so
// that their first draw builds one.
int gl_lit_lists();

// glBegin with the primitive that fills a convex polygon given corner by
// corner: GL_POLYGON, or on the web a triangle fan.
void gl_polygon_begin();
