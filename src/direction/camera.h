// The camera of the main scene, steered by the scene events: a mode chooses
// where it wants to be, and every frame it eases a share of the way there.
// A glide makes it follow slowly at first and quickly at the end.
#pragma once

struct Vec3;

// Camera modes.
enum {
    CAMERA_CENTRE = 0,    // a close view of the centre
    CAMERA_OVERVIEW = 1,  // the whole floor
    CAMERA_FOLLOW = 2,    // 2 to 4: over the followed object at camera height
    CAMERA_FOLLOW_B = 3,
    CAMERA_FOLLOW_C = 4,
    CAMERA_TILTED = 5,  // 5 and 6: over it, tilted down, rolling with its heading
    CAMERA_TILTED_B = 6,
    CAMERA_MODES = 7,
};

// The camera's state. Angles are degrees, positions floor units.
struct Camera {
    int mode;                     // CAMERA_*
    float position[3];            // translation drawn after the rotations
    float target[3];              // what position eases toward
    float angles[2];              // tilt (about x), roll (about z)
    float angle_targets[2];       // what angles ease toward
    float height;                 // z of target in modes 2 to 4
    float follow;                 // share of the old position kept per frame
    int glide_active;             // non-zero while a glide runs
    float glide_left;             // seconds
    float glide_length;           // seconds, of the current glide
    const Vec3 *follow_position;  // x and y followed in modes 2 to 6, or none
    const float *follow_heading;  // heading rolled with in modes 5 and 6, or none
};

// Every camera value back to its start: a 10-second glide from high above
// the floor toward the overview.
void camera_reset();
// The camera as it is, for reading.
const Camera &camera_state();

// Chooses where the camera wants to be: 0 a close view of the centre, 1 the
// overview of the floor, 2 to 4 over the followed object at camera height,
// 5 and 6 over it tilted down and rolling with the followed heading.
void camera_set_mode(int mode);
// Height of the view over the followed object in modes 2 to 4, floor units.
void camera_set_height(float z);
// The tilt, degrees about x, that the camera eases toward; modes 5 and 6
// set it to -55, the others leave it.
void camera_set_tilt_target(float degrees);
// What modes 2 to 6 follow: the position (x and y) and heading of a mouse
// or ball, read every frame. A heading of none rolls with 0, as for a ball.
void camera_set_followed(const Vec3 *position, const float *heading);
// Starts a glide of seconds (> 0): the follow factor restarts at 0.995 and
// falls linearly to 0.5 over the glide.
void camera_glide(float seconds);
// Ends any glide and puts the camera where its mode wants it now, angles
// and all, as if it had long since settled there.
void camera_settle();

// Multiplies the camera transform eased in the frame before onto the
// modelview matrix, then eases the camera for the next frame.
void camera_update(float dt);
// Multiplies the camera's transform as it stands onto the modelview matrix.
void camera_transform();
// The camera's easing of one frame without drawing its transform.
void camera_advance(float dt);
