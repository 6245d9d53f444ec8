// What the drawing code does differently for the web page, in one place.
// The web page's GL emulation has no GL_POLYGON: a triangle fan fills a
// convex polygon given corner by corner the same. It has no display lists,
// polygon mode or thick lines either: there the drawing code uses the
// page's GL layer (web_gl.h) instead.
#pragma once

#include <GL/gl.h>

#ifdef __EMSCRIPTEN__
#include "web/web_gl.h"
constexpr GLenum GL_TARGET_POLYGON = GL_TRIANGLE_FAN;
#else
constexpr GLenum GL_TARGET_POLYGON = GL_POLYGON;
#endif
