// World reset, the random unit, and the creation of mice and balls.
#include "world/world.h"

#include <cmath>
#include <cstdlib>
#include <new>

// Holds the shared World and the code that resets it and creates its mice and balls. Each mouse or
// ball is a heap record pushed onto the front of two singly linked lists: the live list through
// next and the allocated list through allocated_next. world_release_records frees records by
// walking the allocated list. Spawns refuse a spot near an existing mouse, then create the mouse
// and set its colour, behaviour and leader. Random values come from rand() scaled into a unit
// range below 1.
World show_world;

// Constants copied into a ball when it is created, looked up by its kind.
struct BallKindValues {
    float radius;
    float hop_height;
    float hop_period;
    float base_segment_duration;  // seconds
};

// The row index is the ball kind, so kind must be 0..3.
static constexpr BallKindValues ball_kinds[4] = {
    {0.1f, 0.35f, 0.9f, 0.8f},   // beach ball
    {0.1f, 0.0f, 0.5f, 0.6f},    // football
    {0.03f, 0.25f, 0.8f, 0.7f},  // tennis ball
    {0.1f, 0.0f, 0.5f, 1.0f},    // bowling ball
};

// Where a ball starts, on the edge of the floor (not scaled by its size).
static constexpr float side_points[4][2] = {
    {1.0f, 0.5f},
    {-1.0f, 0.5f},
    {0.5f, 1.0f},
    {0.5f, -1.0f},
};

// Scales r by 2^-31; for example, r = 2^30 gives 0.5.
float random_unit_of(int32_t r)
{
    // The 64 largest values of r convert to 2^31 exactly, which would make
    // the product 1; every caller needs a result below 1, so those give the
    // largest float below 1 instead.
    float u = (float)r * 0x1p-31f;
    return u < 1.0f ? u : 0x1.fffffep-1f;
}

float random_unit()
{
    return random_unit_of(rand());
}

// Value-initialising the World overwrites the list heads without freeing them, so any records it
// still holds must be released first.
void world_reset(World *world, float half_width, float half_depth)
{
    *world = World{};  // no records; ids from 0
    world->show_arena = 1;
    world->background[0] = world->background_target[0] = 0.3f;
    world->background[1] = world->background_target[1] = 0.2f;
    world->background[2] = world->background_target[2] = 0.1f;
    world->half_width = half_width;
    world->half_depth = half_depth;
    world->inertia = world->inertia_target = 0.5f;
}

void world_release_records(World *world)
{
    // Frees along the allocated list, which keeps every record made since the reset even after it
    // has left the live list.
    for (Mouse *m = world->allocated_mice; m;) {
        // The link is read before delete, while the record is still valid.
        Mouse *older = m->allocated_next;
        delete m;
        m = older;
    }
    for (Ball *b = world->allocated_balls; b;) {
        Ball *older = b->allocated_next;
        delete b;
        b = older;
    }
    // The heads are cleared so that no walk reaches freed records.
    world->mice = nullptr;
    world->balls = nullptr;
    world->allocated_mice = nullptr;
    world->allocated_balls = nullptr;
    world->mice_allocated = 0;
    world->balls_allocated = 0;
}

Mouse *mouse_create(World *world, float x, float y, float z, float heading, float speed)
{
    Mouse *mouse = new (std::nothrow) Mouse{};
    if (!mouse)
        return nullptr;
    // Both lists put the newest record first.
    mouse->next = world->mice;
    world->mice = mouse;
    mouse->allocated_next = world->allocated_mice;
    world->allocated_mice = mouse;
    world->mice_allocated++;
    // Ids count up from 0 after a reset and are never reused.
    mouse->id = world->next_mouse_id++;
    mouse->position = {x, y, z};
    mouse->heading = heading;
    mouse->wander_heading = heading;
    mouse->wander_target = heading;
    mouse->speed = speed;
    mouse->radius = 0.05f;
    mouse->wall_margin = 0.1f;
    mouse->wander_timer = 10.0f;
    mouse->state = MOUSE_ACTIVE;
    mouse->drive = 1.0f;
    mouse->entering = 1;
    return mouse;
}

// e is the gap from the point to the mouse's surface. For example, a mouse of radius 0.05 at
// distance 0.09 gives e = 0.04, so it counts as near; the first such mouse in the live list is
// returned.
Mouse *world_mouse_near(float x, float y, float z, World *world)
{
    for (Mouse *m = world->mice; m; m = m->next) {
        float dx = m->position.x - x;
        float dy = m->position.y - y;
        float dz = m->position.z - z;
        double d = std::sqrt((double)(dx * dx + dy * dy + dz * dz));
        float e = (float)(d - m->radius);
        if (!(e > 0.05f))  // not a number counts as near
            return m;
    }
    return nullptr;
}

// A spawn's random speed: (u + 0.5) * scale, computed in double.
static float random_speed(double scale)
{
    // The result lies in [0.5 scale, 1.5 scale); for example, u = 0.2 with scale 0.5 gives 0.35.
    return (float)(((double)random_unit() + 0.5) * scale);
}

// Sets what tells the three kinds of spawned mouse apart.
static Mouse *finish_spawn(Mouse *mouse, int body_colour, int behaviour, Mouse *leader)
{
    if (mouse) {
        mouse->body_colour = body_colour;
        mouse->behaviour = behaviour;
        mouse->leader = leader;
    }
    return mouse;
}

// Gives nullptr when a mouse is near or allocation fails; finish_spawn passes a null through
// unchanged.
Mouse *spawn_wanderer(World *world, float x, float y, float z, float heading)
{
    if (world_mouse_near(x, y, z, world))
        return nullptr;
    Mouse *mouse = mouse_create(world, x, y, z, heading, random_speed(0.5));
    return finish_spawn(mouse, 2, BEHAVIOUR_WANDER, nullptr);
}

Mouse *spawn_runner(World *world, float x, float y, float z, float heading)
{
    if (world_mouse_near(x, y, z, world))
        return nullptr;
    Mouse *mouse = mouse_create(world, x, y, z, heading, random_speed(1.5));
    return finish_spawn(mouse, 1, BEHAVIOUR_SEEK_BALL, nullptr);
}

Mouse *spawn_follower(World *world, float x, float y, float z, float heading, Mouse *leader)
{
    if (world_mouse_near(x, y, z, world))
        return nullptr;
    // A follower's speed is fixed at 1.0 rather than random.
    Mouse *mouse = mouse_create(world, x, y, z, heading, 1.0f);
    return finish_spawn(mouse, 0, BEHAVIOUR_FOLLOW, leader);
}

// kind and side index the tables directly, so each must be 0..3.
Ball *ball_create(World *world, int kind, int side)
{
    Ball *ball = new (std::nothrow) Ball{};
    if (!ball)
        return nullptr;
    ball->next = world->balls;
    world->balls = ball;
    ball->allocated_next = world->allocated_balls;
    world->allocated_balls = ball;
    world->balls_allocated++;
    ball->id = world->next_ball_id++;

    // Both early path points sit at the side point and the later two at the origin, so the first
    // segment runs from the edge toward the centre.
    float x = side_points[side][0];
    float y = side_points[side][1];
    ball->path0 = {x, y, 0.0f};
    ball->path1 = {x, y, 0.0f};
    ball->position = {x, y, 0.0f};
    ball->last_position = {x, y, 0.0f};
    ball->path2 = {0.0f, 0.0f, 0.0f};
    ball->path3 = {0.0f, 0.0f, 0.0f};

    ball->heading = 0.0f;
    ball->roll = 0.0f;
    ball->segment = 0;
    ball->hop_timer = 0.0f;
    ball->segment_timer = 0.0f;
    ball->segments_per_lap = 8;
    ball->state = BALL_ROLLING;
    ball->kind = kind;

    const BallKindValues &values = ball_kinds[kind];
    ball->radius = values.radius;
    ball->hop_height = values.hop_height;
    ball->hop_period = values.hop_period;
    // The duration is base times a factor in [0.5, 1.5); for a football, 0.6 × (0.3 + 0.5) = 0.48
    // s.
    ball->segment_duration =
        (float)((double)values.base_segment_duration * ((double)random_unit() + 0.5));
    return ball;
}
