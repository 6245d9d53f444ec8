// The World tests' fixture: a World of the show's floor size at its start
// values, the random generator seeded, every record released afterwards.
#pragma once

#include "world/world.h"

#include <gtest/gtest.h>

#include <cstdlib>

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_reset(&world, 1.0f, 1.0f);
        srand(1);
    }
    void TearDown() override
    {
        world_release_records(&world);
    }
    World world{};
};

// Whether the record is on the list that begins at head.
template <typename T>
bool in_list(const T *head, const T *record)
{
    for (; head; head = head->next)
        if (head == record)
            return true;
    return false;
}
