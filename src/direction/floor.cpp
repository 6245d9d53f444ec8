// The floor: a white checkerboard of 12 x 12 cells of 0.2 units at z = 0,
// from -1.2 to 1.2 on both axes, in a display list built once. The cells
// between the white ones show the background colour.
#include "direction/direction_local.h"

// The web page has no display lists: its GL layer records the cells, and
// the list's state changes are made when the record is drawn.
#include "web/gl_target.h"

int floor_list_pending = 1;
int floor_first_frame = 1;
GLuint floor_list;

// The floor's drawing state: left off when the floor is drawn, what needs
// depth testing switches it on.
static void floor_state()
{
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
}

void floor_reset()
{
    floor_list_pending = 1;
    floor_first_frame = 1;
}

void floor_pass_undrawn()
{
    floor_first_frame = 0;
}

void floor_draw()
{
    if (floor_list_pending)
        floor_compile();
    if (floor_first_frame) {
        floor_first_frame = 0;  // the very first frame only compiles
        return;
    }
#ifdef __EMSCRIPTEN__
    floor_state();
    web_record_draw((int)floor_list);
#else
    glCallList(floor_list);
#endif
}

void floor_compile()
{
#ifdef __EMSCRIPTEN__
    floor_list = (GLuint)web_record_new();
#else
    floor_list = glGenLists(1);
    glNewList(floor_list, GL_COMPILE);
    floor_state();
#endif
    for (int i = -6; i <= 5; i++) {      // rows, along y
        for (int j = -6; j <= 5; j++) {  // columns, along x
            if ((i + j) % 2 != 0)
                continue;
            const float x0 = (float)(0.2 * j), x1 = (float)(0.2 * (j + 1));
            const float y0 = (float)(0.2 * i), y1 = (float)(0.2 * (i + 1));
            const float corners[12] = {x0, y0, 0.0f, x1, y0, 0.0f, x1, y1, 0.0f, x0, y1, 0.0f};
#ifdef __EMSCRIPTEN__
            web_record_polygon((int)floor_list, corners, 4);
#else
            glBegin(GL_POLYGON);
            for (int c = 0; c < 4; c++)
                glVertex3fv(corners + 3 * c);
            glEnd();
#endif
        }
    }
#ifndef __EMSCRIPTEN__
    glEndList();
#endif
    floor_list_pending = 0;
}
