// The camera: a mode chooses where it wants to be, and every frame it eases
// a share of the way there. How large a share is itself eased by a glide:
// the follow factor falls linearly from 0.995 (very slow) to 0.5 over the
// glide's seconds, and stays at 0.5 after it.
//
// The easings act once per frame with fixed factors, whatever dt is; only
// the glide is timed in seconds. The transform drawn in a frame is the one
// eased in the frame before.
#include "direction/camera.h"

#include "world/world.h"

#include <GL/gl.h>

static constexpr float start_position[3] = {0.0f, 0.1f, -3.4f};   // high above the floor
static constexpr float overview_target[3] = {0.0f, 0.1f, -0.4f};  // mode 1
static constexpr float centre_target[3] = {0.0f, 0.0f, 0.2f};     // mode 0
static constexpr float start_glide = 10.0f;                       // seconds
static constexpr double glide_start_follow = 0.995;
static constexpr double glide_fall = 0.495;  // the follow factor falls to 0.5 over a glide
static constexpr float settled_follow = 0.5f;
static constexpr double angle_keep = 0.999;   // share of the old angle kept per frame
static constexpr float follow_tilt = -55.0f;  // degrees, modes 5 and 6

// A heading of 0, what a followed ball rolls with.
static constexpr float no_heading = 0.0f;

static constexpr Camera camera_start = {
    CAMERA_OVERVIEW,
    {start_position[0], start_position[1], start_position[2]},
    {overview_target[0], overview_target[1], overview_target[2]},
    {0.0f, 0.0f},
    {0.0f, 0.0f},
    0.0f,                       // height
    (float)glide_start_follow,  // follow
    1,                          // glide_active
    start_glide,                // glide_left
    start_glide,                // glide_length
    nullptr,
    nullptr,
};

static Camera camera = camera_start;

void camera_reset()
{
    camera = camera_start;
}

const Camera &camera_state()
{
    return camera;
}

void camera_set_mode(int mode)
{
    camera.mode = mode;
}

void camera_set_height(float z)
{
    camera.height = z;
}

void camera_set_tilt_target(float degrees)
{
    camera.angle_targets[0] = degrees;
}

void camera_set_followed(const Vec3 *position, const float *heading)
{
    camera.follow_position = position;
    camera.follow_heading = heading ? heading : &no_heading;
}

void camera_glide(float seconds)
{
    camera.glide_active = 1;
    camera.glide_left = seconds;
    camera.glide_length = seconds;
}

// The follow factor for this frame; counts the glide down by dt.
static void camera_glide_step(float dt)
{
    if (!camera.glide_active) {
        camera.follow = settled_follow;
        return;
    }
    // A glide of no length (or not a number) would divide 0 by 0: it is
    // over at once.
    if (!(camera.glide_length > 0.0f)) {
        camera.glide_left = 0.0f;
        camera.glide_active = 0;
        camera.follow = settled_follow;
        return;
    }
    float t = camera.glide_length, r = camera.glide_left;
    camera.glide_left = r - dt;
    camera.follow = (float)(glide_start_follow - ((double)t - r) * glide_fall / t);
    if (!(camera.glide_left > 0.0f)) {
        camera.glide_left = 0.0f;
        camera.glide_active = 0;
    }
}

// Where the mode wants the camera. Before anything is followed, modes 2 to
// 6 look at the centre and roll with no heading.
static void camera_aim()
{
    static const Vec3 centre = {0.0f, 0.0f, 0.0f};
    const Vec3 *p = camera.follow_position ? camera.follow_position : &centre;
    const float *heading = camera.follow_heading ? camera.follow_heading : &no_heading;
    switch (camera.mode) {
    case CAMERA_CENTRE:
        for (int i = 0; i < 3; i++)
            camera.target[i] = centre_target[i];
        break;
    case CAMERA_OVERVIEW:
        for (int i = 0; i < 3; i++)
            camera.target[i] = overview_target[i];
        break;
    case CAMERA_FOLLOW:
    case CAMERA_FOLLOW_B:
    case CAMERA_FOLLOW_C:
        camera.target[0] = -p->x;
        camera.target[1] = -p->y;
        camera.target[2] = camera.height;
        camera.angle_targets[1] = 0.0f;
        break;
    case CAMERA_TILTED:
    case CAMERA_TILTED_B:
        camera.target[0] = -p->x;
        camera.target[1] = -p->y;
        camera.target[2] = 0.0f;
        camera.angle_targets[0] = follow_tilt;
        camera.angle_targets[1] = -*heading;
        break;
    default:  // no such mode: the targets stay
        break;
    }
}

// Eases the angles and the position a share of the way to their targets.
static void camera_ease()
{
    for (int i = 0; i < 2; i++)
        camera.angles[i] =
            (float)(camera.angles[i] * angle_keep + camera.angle_targets[i] * (1 - angle_keep));
    for (int i = 0; i < 3; i++)
        camera.position[i] = (float)((1 - (double)camera.follow) * camera.target[i] +
                                     (double)(camera.follow * camera.position[i]));
}

void camera_transform()
{
    glRotatef(camera.angles[0], 1.0f, 0.0f, 0.0f);
    glRotatef(camera.angles[1], 0.0f, 0.0f, 1.0f);
    glTranslatef(camera.position[0], camera.position[1], camera.position[2]);
}

void camera_update(float dt)
{
    camera_glide_step(dt);
    camera_aim();
    camera_transform();
    camera_ease();
}

void camera_settle()
{
    camera.glide_active = 0;
    camera.glide_left = 0.0f;
    camera.follow = settled_follow;
    camera_aim();
    for (int i = 0; i < 3; i++)
        camera.position[i] = camera.target[i];
    for (int i = 0; i < 2; i++)
        camera.angles[i] = camera.angle_targets[i];
}

void camera_advance(float dt)
{
    camera_glide_step(dt);
    camera_aim();
    camera_ease();
}
