// A graphic track moved and turned by its position and rotation tracks, drawn on the GL
// device through its evaluation node's room-space transform: the pixels land where the
// evaluated parameters put them.
#include <gtest/gtest.h>

#include "graphics_api/gl_fixture.h"
#include "graphics_api/matrix.h"
#include "timeline/eval_node.h"
#include "timeline/parameter_track.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_stack.h"
#include "timeline/track_eval.h"

namespace sequence_node_gl_test {

namespace {

// A real parameter track of kind with keys (frame -> values), interpolated.
void AddParam(CSequenceBaseTrack* parent, int32_t kind, std::initializer_list<std::pair<float, std::vector<float>>> keys) {
    auto* t = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
    t->subType = kind;
    t->interpolation = 1;
    for (const auto& [frame, values] : keys) {
        KeyChannelMap<CRealTrackKey> channels;
        for (size_t c = 0; c < values.size(); ++c) {
            auto* d = new CRealTrackKey();
            d->value = values[c];
            channels.Insert(static_cast<int32_t>(c), d);
        }
        t->keyframeStore->AddKeyframe(frame, 1, false, false, std::move(channels));
    }
    parent->AppendChild(t);
}

class SequenceNodeGLTest : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        Sequence_ResetTable();
    }
    void TearDown() override {
        SequenceManager::ResetInstances();
        Sequence_ResetTable();
        GLDeviceTest::TearDown();
    }
    // A 12 x 4 white bar centred on the node's origin, through its room-space transform.
    static void DrawBar(const TrackEvalNode* node) {
        float identity[16], world[16];
        Matrix_Identity(identity);
        TrackEvalNode_GetWorldMatrix(node, identity, world);
        const float corners[4][2] = {{-6, -2}, {6, -2}, {6, 2}, {-6, 2}};
        float p[4][3];
        for (int i = 0; i < 4; ++i) Matrix_TransformPoint(world, corners[i][0], corners[i][1], 0, p[i]);
        auto* v = static_cast<VertexColoured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, VERTEX_TEXTURE_NONE, VERTEX_FORMAT_COLOURED, 6));
        ASSERT_NE(v, nullptr);
        const int order[6] = {0, 1, 3, 1, 2, 3};
        for (int i = 0; i < 6; ++i) v[i] = {p[order[i]][0], p[order[i]][1], 0, 0xFFFFFFFFu};
    }
};

TEST_F(SequenceNodeGLTest, GraphicTrackIsDrawnWhereItsPositionAndRotationTracksPutIt) {
    auto* s = new CSequence();
    s->length = 20;
    Sequence_AddToTable(s);
    CSequenceBaseTrack* graphic = SequenceTrack_Create(TRACK_GRAPHIC);
    AddParam(graphic, PARAM_POSITION, {{0, {16, 24}}, {20, {48, 24}}});
    AddParam(graphic, PARAM_ROTATION, {{0, {0}}, {20, {90}}});
    s->AppendTrack(graphic);
    CSequenceInstance* inst = SequenceManager::CreateInstance();
    inst->sequence = s->id;
    float m[16];
    Matrix_Identity(m);
    {
        SequenceStackScope scope(s);
        // Head 10: position (32, 24), rotation 45 degrees.
        SequenceInstance_EvaluateTracks(TrackEvalContext{inst, nullptr, 60.0}, s, &inst->activeTracks, inst, m,
                                        nullptr, s->lastTrack, 10, 9, 1, false);
    }
    ASSERT_NE(inst->activeTracks, nullptr);
    DrawBar(inst->activeTracks);
    const std::vector<uint32_t> pixels = Read();
    EXPECT_EQ(At(pixels, 32, 24), 0xFFFFFFFFu);  // the centre
    // Turned 45 degrees (row vectors: (x, 0) -> (0.71x, -0.71x)): the bar's end reaches up
    // to the right, and the unturned end (37, 24) stays empty.
    EXPECT_EQ(At(pixels, 35, 20), 0xFFFFFFFFu);
    EXPECT_EQ(At(pixels, 28, 27), 0xFFFFFFFFu);
    EXPECT_NE(At(pixels, 37, 24), 0xFFFFFFFFu);
    EXPECT_NE(At(pixels, 16, 24), 0xFFFFFFFFu);  // where the head-0 position would put it
}

}  // namespace

}  // namespace sequence_node_gl_test
