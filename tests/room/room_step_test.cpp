// The room's per-step work: background slots scrolled, layers moved and their elements
// animated (wrapping into the frame range, stopping at a deactivated instance), and the
// effect-layer and sequence-element lists.
#include "room_test_support.h"

namespace room_step_test {

namespace {

using roomtest::RoomTest;

// Stands in for the game's frame rate. At 30 frames per second, a speed of 15 per second moves an
// image index by 15 / 30 = 0.5 in one step.
double ThirtyFps() {
    return 30.0;
}

class RoomStepTest : public RoomTest {
protected:
    // The order matters. The base SetUp clears the tables and sets the frame rate source to null,
    // so the header, the rooms and ThirtyFps can only be put in place after it. Start comes last
    // because it copies stored room 0, which exists only once the image is loaded.
    void SetUp() override {
        RoomTest::SetUp();
        // The newer runtime animates layers: load a header that selects it.
        auto image = roomtest::BuildRooms({roomtest::Room("rm_step")});
        std::string error;
        ASSERT_TRUE(image.Load(&error)) << error;
        ASSERT_TRUE(Header_IsNewerRuntime());
        Room_SetFrameRateSource(ThirtyFps);
        room = Start(0);
    }
    // A sprite with frames frames playing at speed (per second unless perStep).
    static int32_t MakeSprite(int32_t frames, float speed = 0.0f, bool perStep = false) {
        CSprite* sprite = Sprite_Get(Sprite_AddEmpty());
        sprite->frameCount = frames;
        sprite->playbackSpeed = speed;
        sprite->playbackSpeedType = perStep ? 1 : 0;
        return sprite->index;
    }
    // A background element of sprite on layer with its image index and speed.
    CLayerElement* AddBackground(CLayer* layer, int32_t sprite, float index, float speed, int32_t speedType) {
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_BACKGROUND);
        EXPECT_NE(e->background, nullptr);
        e->background->spriteIndex = sprite;
        e->background->imageIndex = index;
        e->background->imageSpeed = speed;
        e->background->speedType = speedType;
        Layer_AddElement(room, layer, e, false);
        return e;
    }
    CRoom* room = nullptr;
};

TEST_F(RoomStepTest, BackgroundElementsAdvanceAndWrapOnceIntoTheirFrameRange) {
    // The frame range is half open, from 0 up to but not including 4. So 3.5 + 1 = 4.5 wraps to
    // 0.5, 0.25 - 1 = -0.75 wraps to 3.25, and 3 + 1 = 4 becomes 0 instead of staying at 4.
    const int32_t four = MakeSprite(4);
    const struct {
        const char* what;
        int32_t sprite;
        float index, speed;
        int32_t speedType;
        float expected;
    } cases[] = {
        {"per step past the end", four, 3.5f, 1.0f, 1, 0.5f},
        {"per second at 30 fps", four, 1.0f, 15.0f, 0, 1.5f},
        {"backwards below zero", four, 0.25f, -1.0f, 1, 3.25f},
        {"exactly the frame count", four, 3.0f, 1.0f, 1, 0.0f},
        {"a missing sprite has no frames to wrap into", 99, 3.5f, 1.0f, 1, 4.5f},
    };
    CLayer* layer = Layer_Create(room, 0, "bg");
    std::vector<CLayerElement*> elements;
    for (const auto& c : cases)
        elements.push_back(AddBackground(layer, c.sprite, c.index, c.speed, c.speedType));
    room->UpdateLayers();
    for (size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_FLOAT_EQ(elements[i]->background->imageIndex, cases[i].expected);
    }
}

TEST_F(RoomStepTest, SpriteElementsPlayAtTheirSpritesSpeedScaledByTheElement) {
    CLayer* layer = Layer_Create(room, 0, "assets");
    CLayerElement* perSecond = LayerElement_New(LAYER_ELEMENT_SPRITE);
    perSecond->spriteIndex = MakeSprite(3, 15.0f);
    perSecond->imageSpeed = 2.0f;
    perSecond->imageIndex = 2.5f;
    Layer_AddElement(room, layer, perSecond, false);
    CLayerElement* perStep = LayerElement_New(LAYER_ELEMENT_SPRITE);
    // A per-step speed ignores the frame rate: 0 + 0.5 x 1 gives 0.5 after one step, where a
    // division by 30 would leave about 0.017.
    perStep->spriteIndex = MakeSprite(10, 0.5f, true);
    perStep->imageSpeed = 1.0f;
    Layer_AddElement(room, layer, perStep, false);
    room->UpdateLayers();
    EXPECT_FLOAT_EQ(perSecond->imageIndex, 0.5f) << "2.5 + 15 / 30 x 2 wraps past 3";
    EXPECT_FLOAT_EQ(perStep->imageIndex, 0.5f);
}

TEST_F(RoomStepTest, LayersMoveByTheirSpeedsAndADeactivatedInstanceStopsItsLayersElements) {
    const int32_t sprite = MakeSprite(4);
    CLayer* stopped = Layer_Create(room, 10, "stopped");
    CLayer* moving = Layer_Create(room, 20, "moving");
    moving->hspeed = 1.5f;
    moving->vspeed = -2.0f;
    // Added before the instance is made, so the instance's element ends up ahead of this one and
    // the walk over the layer stops before reaching it.
    CLayerElement* behind = AddBackground(stopped, sprite, 1.0f, 1.0f, 1);
    CLayerElement* free = AddBackground(moving, sprite, 1.0f, 1.0f, 1);
    RoomTest_MakeObject(0);
    CInstance* inst = room->CreateInstanceOnLayer(0, 0, stopped, 0);
    ASSERT_NE(inst, nullptr);
    // Deactivated during the step: its element is still at the front of the layer.
    inst->instanceFlags |= INSTANCE_FLAG_DEACTIVATED;
    // Two steps show that the stop is lasting and confined to one layer: the free element goes 1,
    // 2, 3 and its layer moves by 2 x 1.5 and 2 x -2, while the other element stays at 1.
    room->UpdateLayers();
    room->UpdateLayers();
    EXPECT_EQ(moving->x, 3.0f);
    EXPECT_EQ(moving->y, -4.0f);
    EXPECT_EQ(free->background->imageIndex, 3.0f);
    EXPECT_EQ(behind->background->imageIndex, 1.0f);
}

TEST_F(RoomStepTest, TheOlderRuntimeLeavesLayersAlone) {
    // SetUp chose the newer runtime, so the header is reset here, after the room has started.
    // Speeds are set on both the layer and the element to show that neither is applied.
    Header_Reset();
    ASSERT_FALSE(Header_IsNewerRuntime());
    CLayer* layer = Layer_Create(room, 0, "bg");
    layer->hspeed = 1.0f;
    CLayerElement* e = AddBackground(layer, MakeSprite(4), 1.0f, 1.0f, 1);
    room->UpdateLayers();
    EXPECT_EQ(layer->x, 0.0f);
    EXPECT_EQ(e->background->imageIndex, 1.0f);
}

TEST_F(RoomStepTest, BackgroundSlotsScrollByTheirSpeeds) {
    // Each axis is driven on its own slot, with slot 3 left at rest as the control. Two steps give
    // 2 x 2 = 4 and 2 x -0.5 = -1.
    room->backgrounds[0].hspeed = 2.0f;
    room->backgrounds[7].vspeed = -0.5f;
    room->ScrollBackgrounds();
    room->ScrollBackgrounds();
    EXPECT_EQ(room->backgrounds[0].x, 4.0f);
    EXPECT_EQ(room->backgrounds[7].y, -1.0f);
    EXPECT_EQ(room->backgrounds[3].x, 0.0f);
}

TEST_F(RoomStepTest, EffectLayersAreListedOnceAndRemovedByMovingTheLast) {
    room->AddEffectLayer(5);
    room->AddEffectLayer(6);
    room->AddEffectLayer(7);
    // Adding a listed id again returns a pointer to an entry holding that id and leaves the list
    // as it was.
    EXPECT_EQ(*room->AddEffectLayer(5), 5);
    EXPECT_EQ(room->effectLayers, (std::vector<int32_t>{5, 6, 7}));
    // The last entry fills the gap, so order is not kept: {5, 6, 7} without 5 becomes {7, 6}. Code
    // that walks the list while removing has to allow for that.
    room->RemoveEffectLayer(5);
    EXPECT_EQ(room->effectLayers, (std::vector<int32_t>{7, 6}));
    room->RemoveEffectLayer(42);
    EXPECT_EQ(room->effectLayers.size(), 2u);
    // Unlike effect layers, sequence elements may repeat. Removing 1 from {1, 1, 2} takes out the
    // first match only and moves 2 into its place, giving {2, 1}.
    room->AddSequenceElement(1);
    room->AddSequenceElement(1);
    room->AddSequenceElement(2);
    room->RemoveSequenceElement(1);
    EXPECT_EQ(room->sequenceElements, (std::vector<int32_t>{2, 1}));
    room->ClearEffectLayers();
    EXPECT_TRUE(room->effectLayers.empty());
}

}  // namespace

}  // namespace room_step_test
