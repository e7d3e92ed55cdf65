// What the layer walk's Draw events see of the current event: each handler runs as the Draw
// event of the object that defines it (the error reports' copy too), also after a handler
// that ran a nested event and after the walk changed object; anything else the walk draws
// between them (here a particle-system element) and whatever runs after the walk see the
// current event as it was before the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../run/room_world_support.h"
#include "code/error_report.h"
#include "graphics/draw_layer.h"
#include "room/layer.h"
#include "room/layer_internal.h"
#include "room/layer_pool.h"

namespace draw_layer_events_test {

namespace {

struct Seen {
    int32_t id;  // the instance, or -1 for the particle hook
    CurrentEventValues current;
    CurrentEventValues reported;  // the error reports' context
};
std::vector<Seen> g_seen;
int32_t g_nestedFrom = -1;  // the instance whose Draw runs a user event on itself first

Seen Look(int32_t id) {
    const EventContext& c = Event_Context();
    return {id, CurrentEvent, {c.type, c.subtype, c.objectIndex}};
}

RValue* DrawBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    auto* instance = static_cast<CInstance*>(self);
    if (instance->id == g_nestedFrom) Instance_PerformEvent(instance, instance, EVENT_TYPE_OTHER, 10);
    g_seen.push_back(Look(instance->id));
    return result;
}
RValue* UserBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    return result;
}
CompiledFunctionEntry g_bodies[] = {{"qvl_DrawLayerEvents_test_draw", DrawBody, nullptr},
                                    {"qvl_DrawLayerEvents_test_user", UserBody, nullptr}};
void GameInit(CompiledCodeInfo* info) {
    info->codeCount = 2;
    info->functions = g_bodies;
}

void ParticleHook(const ViewRect&, CLayer*, CLayerElement*) {
    g_seen.push_back(Look(-1));
}

constexpr int32_t kA = 0, kB = 1, kPlain = 2;
constexpr CurrentEventValues kBefore{EVENT_TYPE_STEP, 2, 77};

bool Same(const CurrentEventValues& a, const CurrentEventValues& b) {
    return a.type == b.type && a.subtype == b.subtype && a.objectIndex == b.objectIndex;
}

class DrawLayerEventsTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(GameInit);
        LayerPool_ResetAll();
        g_seen.clear();
        g_nestedFrom = -1;
        CObjectKW* a = worldtest::MakeObject(kA);
        worldtest::On(a, EVENT_TYPE_DRAW, 0, 0);
        worldtest::On(a, EVENT_TYPE_OTHER, 10, 1);
        worldtest::On(worldtest::MakeObject(kB), EVENT_TYPE_DRAW, 0, 0);
        worldtest::MakeObject(kPlain);
        worldtest::Link();
        savedHook_ = Layer_GetParticleSystemDrawHook();
        Layer_SetParticleSystemDrawHook(ParticleHook);
        layer_ = Layer_Create(room_.get(), 0, "events");
    }
    void TearDown() override {
        Layer_SetParticleSystemDrawHook(savedHook_);
        Layer_ClearRoom(room_.get());
        LayerPool_ResetAll();
        RoomWorldTest::TearDown();
    }
    CInstance* Add(int32_t object) {
        CInstance* instance = worldtest::MakeInstance(object);
        instance->instanceFlags |= INSTANCE_FLAG_VISIBLE;
        Layer_AddInstanceToLayer(room_.get(), layer_, instance);
        return instance;
    }
    void AddParticleElement() {
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_PARTICLE_SYSTEM);
        ASSERT_NE(e, nullptr);
        Layer_InsertElement(room_.get(), layer_, e, true);
    }
    // The kinds on the layer in its order: an object index, or -1 for another element.
    std::vector<int32_t> Order() const {
        std::vector<int32_t> kinds;
        for (const CLayerElement* e = layer_->elements.first; e != nullptr; e = e->next)
            kinds.push_back(e->instance != nullptr ? e->instance->objectIndex : -1);
        return kinds;
    }
    void Walk() {
        CurrentEvent = kBefore;
        EventContext& c = Event_Context();
        c.type = kBefore.type;
        c.subtype = kBefore.subtype;
        c.objectIndex = kBefore.objectIndex;
        Layer_Draw(ViewRect{}, layer_);
    }

    CLayer* layer_ = nullptr;
    LayerElementDrawHook savedHook_ = nullptr;
};

TEST_F(DrawLayerEventsTest, EachDrawSeesItsOwnEventAndEverythingElseTheWalksCaller) {
    for (int32_t object : {kA, kA, kB}) Add(object);
    AddParticleElement();
    // New instances go to the layer's front: these are moved behind the particle element.
    for (int32_t object : {kA, kPlain, kA}) {
        Add(object);
        CLayerElement* e = layer_->elements.first;
        LayerElementList_Unlink(&layer_->elements, e);
        LayerElementList_Append(&layer_->elements, e);
    }
    const std::vector<int32_t> order = Order();
    ASSERT_EQ(order.size(), 7u);
    // The particle element must lie between instances for the case to mean anything.
    const auto particle = std::find(order.begin(), order.end(), -1);
    ASSERT_NE(particle, order.end());
    ASSERT_TRUE(particle != order.begin() && particle + 1 != order.end());
    // The first instance of kA drawn runs a user event before it looks, and the next Draw
    // must still see its own event.
    for (const CLayerElement* e = layer_->elements.first; e != nullptr && g_nestedFrom < 0; e = e->next)
        if (e->instance != nullptr && e->instance->objectIndex == kA) g_nestedFrom = e->instance->id;

    Walk();

    std::vector<int32_t> drawnKinds;
    for (int32_t k : order)
        if (k != kPlain) drawnKinds.push_back(k);
    ASSERT_EQ(g_seen.size(), drawnKinds.size());
    for (size_t i = 0; i < g_seen.size(); ++i) {
        const Seen& s = g_seen[i];
        if (drawnKinds[i] == -1) {
            EXPECT_EQ(s.id, -1) << i;
            EXPECT_TRUE(Same(s.current, kBefore)) << "the particle element sees the walk's caller's event";
            EXPECT_TRUE(Same(s.reported, kBefore)) << "and so do the error reports";
            continue;
        }
        const CurrentEventValues draw{EVENT_TYPE_DRAW, 0, drawnKinds[i]};
        EXPECT_TRUE(Same(s.current, draw)) << i << ": event " << s.current.type << "/" << s.current.subtype
                                           << " of object " << s.current.objectIndex;
        EXPECT_TRUE(Same(s.reported, draw)) << i;
    }
    EXPECT_TRUE(Same(CurrentEvent, kBefore)) << "the walk puts the current event back";
    const EventContext& c = Event_Context();
    EXPECT_TRUE(Same({c.type, c.subtype, c.objectIndex}, kBefore));
    EXPECT_EQ(EventDepth, 0);
}

}  // namespace

}  // namespace draw_layer_events_test
