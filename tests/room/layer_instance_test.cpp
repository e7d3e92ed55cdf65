// Instances on layers: placement by depth, binding, removal, depth moves and the runs of
// active and deactivated instances in a layer's element list.
#include "layer_test_support.h"

namespace layer_instance_test {

namespace {

using layertest::InstanceIdsOn;
using layertest::LayerTest;

bool OnLayer(const CInstance* i) {
    return (i->instanceFlags & INSTANCE_FLAG_ON_LAYER) != 0;
}

TEST_F(LayerTest, AnInstanceGoesOnADynamicLayerAtItsTruncatedDepth) {
    CRoom* room = NewRoom();
    CLayer* named = Layer_Create(room, -5, "Named");
    CInstance* a = NewInstance(100001, -5.7f);
    Layer_AddInstance(room, a);
    ASSERT_TRUE(OnLayer(a));
    CLayer* depthLayer = Layer_GetFromID(room, a->layerId);
    ASSERT_NE(depthLayer, nullptr);
    EXPECT_NE(depthLayer, named);  // a named layer at that depth is never used
    EXPECT_TRUE(depthLayer->dynamic);
    EXPECT_EQ(depthLayer->depth, -5);
    EXPECT_EQ(a->depth, -5.0f);
    CInstance* b = NewInstance(100002, -5.2f);
    Layer_AddInstance(room, b);
    EXPECT_EQ(b->layerId, depthLayer->id);
    EXPECT_EQ(InstanceIdsOn(depthLayer), (std::vector<int32_t>{100002, 100001}));
    EXPECT_EQ(Layer_GetInstanceLayerID(room, 100001), depthLayer->id);

    // A recorded layer id wins over the depth.
    CInstance* c = NewInstance(100003, 300.0f);
    c->layerId = named->id;
    Layer_AddInstance(room, c);
    EXPECT_EQ(c->layerId, named->id);
    EXPECT_EQ(c->depth, -5.0f);
}

// Instances made one after another at a depth go where the walk from the head would put
// them, whatever became of the layer the last one went on.
TEST_F(LayerTest, EachInstanceByDepthGoesOnTheFirstDynamicLayerOfItsDepth) {
    CRoom* room = NewRoom();
    Layer_Create(room, 5, "Lower");
    CInstance* a = NewInstance(100001, 10.0f);
    Layer_AddInstance(room, a);
    CLayer* first = Layer_GetFromID(room, a->layerId);
    ASSERT_NE(first, nullptr);

    // A dynamic layer moved to that depth without merging lands in front of the first.
    CLayer* moved = Layer_CreateDepthLayer(room, 20);
    Layer_SetDepth(room, moved, 10, false);
    ASSERT_EQ(moved->next, first);
    CInstance* b = NewInstance(100002, 10.0f);
    Layer_AddInstance(room, b);
    EXPECT_EQ(b->layerId, moved->id);

    // The layer the last instance went on is destroyed: the next one finds the other.
    Layer_Destroy(room, moved->id);
    CInstance* c = NewInstance(100003, 10.0f);
    Layer_AddInstance(room, c);
    EXPECT_EQ(c->layerId, first->id);

    // Destroyed too: a new depth layer is made, in the room's list.
    const int32_t firstId = first->id;
    Layer_Destroy(room, firstId);
    CInstance* d = NewInstance(100004, 10.0f);
    Layer_AddInstance(room, d);
    CLayer* made = Layer_GetFromID(room, d->layerId);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(d->layerId, firstId);
    EXPECT_TRUE(made->dynamic);
    EXPECT_EQ(made->depth, 10);

    // Its depth changed where it stands: an instance at the old depth gets a layer of its own.
    Layer_SetDepth(room, made, 11, false);
    CInstance* e = NewInstance(100005, 10.0f);
    Layer_AddInstance(room, e);
    CLayer* own = Layer_GetFromID(room, e->layerId);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, made);
    EXPECT_EQ(own->depth, 10);
    EXPECT_EQ(InstanceIdsOn(own), (std::vector<int32_t>{100005}));
    EXPECT_EQ(InstanceIdsOn(made), (std::vector<int32_t>{100004}));
}

TEST_F(LayerTest, WithoutTheNewerRuntimeInstancesStayOffLayers) {
    layertest::UseHeader(false);
    CRoom* room = NewRoom();
    CInstance* a = NewInstance(100001, 3.0f);
    Layer_AddInstance(room, a);
    EXPECT_FALSE(OnLayer(a));
    EXPECT_EQ(room->layers.list.count, 0);
}

TEST_F(LayerTest, AddingTwiceIsSilentButASecondElementForTheSameIdIsRefusedWithALine) {
    CRoom* room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "L");
    CInstance* a = NewInstance(100001);
    Layer_AddInstanceToLayer(room, layer, a);
    Layer_AddInstanceToLayer(room, layer, a);
    Layer_AddInstance(room, a);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(layer->elements.count, 1);

    // The flag lost while the element still holds it: refused, nothing changes.
    a->instanceFlags &= ~INSTANCE_FLAG_ON_LAYER;
    CLayer* other = Layer_Create(room, 0, "Other");
    Layer_AddInstanceToLayer(room, other, a);
    EXPECT_EQ(Printed(), "Attempting to add instance 100001 multiple times to a layer\n");
    EXPECT_EQ(other->elements.count, 0);
    EXPECT_FALSE(OnLayer(a));
}

TEST_F(LayerTest, AnElementPlacedForTheInstanceIsReusedWhereItStands) {
    CRoom* room = NewRoom();
    CLayer* placed = Layer_Create(room, 40, "Placed");
    CLayerElement* waiting = LayerElement_New(LAYER_ELEMENT_INSTANCE);
    waiting->instanceId = 100005;
    const int32_t elementId = Layer_AddElement(room, placed, waiting, false);
    CInstance* a = NewInstance(100005, 7.0f);
    Layer_AddInstanceToLayer(room, placed, a);
    EXPECT_EQ(waiting->instance, a);
    EXPECT_TRUE(waiting->runtimeDataReady);
    EXPECT_EQ(placed->elements.count, 1);
    EXPECT_EQ(a->layerId, placed->id);
    EXPECT_EQ(a->depth, 40.0f);
    EXPECT_EQ(Layer_GetElementFromID(room, elementId), waiting);
}

TEST_F(LayerTest, RemovingFromTheWrongLayerIsRefusedWithALine) {
    CRoom* room = NewRoom();
    CLayer* home = Layer_Create(room, 0, "Home");
    CLayer* other = Layer_Create(room, 0, "Other");
    CInstance* a = NewInstance(100001);
    Layer_AddInstanceToLayer(room, home, a);
    Layer_RemoveInstanceFromLayer(room, other, a);
    EXPECT_EQ(Printed(), "Layer system integrity compromised, instance 100001 not on layer " +
                             std::to_string(other->id) + "\n");
    EXPECT_TRUE(OnLayer(a));
    EXPECT_EQ(home->elements.count, 1);
    Layer_RemoveInstance(room, a);
    EXPECT_FALSE(OnLayer(a));
    EXPECT_EQ(a->layerId, -1);
    EXPECT_EQ(home->elements.count, 0);
    EXPECT_EQ(Layer_GetFromID(room, home->id), home);  // a named layer survives being emptied
}

// Depth changes after a step phase: a lone instance within 20 of its depth layer takes the
// layer along (merging into a depth layer already there); otherwise it moves to another
// depth layer and the emptied one is destroyed.
TEST_F(LayerTest, DepthChangesMoveTheLoneLayerOrTheInstance) {
    struct Case {
        const char* name;
        float newDepth;
        bool otherAt25;
        bool companion;  // a second instance shares the first's layer
    };
    const Case cases[] = {
        {"alone, 10 to 25", 25.0f, false, false},
        {"alone, 10 to 25, merges", 25.0f, true, false},
        {"alone, 10 to 40", 40.0f, false, false},
        {"shared, 10 to 15", 15.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRoom* room = NewRoom();
        CInstance* a = NewInstance(static_cast<int32_t>(100001 + rooms_.size() * 10), 10.0f);
        Layer_AddInstance(room, a);
        CLayer* start = Layer_GetFromID(room, a->layerId);
        const int32_t startId = start->id;
        CInstance* companion = nullptr;
        if (c.companion) {
            companion = NewInstance(a->id + 1, 10.0f);
            Layer_AddInstance(room, companion);
        }
        CInstance* resident = nullptr;
        if (c.otherAt25) {
            resident = NewInstance(a->id + 2, 25.0f);
            Layer_AddInstance(room, resident);
        }
        const int32_t layersBefore = room->layers.list.count;
        a->depth = c.newDepth;
        g_CurrentRoom = room;
        Layer_MoveInstanceDepth(a);
        g_CurrentRoom = nullptr;

        CLayer* now = Layer_GetFromID(room, a->layerId);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->depth, static_cast<int32_t>(c.newDepth));
        EXPECT_TRUE(now->dynamic);
        if (c.companion) {
            EXPECT_NE(now->id, startId);
            EXPECT_EQ(companion->layerId, startId);
            EXPECT_EQ(room->layers.list.count, layersBefore + 1);
        } else if (c.otherAt25) {
            EXPECT_EQ(now->id, resident->layerId);
            EXPECT_EQ(Layer_GetFromID(room, startId), nullptr);
            EXPECT_EQ(InstanceIdsOn(now), (std::vector<int32_t>{a->id, resident->id}));
            EXPECT_EQ(room->layers.list.count, layersBefore - 1);
        } else if (c.newDepth - 10.0f < 20.0f) {
            EXPECT_EQ(now->id, startId);  // the same layer moved
            EXPECT_EQ(room->layers.list.count, layersBefore);
        } else {
            EXPECT_NE(now->id, startId);
            EXPECT_EQ(Layer_GetFromID(room, startId), nullptr);
            EXPECT_EQ(room->layers.list.count, layersBefore);
        }
    }
}

// Front to back: active instances, other elements, deactivated instances.
TEST_F(LayerTest, ElementRunsFollowActivationAndInsertion) {
    CRoom* room = NewRoom();
    CLayer* layer = Layer_Create(room, 0, "L");
    CInstance* a = NewInstance(100001);
    CInstance* b = NewInstance(100002);
    CInstance* c = NewInstance(100003);
    for (CInstance* i : {a, b, c}) Layer_AddInstanceToLayer(room, layer, i);
    EXPECT_EQ(InstanceIdsOn(layer), (std::vector<int32_t>{100003, 100002, 100001}));

    b->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    Layer_UpdateInstanceOrder(room, b);
    EXPECT_EQ(InstanceIdsOn(layer), (std::vector<int32_t>{100003, 100001, 100002}));

    CLayerElement* sprite = LayerElement_New(LAYER_ELEMENT_SPRITE);
    Layer_AddElement(room, layer, sprite, true);
    EXPECT_EQ(layer->elements.first->next->next, sprite);  // after the two active instances
    EXPECT_EQ(layer->elements.last->instance, b);

    // An instance entering from the deactivated list is appended behind the others.
    CInstance* d = NewInstance(100004);
    d->instanceFlags |= INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    Layer_AddInstanceToLayer(room, layer, d);
    EXPECT_EQ(layer->elements.last->instance, d);

    b->instanceFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    g_CurrentRoom = room;
    Layer_MoveInstanceElement(b, true);
    g_CurrentRoom = nullptr;
    EXPECT_EQ(InstanceIdsOn(layer), (std::vector<int32_t>{100002, 100003, 100001, 100004}));
    EXPECT_EQ(layer->elements.count, 5);
}

// Merging a depth layer into another keeps the three runs: moved active, resident active,
// moved others, resident others, moved deactivated, resident deactivated.
TEST_F(LayerTest, MergingDepthLayersKeepsTheThreeRuns) {
    CRoom* room = NewRoom();
    CLayer* target = Layer_CreateDepthLayer(room, 5);
    CLayer* moving = Layer_CreateDepthLayer(room, 9);
    std::vector<const CLayerElement*> expected;
    auto fill = [&](CLayer* layer, int32_t base) {
        CInstance* active = NewInstance(base);
        CInstance* asleep = NewInstance(base + 1);
        asleep->instanceFlags |= INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
        Layer_AddInstanceToLayer(room, layer, asleep);
        Layer_AddInstanceToLayer(room, layer, active);
        Layer_AddElement(room, layer, LayerElement_New(LAYER_ELEMENT_TILE), true);
        return std::vector<CLayerElement*>{layer->elements.first, layer->elements.first->next,
                                           layer->elements.last};
    };
    std::vector<CLayerElement*> t = fill(target, 100010);
    std::vector<CLayerElement*> m = fill(moving, 100020);
    ASSERT_EQ(m[1]->kind, LAYER_ELEMENT_TILE);
    const int32_t movingId = moving->id;
    Layer_SetDepth(room, moving, 5, true);

    EXPECT_EQ(Layer_GetFromID(room, movingId), nullptr);
    EXPECT_EQ(room->layers.list.count, 1);
    std::vector<const CLayerElement*> order;
    for (const CLayerElement* e = target->elements.first; e != nullptr; e = e->next) order.push_back(e);
    EXPECT_EQ(order, (std::vector<const CLayerElement*>{m[0], t[0], m[1], t[1], m[2], t[2]}));
    EXPECT_EQ(target->elements.count, 6);
    for (const CLayerElement* e : order) EXPECT_EQ(e->layer, target);
    EXPECT_EQ(Layer_GetInstanceLayerID(room, 100020), target->id);
    EXPECT_EQ(m[0]->instance->layerId, target->id);
    EXPECT_EQ(m[2]->instance->layerId, target->id);
}

}  // namespace

}  // namespace layer_instance_test
