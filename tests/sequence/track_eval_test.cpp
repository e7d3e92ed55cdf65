// Track evaluation: the node tree parallel to the tracks, transforms accumulated from
// parents (origins, positions, rotations), parameters inherited and combined, disabled
// tracks skipped, and the instances of instance tracks placed, mirrored or left alone.
#include "timeline/track_eval.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics_api/matrix.h"
#include "playback_support.h"
#include "timeline/eval_node.h"
#include "sprite/sprite.h"
#include "timeline/parameter_track.h"

namespace track_eval_test {

namespace {

using playtest::kActor;

CSequenceRealTrack* Param(CSequenceBaseTrack* parent, int32_t kind, std::initializer_list<float> values) {
    auto* t = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
    t->subType = kind;
    KeyChannelMap<CRealTrackKey> channels;
    int32_t c = 0;
    for (float v : values) {
        auto* d = new CRealTrackKey();
        d->value = v;
        channels.Insert(c++, d);
    }
    t->keyframeStore->AddKeyframe(0, 100, false, false, std::move(channels));
    parent->AppendChild(t);
    return t;
}

CSequenceColorTrack* Multiply(CSequenceBaseTrack* parent, uint32_t colour) {
    auto* t = static_cast<CSequenceColorTrack*>(SequenceTrack_Create(TRACK_COLOUR));
    t->subType = PARAM_BLEND_MULTIPLY;
    KeyChannelMap<CColorTrackKey> channels;
    for (int32_t c = 0; c < 4; ++c) {
        auto* d = new CColorTrackKey();
        d->colour = static_cast<int32_t>(colour);
        channels.Insert(c, d);
    }
    t->keyframeStore->AddKeyframe(0, 100, false, false, std::move(channels));
    parent->AppendChild(t);
    return t;
}

class TrackEvalTest : public playtest::PlaybackTest {
protected:
    // Evaluates the instance of a sequence that is not on any element, at head.
    CSequenceInstance* Evaluate(CSequence* s, float head, CSequenceInstance* inst = nullptr) {
        if (inst == nullptr) {
            inst = SequenceManager::CreateInstance();
            inst->sequence = s->id;
        }
        float m[16];
        Matrix_Identity(m);
        SequenceStackScope scope(s);
        SequenceInstance_EvaluateTracks(TrackEvalContext{inst, nullptr, 60.0}, s, &inst->activeTracks, inst, m,
                                        nullptr, s->lastTrack, head, head, 1.0f, false);
        EXPECT_EQ(m[12], 0.0f);  // the caller's matrix is restored
        return inst;
    }
    static void Place(const TrackEvalNode* node, float x, float y, float* out) {
        float identity[16], world[16];
        Matrix_Identity(identity);
        TrackEvalNode_GetWorldMatrix(node, identity, world);
        Matrix_TransformPoint(world, x, y, 0.0f, out);
    }
};

TEST_F(TrackEvalTest, ChildTransformsFollowTheirParents) {
    CSequence* s = MakeSequence(100, 1);
    CSequenceBaseTrack* group = SequenceTrack_Create(TRACK_GROUP);
    Param(group, PARAM_POSITION, {10, 20});
    Param(group, PARAM_ROTATION, {90});
    Param(group, PARAM_ORIGIN, {1, 2});
    CSequenceBaseTrack* child = SequenceTrack_Create(TRACK_GROUP);
    Param(child, PARAM_POSITION, {5, 0});
    group->AppendChild(child);
    s->AppendTrack(group);
    CSequenceInstance* inst = Evaluate(s, 3);
    TrackEvalNode* top = inst->activeTracks;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->track, group);
    TrackEvalNode* inner = top->activeTracks;
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parent, top);
    // The child's (5, 0) is offset by the parent's origin, which the parent then removes,
    // turned 90 degrees (row vectors: (x, y) -> (y, -x)) and moved to (10, 20).
    float p[3];
    Place(inner, 0, 0, p);
    EXPECT_NEAR(p[0], 10, 1e-4);
    EXPECT_NEAR(p[1], 15, 1e-4);
    // With traits bit 0 the parent's origin is not added: (5,0) - (1,2) turned is (-2, -4).
    group->traits = 1;
    inst = Evaluate(s, 4, inst);
    Place(inst->activeTracks->activeTracks, 0, 0, p);
    EXPECT_NEAR(p[0], 10 - 2, 1e-4);
    EXPECT_NEAR(p[1], 20 - 4, 1e-4);
}

TEST_F(TrackEvalTest, ParametersAreInheritedAndCombined) {
    CSequence* s = MakeSequence(100, 1);
    CSequenceBaseTrack* parent = SequenceTrack_Create(TRACK_GROUP);
    Multiply(parent, 0x80808080u);
    Param(parent, PARAM_GAIN, {0.5f});
    Param(parent, PARAM_IMAGE_INDEX, {2});
    CSequenceBaseTrack* child = SequenceTrack_Create(TRACK_GROUP);
    Multiply(child, 0x80808080u);
    Param(child, PARAM_IMAGE_INDEX, {3});
    parent->AppendChild(child);
    s->AppendTrack(parent);
    TrackEvalNode* node = Evaluate(s, 1)->activeTracks->activeTracks;
    const float half = 128.0f / 255.0f;
    EXPECT_FLOAT_EQ(node->colormultiply[0], half * half);  // both set: product
    EXPECT_FLOAT_EQ(node->colormultiply[3], half * half);
    EXPECT_FLOAT_EQ(node->gain, 0.5f);                     // only the parent: copied
    EXPECT_FLOAT_EQ(node->imageindex, 5);                  // both set: sum
    EXPECT_EQ(node->paramFlags & ParamBit(PARAM_GAIN), ParamBit(PARAM_GAIN));
}

TEST_F(TrackEvalTest, DisabledTracksAndTheirChildrenMakeNoNodes) {
    CSequence* s = MakeSequence(100, 1);
    CSequenceBaseTrack* shown = SequenceTrack_Create(TRACK_GROUP);
    CSequenceBaseTrack* disabled = SequenceTrack_Create(TRACK_GROUP);
    disabled->AddTag(std::make_unique<TrackTag>(TAG_DISABLE));
    disabled->AppendChild(SequenceTrack_Create(TRACK_GROUP));
    s->AppendTrack(shown);
    s->AppendTrack(disabled);
    CSequenceInstance* inst = Evaluate(s, 0);
    ASSERT_NE(inst->activeTracks, nullptr);
    EXPECT_EQ(inst->activeTracks->track, shown);
    EXPECT_EQ(inst->activeTracks->next, nullptr);
    // Nodes are reused: a second evaluation makes no new ones.
    TrackEvalNode* first = inst->activeTracks;
    Evaluate(s, 1, inst);
    EXPECT_EQ(inst->activeTracks, first);
}

TEST_F(TrackEvalTest, InstancesKeepTheirPositionUnlessSomethingMovesThem) {
    CSequence* s = MakeSequence(100, 1);
    CSequenceBaseTrack* still = InstanceTrack(kActor, 0, 100);
    CSequenceBaseTrack* moved = InstanceTrack(kActor, 0, 100);
    Param(moved, PARAM_POSITION, {30, 40});
    Param(moved, PARAM_ROTATION, {30});
    s->AppendTrack(still);
    s->AppendTrack(moved);
    CLayerElement* e = Element(s);
    e->xscale = -1;  // mirrored: the rotation differs from the node's, so the angle turns
    e->changeFlags = SEQUENCE_ELEMENT_CHANGED_SCALE;
    Steps(1);
    std::vector<CInstance*> actors = InstancesOf(kActor);
    ASSERT_EQ(actors.size(), 2u);
    // Which actor belongs to which track: the moved one is at (-30, 40).
    CInstance* movedActor = actors[0]->x != 0 ? actors[0] : actors[1];
    CInstance* stillActor = actors[0]->x != 0 ? actors[1] : actors[0];
    EXPECT_FLOAT_EQ(movedActor->x, -30);
    EXPECT_FLOAT_EQ(movedActor->y, 40);
    EXPECT_EQ(stillActor->x, 0);
    EXPECT_EQ(stillActor->y, 0);
    // Mirrored: negative x scale and the angle shifted by 180 degrees; the still actor
    // takes the element's changed scale as well.
    EXPECT_FLOAT_EQ(movedActor->imageXScale, -1);
    EXPECT_NEAR(std::fmod(movedActor->imageAngle + 360.0f, 360.0f), 330.0f, 1e-3f);
    EXPECT_LT(stillActor->imageXScale * stillActor->imageYScale, 0);
}

// A node's origin is reset only when its parameters are evaluated again; the sprite's or
// nested sequence's origin is added on top of that reset only, so a head standing still
// (a paused instance) leaves the origin a script reads unchanged.
TEST_F(TrackEvalTest, OriginsAreAddedOnlyWhenTheHeadMoves) {
    Sprite_SetTableLength(1);
    auto* sprite = new CSprite();
    sprite->xOrigin = 4;
    sprite->yOrigin = 6;
    Sprite_Put(0, sprite, "spr_origin");
    CSequence* nested = MakeSequence(10, 0);
    nested->xorigin = 3;
    nested->yorigin = 5;
    CSequence* s = MakeSequence(100, 1);
    s->AppendTrack(OneKeyTrack<CSequenceGraphicTrack, CGraphicTrackKey>(
        TRACK_GRAPHIC, 0, 100, [](CGraphicTrackKey* d) { d->spriteIndex = 0; }));
    s->AppendTrack(NestedTrack(nested, 0, 100));
    // The node list starts with the last track: the nested sequence, then the graphic.
    CSequenceInstance* inst = nullptr;
    for (float head : {2.0f, 2.0f, 2.0f, 3.0f, 3.0f}) {
        inst = Evaluate(s, head, inst);
        const TrackEvalNode* sequenceNode = inst->activeTracks;
        ASSERT_NE(sequenceNode, nullptr);
        const TrackEvalNode* graphicNode = sequenceNode->next;
        ASSERT_NE(graphicNode, nullptr);
        EXPECT_EQ(graphicNode->spriteIndex, 0);
        EXPECT_FLOAT_EQ(graphicNode->xorigin, 4) << "head " << head;
        EXPECT_FLOAT_EQ(graphicNode->yorigin, 6) << "head " << head;
        EXPECT_FLOAT_EQ(sequenceNode->xorigin, 3) << "head " << head;
        EXPECT_FLOAT_EQ(sequenceNode->yorigin, 5) << "head " << head;
    }
    Sprite_FreeAll();
}

}  // namespace

}  // namespace track_eval_test
