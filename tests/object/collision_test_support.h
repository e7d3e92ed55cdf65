// Shared pieces of the collision tests: a fixture with an empty collision system and a
// current room whose lists the tests fill, and helpers for sprites with masks.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "instance_test_support.h"
#include "object/collision_tree.h"
#include "room/room.h"
#include "room/room_state.h"

namespace colltest {

// A new empty room made the current room.
inline void MakeRoom() {
    g_CurrentRoom = new CRoom();
}
// Appends an instance to the current room's active or deactivated list.
inline void AppendActive(CInstance* instance) {
    g_CurrentRoom->activeList.Append(instance);
}
inline void AppendDeactivated(CInstance* instance) {
    g_CurrentRoom->deactivatedList.Append(instance);
}
// Forgets the room's lists (the tests' instances are freed by the instance fixture) and
// deletes the room; no current room afterwards.
inline void FreeRoom() {
    if (g_CurrentRoom == nullptr) return;
    g_CurrentRoom->activeList.Reset();
    g_CurrentRoom->deactivatedList.Reset();
    delete g_CurrentRoom;
    g_CurrentRoom = nullptr;
}

// A solid-mask sprite of w x h with its box the whole frame and one frame.
inline CSprite* MakeBoxSprite(int32_t w, int32_t h, int32_t xOrigin = 0, int32_t yOrigin = 0) {
    CSprite* s = insttest::MakeSprite(w, h, {0, 0, static_cast<float>(w - 1), static_cast<float>(h - 1)},
                                      xOrigin, yOrigin);
    s->precise = false;
    return s;
}

// Gives a sprite one allocated mask per frame from rows of '#' (solid) and '.' (clear).
inline void SetMaskRows(CSprite* s, const std::vector<std::vector<const char*>>& frames) {
    s->FreeMasks();
    s->masks.resize(frames.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        s->masks[f].assign(s->MaskSize(), 0);
        for (int32_t y = 0; y < static_cast<int32_t>(frames[f].size()); ++y) {
            for (int32_t x = 0; frames[f][y][x] != '\0'; ++x) {
                if (frames[f][y][x] == '#') s->masks[f][y * ((s->width + 7) / 8) + x / 8] |= 0x80 >> (x % 8);
            }
        }
    }
    s->masksAllocated = true;
    s->precise = true;
}

class CollisionTest : public insttest::InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        Collision_FreeAll();
        AllObjectsQueried = false;
        Collision_RollbackActive = false;
        CollisionExclusionMask = COLLISION_EXCLUSION_DEFAULT;
        MakeRoom();
    }
    void TearDown() override {
        Collision_FreeAll();
        FreeRoom();
        AllObjectsQueried = false;
        InstanceTest::TearDown();
    }

    // An instance of object at (x, y) showing sprite, in the room's active list and the
    // object's lists.
    CInstance* Place(int32_t objectIndex, float x, float y, int32_t sprite) {
        auto* in = new CInstance(x, y, nextId_++, objectIndex, true);
        in->spriteIndex = sprite;
        in->maskIndex = -1;
        in->instanceFlags |= INSTANCE_FLAG_BBOX_STALE;
        AppendActive(in);
        return in;
    }

private:
    int32_t nextId_ = 100001;
};

}  // namespace colltest
