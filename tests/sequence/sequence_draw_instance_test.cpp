// Instance tracks drawn by their sequence: the instance a key made runs its Draw event once
// per drawing of the element, only while its key is under the head and it is visible, and
// the layer's own pass over its instances leaves it to the sequence.
#include <gtest/gtest.h>

#include <vector>

#include "../run/room_world_support.h"
#include "graphics/draw_layer.h"
#include "platform/time_source.h"
#include "room/layer.h"
#include "timeline/sequence.h"
#include "timeline/sequence_draw.h"
#include "timeline/sequence_playback.h"

namespace sequence_draw_instance_test {

namespace {

std::vector<int32_t> g_drawn;  // ids of the instances whose Draw event ran

RValue* DrawBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    g_drawn.push_back(static_cast<CInstance*>(self)->id);
    return result;
}
CompiledFunctionEntry g_bodies[] = {{"qvl_Sequence_test_draw", DrawBody, nullptr}};
void GameInit(CompiledCodeInfo* info) {
    info->codeCount = 1;
    info->functions = g_bodies;
}

constexpr int32_t kActor = 0;

class SequenceDrawInstanceTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(GameInit);
        TimeSource_SetRate(&GameTimeSource, 60.0);
        Sequence_ResetTable();
        SequenceManager::ResetInstances();
        g_drawn.clear();
        worldtest::On(worldtest::MakeObject(kActor), EVENT_TYPE_DRAW, 0, 0);
        worldtest::Link();
        layer_ = Layer_Create(room_.get(), 0, "sequences");
        Layer_SetSequenceDrawHook(Layer_DrawSequence);
    }
    void TearDown() override {
        Layer_SetSequenceDrawHook(nullptr);
        Layer_ClearRoom(room_.get());
        SequenceManager::ResetInstances();
        Sequence_ResetTable();
        TimeSource_SetRate(&GameTimeSource, 0.0);
        RoomWorldTest::TearDown();
    }
    CLayerElement* ElementWithActorKey(float frame, float length) {
        auto* s = new CSequence();
        s->length = 20;
        s->playbackSpeed = 1;
        s->playbackSpeedType = 1;
        Sequence_AddToTable(s);
        auto* t = static_cast<CSequenceInstanceTrack*>(SequenceTrack_Create(TRACK_INSTANCE));
        auto* d = new CInstanceTrackKey();
        d->objectIndex = kActor;
        KeyChannelMap<CInstanceTrackKey> channels;
        channels.Insert(0, d);
        t->keyframeStore->AddKeyframe(frame, length, false, false, std::move(channels));
        s->AppendTrack(t);
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_SEQUENCE);
        e->sequenceIndex = s->id;
        Layer_AddElement(room_.get(), layer_, e, true);
        return e;
    }
    CInstance* Actor() {
        for (CInstance* i = room_->activeList.first; i != nullptr; i = i->next)
            if (i->objectIndex == kActor) return i;
        return nullptr;
    }
    void DrawAt(CLayerElement* e, float head) {
        SequenceManager::GetInstance(e->sequenceInstanceId)->headPosition = head;
        e->changeFlags |= SEQUENCE_ELEMENT_CHANGED_HEAD;
        Layer_DrawAll(ViewRect{0, 0, 640, 480});
    }

    CLayer* layer_ = nullptr;
};

TEST_F(SequenceDrawInstanceTest, TheSequenceDrawsTheInstanceItsKeyMadeOncePerPass) {
    CLayerElement* e = ElementWithActorKey(2, 5);
    DrawAt(e, 3);
    CInstance* actor = Actor();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(g_drawn, std::vector<int32_t>{actor->id});  // by the sequence, not again by the layer
    g_drawn.clear();
    DrawAt(e, 8);  // the key is over: the instance is hidden and not drawn
    EXPECT_TRUE(g_drawn.empty());
    DrawAt(e, 4);
    EXPECT_EQ(g_drawn.size(), 1u);
    g_drawn.clear();
    actor->SetVisible(false);
    SequenceManager::GetInstance(e->sequenceInstanceId)->headPosition = 4;
    Layer_DrawSequence(ViewRect{0, 0, 640, 480}, layer_, e);
    EXPECT_TRUE(g_drawn.empty());
}

}  // namespace

}  // namespace sequence_draw_instance_test
