// The web page's GL layer: the show's own small replacements for what
// WebGL and emscripten's GL 1.x emulation lack. Recorded arrays of
// triangles stand in for display lists, an enlarged black shell of back
// faces for the outline of thick lines, and triangle fans for GL_POLYGON.
// Built for the web page only; the native program keeps its display lists.
#pragma once

#include <GL/gl.h>

struct Model;
struct ModelGroup;

// The primitive that fills a convex polygon given corner by corner.
constexpr GLenum WEB_GL_POLYGON = GL_TRIANGLE_FAN;
// How far the outline shell reaches past the silhouette, in pixels.
constexpr float WEB_OUTLINE_PIXELS = 2.0f;

// A new empty record; its number.
int web_record_new();
// Adds a convex polygon to the record, corner by corner (x, y, z each).
void web_record_polygon(int record, const float *corners, int count);
// Records the group's faces, less offset, with the vertex normals its
// outline shell is pushed along; the record's number.
int web_group_record(const Model *model, const ModelGroup *group, const float offset[3]);
// Draws the record's triangles in the current colour and state.
void web_record_draw(int record);
// Draws the record's triangles pushed out along their vertex normals by
// pixels at the current matrices and viewport, in the current colour and
// state (the outline: black, front faces culled).
void web_record_draw_shell(int record, float pixels);
