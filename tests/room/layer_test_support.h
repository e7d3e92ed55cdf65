// Shared pieces of the layer and camera tests: the room fixture with fresh layer pools and
// counters, a header of the newer runtime (instances go on layers only under it), rooms and
// registered instances owned by the test, and a destroyer that records the instances a
// layer destroys instead of running their events.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../header_test_support.h"
#include "code/console.h"
#include "datafile/chunk_header.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "option/header.h"
#include "room/layer.h"
#include "room/layer_pool.h"
#include "room/room.h"
#include "room_test_support.h"

namespace layertest {

// Ids handed to the recording destroyer, in order.
inline std::vector<int32_t>& DestroyedIds() {
    static std::vector<int32_t> ids;
    return ids;
}

inline void RecordDestroy(CInstance* instance) {
    DestroyedIds().push_back(instance->id);
    instance->instanceFlags |= INSTANCE_FLAG_DELETED;
}

// Reads a header chunk with or without the newer runtime.
inline void UseHeader(bool newer) {
    ASSERT_NO_FATAL_FAILURE(TestHeader_Use(roomtest::Header(15, newer)));
    ASSERT_EQ(Header_IsNewerRuntime(), newer);
}

class LayerTest : public roomtest::RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        LayerPool_ResetAll();
        DestroyedIds().clear();
        Layer_SetInstanceDestroyer(RecordDestroy);
        UseHeader(true);
        Console_BeginCapture();
    }
    void TearDown() override {
        (void)Console_EndCapture();
        rooms_.clear();
        RoomTest::TearDown();
        Layer_SetInstanceDestroyer(nullptr);
        LayerPool_ResetAll();
    }

    // A new empty room owned by the test.
    CRoom* NewRoom() {
        rooms_.push_back(std::make_unique<CRoom>());
        return rooms_.back().get();
    }
    // A registered instance with the given id and depth, on no layer and in no room list.
    CInstance* NewInstance(int32_t id, float depth = 0.0f) {
        auto* instance = new CInstance(0.0f, 0.0f, id, -1, false);
        instance->depth = depth;
        Instance_Register(instance);
        return instance;
    }
    // What the debug console printed since the last call.
    static std::string Printed() {
        std::string text = Console_EndCapture();
        Console_BeginCapture();
        return text;
    }

    std::vector<std::unique_ptr<CRoom>> rooms_;
};

// Ids of a room's layers from the head, and of a layer's elements from the front.
inline std::vector<int32_t> LayerIds(CRoom* room) {
    std::vector<int32_t> ids;
    for (const CLayer* l = room->layers.list.first; l != nullptr; l = l->next) ids.push_back(l->id);
    return ids;
}
inline std::vector<int32_t> ElementIds(const CLayer* layer) {
    std::vector<int32_t> ids;
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next) ids.push_back(e->id);
    return ids;
}
// The instance ids of a layer's instance elements from the front.
inline std::vector<int32_t> InstanceIdsOn(const CLayer* layer) {
    std::vector<int32_t> ids;
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next)
        if (e->kind == LAYER_ELEMENT_INSTANCE) ids.push_back(e->instanceId);
    return ids;
}

}  // namespace layertest
