// Record ids: numbered from 0 per World, mice apart from balls.
#include "world/world.h"

#include <gtest/gtest.h>

TEST(WorldIds, FirstIdsAreZeroAndRefusalsUseNone)
{
    World world{};
    world_reset(&world, 1.0f, 1.0f);
    Mouse *first = spawn_wanderer(&world, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(first->id, 0);
    EXPECT_EQ(spawn_runner(&world, 0.0f, 0.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(spawn_follower(&world, 0.5f, 0.0f, 0.0f, 0.0f, first)->id, 1);

    // Balls are numbered apart from mice.
    EXPECT_EQ(ball_create(&world, BALL_KIND_BEACH, 0)->id, 0);
    EXPECT_EQ(ball_create(&world, BALL_KIND_BEACH, 0)->id, 1);

    // A reset numbers them from 0 again, as a new run of the show does.
    world_release_records(&world);
    world_reset(&world, 1.0f, 1.0f);
    EXPECT_EQ(spawn_wanderer(&world, 0.0f, 0.0f, 0.0f, 0.0f)->id, 0);
    EXPECT_EQ(ball_create(&world, BALL_KIND_TENNIS, 3)->id, 0);
    world_release_records(&world);
}
