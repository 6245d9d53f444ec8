// The floor: a white checkerboard of 12 x 12 cells of 0.2 units at z = 0,
// from -1.2 to 1.2 on both axes, in a drawing compiled once. The cells
// between the white ones show the background colour.
#include "direction/floor.h"

#include "gl/gl_layer.h"

static constexpr Floor floor_start = {1, 1, 0};

static Floor ground = floor_start;

void floor_reset()
{
    ground = floor_start;
}

const Floor &floor_state()
{
    return ground;
}

void floor_pass_undrawn()
{
    ground.first_frame = 0;
}

void floor_draw()
{
    if (ground.list_pending)
        floor_compile();
    if (ground.first_frame) {
        ground.first_frame = 0;  // the very first frame only compiles
        return;
    }
    gl_list_draw(ground.list);
}

void floor_compile()
{
    ground.list = gl_list_begin();
    // Left off when the floor is drawn; what needs depth testing switches
    // it on.
    gl_list_disable(GL_CULL_FACE);
    gl_list_disable(GL_DEPTH_TEST);
    gl_list_colour(1.0f, 1.0f, 1.0f);
    for (int i = -6; i <= 5; i++) {      // rows, along y
        for (int j = -6; j <= 5; j++) {  // columns, along x
            if ((i + j) % 2 != 0)
                continue;
            const float x0 = (float)(0.2 * j), x1 = (float)(0.2 * (j + 1));
            const float y0 = (float)(0.2 * i), y1 = (float)(0.2 * (i + 1));
            const float corners[12] = {x0, y0, 0.0f, x1, y0, 0.0f, x1, y1, 0.0f, x0, y1, 0.0f};
            gl_list_polygon(corners, 4);
        }
    }
    gl_list_end();
    ground.list_pending = 0;
}
