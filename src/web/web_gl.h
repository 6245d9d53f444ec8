// The web page's GL layer: the show's own small replacements for what
// WebGL and emscripten's GL 1.x emulation lack. Recorded arrays of
// triangles stand in for display lists, and rectangles on the screen for the
// thick lines of the outline's back-face edges (gl_target.h chooses the primitive
// for GL_POLYGON).
// Built for the web page only; the native program keeps its display lists.
#pragma once

#include <GL/gl.h>

struct Model;
struct ModelGroup;

// The outline's lines, in pixels: as wide as the native lines.
constexpr float WEB_OUTLINE_PIXELS = 4.0f;

// A new empty record; its number.
int web_record_new();
// Adds a convex polygon to the record, corner by corner (x, y, z each).
void web_record_polygon(int record, const float *corners, int count);
// Records the group's faces, less offset; the record's number.
int web_group_record(const Model *model, const ModelGroup *group, const float offset[3]);
// Draws a model group's record lit, with its corners' normals: filled
// (non-zero) as triangles, else its faces' edges as lines 2 pixels wide.
// Leaves the modelview matrix current.
void web_record_draw_lit(int record, int filled);
// Draws the record's triangles in the current colour and state.
void web_record_draw(int record);
// Draws the edges of the record's polygons that face away at the current
// matrices and viewport, as lines width pixels wide (rectangles on the
// screen), in the current colour and state: the outline.
void web_record_draw_back_edges(int record, float width);
