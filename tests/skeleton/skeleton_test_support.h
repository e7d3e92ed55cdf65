// Skeleton sprite data and states over the shared fixture, with the room speed set for the
// frame arithmetic (the older runtime's rate) and y-down on as in the runner.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../header_test_support.h"
#include "room/room.h"
#include "room/room_state.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_fixture.h"

class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestHeader_UseRuntime(false);  // frames counted at the room speed
        Sk_SetYDown(true);
        ASSERT_TRUE(sprite.LoadFromTexts(SkFixture_Text("hero.json"), SkFixture_Text("hero.atlas"), ""))
            << sprite.error;
        SetRoomSpeed(60);
    }
    void TearDown() override {
        g_CurrentRoom = nullptr;
        Sk_SetYDown(false);
    }
    void SetRoomSpeed(int32_t speed) {
        room.speed = speed;
        g_CurrentRoom = &room;
    }
    std::unique_ptr<CSkeletonInstance> MakeState() { return std::make_unique<CSkeletonInstance>(&sprite); }
    static float TrackTime(const CSkeletonInstance& s, int32_t track = 0) {
        return s.state->GetCurrent(track)->trackTime;
    }
    static const SkBone& Bone(const CSkeletonInstance& s, const char* name) {
        return s.skeleton->bones[static_cast<size_t>(s.skeleton->FindBone(name))];
    }

    CRoom room;
    CSkeletonSprite sprite;
};
