// The scene event handlers on the show's World.
#include "direction/camera.h"
#include "direction/director.h"
#include "direction/scene_events.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The handlers' state and the camera, as the events left them.
const SceneEvents &events()
{
    return scene_events_state();
}
const Camera &camera()
{
    return camera_state();
}

// Puts one value of the handlers' state as a test starts from it.
void set_act_mouse_count(int n)
{
    // The whole state is copied, one field is changed and the copy is written back, so every other
    // field keeps what the events left.
    SceneEvents e = scene_events_state();
    e.act_mouse_count = n;
    scene_events_set_state(e);
}
void set_wander_variant(int variant)
{
    SceneEvents e = scene_events_state();
    e.wander_variant = variant;
    scene_events_set_state(e);
}
void set_chase_variant(int variant)
{
    SceneEvents e = scene_events_state();
    e.chase_variant = variant;
    scene_events_set_state(e);
}

class SceneEventsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        world_release_records(&show_world);
    }
    void SetUp() override
    {
        // Records are released before the reset, so nothing left by an earlier test or an earlier
        // round lingers in the world.
        world_release_records(&show_world);
        world_reset(&show_world, 1.0f, 1.0f);
        camera_reset();
        scene_events_reset();
        // A fixed seed makes the random choices inside the handlers repeat from run to run.
        srand(1);
    }
    static int count_mice(int state = -1)
    {
        int n = 0;
        for (Mouse *m = show_world.mice; m; m = m->next)
            n += state < 0 || m->state == state;
        return n;
    }
    static int count_balls()
    {
        int n = 0;
        for (Ball *b = show_world.balls; b; b = b->next)
            n++;
        return n;
    }
};

TEST_F(SceneEventsTest, LineFormations)
{
    spawn_wanderer_line(1, 3);
    std::vector<Mouse *> oldest_first;
    for (Mouse *m = show_world.mice; m; m = m->next)
        oldest_first.insert(oldest_first.begin(), m);
    ASSERT_EQ(oldest_first.size(), 3u);
    // The first mouse stands at y = -1.0 and each later one 0.15 further out, all facing 90
    // degrees, that is +y.
    const float ys[3] = {-1.0f, -1.15f, -1.3f};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(oldest_first[i]->position.x, 0.0f);
        EXPECT_EQ(oldest_first[i]->position.y, ys[i]);
        EXPECT_EQ(oldest_first[i]->heading, 90.0f);
        EXPECT_EQ(oldest_first[i]->behaviour, BEHAVIOUR_WANDER);
    }
    struct {
        int formation;
        float x, y, heading;
    } cases[] = {{0, 1.3f, 0.0f, 180.0f}, {2, -1.3f, 0.0f, 0.0f}};
    for (auto &c : cases) {
        world_release_records(&show_world);
        world_reset(&show_world, 1.0f, 1.0f);
        spawn_runner_line(c.formation, 3);
        EXPECT_EQ(show_world.mice->position.x, c.x);  // the last, farthest out
        EXPECT_EQ(show_world.mice->position.y, c.y);
        EXPECT_EQ(show_world.mice->heading, c.heading);
        EXPECT_EQ(show_world.mice->behaviour, BEHAVIOUR_SEEK_BALL);
    }
    world_release_records(&show_world);
    world_reset(&show_world, 1.0f, 1.0f);
    spawn_wanderer_line(0, 1);
    spawn_wanderer_line(3, 1);  // the very spot of formation 0: refused
    // Formations 4 and -1 lie outside the range and spawn nothing, so the single mouse from
    // formation 0 is all that stands.
    spawn_wanderer_line(4, 2);
    spawn_wanderer_line(-1, 2);
    EXPECT_EQ(count_mice(), 1);
}

TEST_F(SceneEventsTest, WanderActBeginning)
{
    spawn_runner(&show_world, 0.0f, 0.0f, 0.0f, 0.0f);
    Ball *old_ball = ball_create(&show_world, BALL_KIND_BEACH, 0);
    // These targets are set away from what the act sets, so a change at the beginning of the act
    // can be seen.
    show_world.inertia_target = 0.99f;
    show_world.background_target[2] = 0.3f;
    set_act_mouse_count(5);
    wander_act_event(2, 0);  // not the beginning: nothing
    EXPECT_EQ(events().act_mouse_count, 5);
    // At the beginning the act eases inertia to 0.5 and the background's third component to 0.1,
    // sends the existing runner down, sends the old ball flying off, zeroes the count and starts
    // camera mode 1 with a glide of 100.
    wander_act_event(2, 1);
    EXPECT_EQ(show_world.inertia_target, 0.5f);
    EXPECT_EQ(show_world.background_target[2], 0.1f);
    EXPECT_EQ(count_mice(MOUSE_RUNNING_DOWN), 1);
    EXPECT_EQ(old_ball->state, BALL_FLYING_OFF);
    EXPECT_EQ(events().act_mouse_count, 0);
    EXPECT_EQ(camera().mode, 1);
    EXPECT_EQ(camera().glide_length, 100.0f);
    EXPECT_TRUE(events().wander_variant == 0 || events().wander_variant == 1);
}

TEST_F(SceneEventsTest, BallVolleysAtTheBeginningAnd16And32StepsLaterOnly)
{
    wander_act_event(2, 1);
    // Variant 1 is the ball variant, so only volleys are expected here.
    set_wander_variant(1);
    // The director's order at each 16-step boundary: 2, 4, then 5 (no lines
    // in this variant).
    for (int boundary = 0; boundary < 4; boundary++) {
        wander_act_event(4, boundary == 0);
        wander_act_event(5, boundary == 0);
        // The count goes 4, 8, 12, then stays at 12: the fourth boundary adds no volley.
        EXPECT_EQ(events().act_ball_count, std::min(4 * (boundary + 1), 12)) << boundary;
    }
    EXPECT_EQ(count_balls(), 12);
    EXPECT_EQ(events().act_mouse_count, 3);
    EXPECT_LE(count_mice(), 3);
    // Four balls a volley, one from each side.
    int sides_y_half = 0;
    for (Ball *b = show_world.balls; b; b = b->next)
        sides_y_half += b->position.y == 0.5f;
    // Six of the twelve balls start at y = 0.5.
    EXPECT_EQ(sides_y_half, 6);
}

// Thirty active wanderers on a grid, clear of the line formations' spots.
void spawn_crowd()
{
    // This gives a 6 by 5 grid with x from -0.75 to 0.75 and y from -0.6 to 0.6 in steps of 0.3.
    for (int i = 0; i < 30; i++)
        spawn_wanderer(&show_world, -0.75f + 0.3f * (float)(i % 6), -0.6f + 0.3f * (float)(i / 6),
                       0.0f, 0.0f);
}

TEST_F(SceneEventsTest, LinesSendTheOldestAwayPast24)
{
    set_wander_variant(0);
    for (int start : {20, 23, 26}) {
        world_release_records(&show_world);
        world_reset(&show_world, 1.0f, 1.0f);
        spawn_crowd();
        ASSERT_EQ(count_mice(MOUSE_ACTIVE), 30);
        // The oldest mouse is taken before the event, so the test can check it is among those sent
        // down.
        Mouse *oldest = world_oldest_mouse(&show_world);
        // Reseeding and drawing once gives the same line length the event will draw; for example,
        // a draw of 0.6 gives 3.4, which truncates to 3 mice.
        srand(9);
        int n = (int)(random_unit() * 4.0f + 1.0f);  // the line's first draw
        int total = start + n;
        set_act_mouse_count(start);
        // Reseeding again lets the event repeat that same draw.
        srand(9);
        wander_act_event(5, 0);
        // Starting at 20, at most four more gives at most 24, so nothing is sent away; starting at
        // 26 always goes past 24; starting at 23 depends on the draw.
        if (total <= 24) {
            EXPECT_EQ(events().act_mouse_count, total);
            EXPECT_EQ(count_mice(MOUSE_RUNNING_DOWN), 0);
            continue;
        }
        // keep is 40 to 90 per cent of the count, truncated.
        EXPECT_GE(events().act_mouse_count, total * 4 / 10) << start;
        EXPECT_LE(events().act_mouse_count, total * 9 / 10) << start;
        EXPECT_EQ(count_mice(MOUSE_RUNNING_DOWN), total - events().act_mouse_count) << start;
        EXPECT_EQ(oldest->state, MOUSE_RUNNING_DOWN);  // the oldest go first
    }
}

TEST_F(SceneEventsTest, TheCountReaching27)
{
    set_wander_variant(0);
    int seen = 0;
    for (int seed = 1; seed <= 60; seed++) {
        srand((unsigned)seed);
        // Only seeds whose first draw is 4 are used, so 23 + 4 = 27 every time.
        if ((int)(random_unit() * 4.0f + 1.0f) != 4)
            continue;
        seen++;
        world_release_records(&show_world);
        world_reset(&show_world, 1.0f, 1.0f);
        spawn_crowd();
        set_act_mouse_count(23);
        srand((unsigned)seed);
        wander_act_event(5, 0);
        EXPECT_GE(events().act_mouse_count, 10) << seed;
        EXPECT_LE(events().act_mouse_count, 24) << seed;
        EXPECT_EQ(count_mice(MOUSE_RUNNING_DOWN), 27 - events().act_mouse_count) << seed;
    }
    // The check makes sure enough of the 60 seeds qualified for the loop to prove anything.
    EXPECT_GT(seen, 3);
}

TEST_F(SceneEventsTest, WanderCameraFollowsTheNewestOrFallsBackToTheCentre)
{
    set_wander_variant(0);
    int start_mode = camera().mode;
    // With this second argument, code 7 changes neither the camera's mode nor the glide of 10 set
    // by camera_reset.
    wander_act_event(7, 1);  // not at the act's beginning
    EXPECT_EQ(camera().mode, start_mode);
    EXPECT_EQ(camera().glide_length, 10.0f);  // the reset's glide, untouched
    wander_act_event(7, 0);
    EXPECT_EQ(camera().mode, 0);  // no mouse to follow
    EXPECT_EQ(camera().glide_length, 10.0f);
    EXPECT_GE(camera().height, 0.0f);
    EXPECT_LT(camera().height, 0.4f);

    Mouse *m = spawn_wanderer(&show_world, 0.2f, 0.3f, 0.0f, 45.0f);
    // The choice is random, so the event is repeated until the camera leaves mode 0, up to 20
    // times.
    for (int i = 0; i < 20; i++) {
        wander_act_event(7, 0);
        if (camera().mode != 0)
            break;
    }
    EXPECT_EQ(camera().follow_position, &m->position);
    EXPECT_EQ(camera().follow_heading, &m->heading);

    set_wander_variant(1);
    wander_act_event(7, 0);
    EXPECT_EQ(camera().mode, 0);  // no ball
    Ball *b = ball_create(&show_world, BALL_KIND_TENNIS, 2);
    for (int i = 0; i < 20; i++) {
        wander_act_event(7, 0);
        if (camera().mode != 0)
            break;
    }
    EXPECT_EQ(camera().follow_position, &b->position);
    EXPECT_EQ(camera().follow_heading, &b->heading);

    // Code 6 sets a tilt target in the range (-16, 0].
    wander_act_event(6, 0);
    EXPECT_LE(camera().angle_targets[0], 0.0f);
    EXPECT_GT(camera().angle_targets[0], -16.0f);
}

TEST_F(SceneEventsTest, FirstChaseActFollowsItsNewBallWithAOneSecondGlide)
{
    Mouse *old_mouse = spawn_wanderer(&show_world, 0.0f, 0.0f, 0.0f, 0.0f);
    // At its beginning the chase act creates one ball, follows it in mode 2 with a glide of 1,
    // sends existing mice down and zeroes the count.
    chase_act_event(2, 1);
    ASSERT_EQ(count_balls(), 1);
    EXPECT_EQ(camera().mode, 2);
    EXPECT_EQ(camera().glide_length, 1.0f);
    EXPECT_EQ(camera().follow_position, &show_world.balls->position);
    EXPECT_EQ(*camera().follow_heading, 0.0f);  // no heading
    EXPECT_EQ(old_mouse->state, MOUSE_RUNNING_DOWN);
    EXPECT_EQ(events().act_mouse_count, 0);
    // Variant 1 leaves inertia and the background at one setting; the other variants ease inertia
    // to 0.5 and the first background component to 0.3.
    if (events().chase_variant == 1) {
        EXPECT_EQ(show_world.inertia_target, 0.99f);
        EXPECT_EQ(show_world.background_target[2], 0.3f);
    } else {
        EXPECT_EQ(show_world.inertia_target, 0.5f);
        EXPECT_EQ(show_world.background_target[0], 0.3f);
    }
}

TEST_F(SceneEventsTest, ChainOfFollowersBehindALeadingRunner)
{
    // Find a seed whose chase act is the chain.
    for (unsigned seed = 1;; seed++) {
        world_release_records(&show_world);
        world_reset(&show_world, 1.0f, 1.0f);
        srand(seed);
        chase_act_event(2, 1);
        if (events().chase_variant == 2)
            break;
        ASSERT_LT(seed, 200u);
    }
    Mouse *leader = events().chain_leader;
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->position.x, 1.0f);
    EXPECT_EQ(leader->position.y, 0.0f);
    EXPECT_EQ(leader->heading, 180.0f);
    EXPECT_EQ(leader->behaviour, BEHAVIOUR_SEEK_BALL);

    // Each follower spawns at (0, -1) facing +y and follows the previous chain_leader, which then
    // moves on to the new follower.
    chase_act_event(2, 0);
    Mouse *first = events().chain_leader;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->leader, leader);
    EXPECT_EQ(first->position.x, 0.0f);
    EXPECT_EQ(first->position.y, -1.0f);
    EXPECT_EQ(first->heading, 90.0f);
    EXPECT_EQ(first->behaviour, BEHAVIOUR_FOLLOW);

    first->position.y = -0.5f;  // walked in; the spot is free again
    chase_act_event(2, 0);
    ASSERT_NE(events().chain_leader, nullptr);
    EXPECT_EQ(events().chain_leader->leader, first);

    // A refused follower leaves no leader for the next one.
    chase_act_event(2, 0);
    EXPECT_EQ(events().chain_leader, nullptr);
    EXPECT_EQ(events().act_mouse_count, 3);  // refused spawns count too
    // The head of the list is the newest mouse, the second follower; moving it frees the spot.
    show_world.mice->position.y = 0.5f;
    chase_act_event(2, 0);
    ASSERT_NE(events().chain_leader, nullptr);
    EXPECT_EQ(events().chain_leader->leader, nullptr);

    // At most eight a chase act.
    set_act_mouse_count(8);
    Mouse *head = show_world.mice;
    chase_act_event(2, 0);
    EXPECT_EQ(show_world.mice, head);
    EXPECT_EQ(events().act_mouse_count, 8);
}

TEST_F(SceneEventsTest, ChaseCode6BringsThreeWanderersAndPicksACamera)
{
    ball_create(&show_world, BALL_KIND_FOOTBALL, 0);
    chase_act_event(6, 1);  // nothing at the act's beginning
    EXPECT_EQ(count_mice(), 0);
    chase_act_event(6, 0);
    EXPECT_EQ(count_mice(), 3);  // formation 3 is refused where 0 stood
    EXPECT_EQ(events().act_mouse_count, 0);
    // Mode 5 follows the oldest mouse and its heading; mode 6 follows the ball, whose heading
    // reads as 0.
    EXPECT_TRUE(camera().mode == 5 || camera().mode == 6);
    EXPECT_EQ(camera().glide_length, 1.0f);
    if (camera().mode == 5) {
        EXPECT_EQ(camera().follow_position, &world_oldest_mouse(&show_world)->position);
        EXPECT_EQ(camera().follow_heading, &world_oldest_mouse(&show_world)->heading);
    } else {
        EXPECT_EQ(camera().follow_position, &show_world.balls->position);
        EXPECT_EQ(*camera().follow_heading, 0.0f);  // no heading
    }
}

TEST_F(SceneEventsTest, ChaseCameraFallsBackWithoutMiceOrBalls)
{
    // No ball: the wanderers enter but there is nothing to chase.
    chase_act_event(6, 0);
    EXPECT_EQ(camera().mode, 0);
    // No mouse: every spot of the four formations taken by a leaving mouse
    // would still count as a mouse, so empty the list instead.
    world_release_records(&show_world);
    world_reset(&show_world, 1.0f, 1.0f);
    ball_create(&show_world, BALL_KIND_BEACH, 1);
    show_world.half_width = 100.0f;  // the lines spawn far away but still spawn
    chase_act_event(6, 0);
    EXPECT_NE(camera().mode, 0);
    // With both lists emptied, the event sees no mice and no balls.
    show_world.mice = nullptr;
    show_world.balls = nullptr;
    chase_act_event(6, 0);  // spawns again, so take the balls
    EXPECT_EQ(camera().mode, 0);
}

TEST_F(SceneEventsTest, ChaseCode7ThrowsABallAndSendsTwoAway)
{
    for (int i = 0; i < 3; i++)
        spawn_runner(&show_world, -0.5f + 0.3f * (float)i, 0.0f, 0.0f, 0.0f);
    set_chase_variant(0);
    set_act_mouse_count(3);
    chase_act_event(7, 1);
    EXPECT_EQ(count_balls(), 0);
    // The thrown ball is added, two runners are sent down and the count falls from 3 to 1.
    chase_act_event(7, 0);
    EXPECT_EQ(count_balls(), 1);
    EXPECT_EQ(count_mice(MOUSE_RUNNING_DOWN), 2);
    EXPECT_EQ(events().act_mouse_count, 1);
    chase_act_event(7, 0);  // only one left to send: the count still drops by 2
    EXPECT_EQ(events().act_mouse_count, -1);
    set_chase_variant(2);
    // Variant 2 adds two balls and leaves the count as it was.
    chase_act_event(7, 0);
    EXPECT_EQ(events().act_mouse_count, -1);
    EXPECT_EQ(count_balls(), 3);
}

}  // namespace
