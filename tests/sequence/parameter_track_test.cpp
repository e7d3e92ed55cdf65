// Parameter tracks: sample tables from plain keys and curves, step and linear lookups,
// colour packing, rebuilding after a key changes, integration, and the evaluation of a
// track's parameter children into its node (order and yielding).
#include "timeline/parameter_track.h"

#include <gtest/gtest.h>

#include "sequence_test_support.h"
#include "timeline/eval_node.h"
#include "timeline/sequence_track.h"

namespace parameter_track_test {

namespace {

using seqtest::SequenceTest;

CSequenceRealTrack* RealTrack(int32_t kind, bool interpolate) {
    auto* t = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
    t->subType = kind;
    t->interpolation = interpolate ? 1 : 0;
    return t;
}

// A key at frame holding one value per channel (channels 0, 1, ...).
void AddRealKey(CSequenceRealTrack* t, float frame, float length, std::initializer_list<float> values,
                bool stretch = false) {
    KeyChannelMap<CRealTrackKey> channels;
    int32_t c = 0;
    for (float v : values) {
        auto* d = new CRealTrackKey();
        d->channel = c;
        d->value = v;
        channels.Insert(c++, d);
    }
    ASSERT_TRUE(t->keyframeStore->AddKeyframe(frame, length, stretch, false, std::move(channels)));
}

// A key whose only data names a one-channel curve (embedded).
void AddCurveKey(CSequenceBaseTrack* track, float frame, float length, CAnimCurve* curve, bool colour) {
    if (colour) {
        auto* d = new CColorTrackKey();
        d->SetEmbeddedCurve(curve);
        KeyChannelMap<CColorTrackKey> channels;
        channels.Insert(0, d);
        ASSERT_TRUE(static_cast<CSequenceColorTrack*>(track)->keyframeStore->AddKeyframe(frame, length, false,
                                                                                         false, std::move(channels)));
    } else {
        auto* d = new CRealTrackKey();
        d->SetEmbeddedCurve(curve);
        KeyChannelMap<CRealTrackKey> channels;
        channels.Insert(0, d);
        ASSERT_TRUE(static_cast<CSequenceRealTrack*>(track)->keyframeStore->AddKeyframe(frame, length, false,
                                                                                        false, std::move(channels)));
    }
}

CAnimCurve* OneChannelCurve(std::initializer_list<std::pair<float, float>> points) {
    auto* curve = new CAnimCurve();
    curve->AppendChannel(seqtest::Channel(ANIMCURVE_LINEAR, 16, points));
    return curve;
}

class ParameterTrackTest : public SequenceTest {};

TEST_F(ParameterTrackTest, PlainKeysLookUpStepOrLinear) {
    CSequenceRealTrack* t = RealTrack(PARAM_ROTATION, true);
    AddRealKey(t, 0, 1, {1});
    AddRealKey(t, 10, 1, {3});
    struct Case {
        float head;
        bool interpolate;
        float expected;
    } cases[] = {
        {5, true, 2},  {5, false, 1},   {-4, true, 1}, {0, true, 1},
        {10, true, 3}, {99, false, 3},  {2.5f, true, 1.5f},
    };
    for (const Case& c : cases) {
        t->interpolation = c.interpolate ? 1 : 0;
        float v = -100;
        ASSERT_TRUE(ParameterTrack_SampleReal(t, 0, c.head, 20, &v));
        EXPECT_FLOAT_EQ(v, c.expected) << "head " << c.head << " interpolate " << c.interpolate;
    }
    // A key lasting several frames holds its value to its end: keys 0 (len 4, value 1) and
    // 10 give 1 up to frame 4, then the ramp.
    CSequenceRealTrack* held = RealTrack(PARAM_ROTATION, true);
    AddRealKey(held, 0, 4, {1});
    AddRealKey(held, 10, 1, {4});
    float v = 0;
    ASSERT_TRUE(ParameterTrack_SampleReal(held, 0, 4, 20, &v));
    EXPECT_FLOAT_EQ(v, 1);
    ASSERT_TRUE(ParameterTrack_SampleReal(held, 0, 7, 20, &v));
    EXPECT_FLOAT_EQ(v, 2.5f);
}

TEST_F(ParameterTrackTest, DisabledOrKeylessTracksDoNotSample) {
    CSequenceRealTrack* empty = RealTrack(PARAM_ROTATION, true);
    float v = 7;
    EXPECT_FALSE(ParameterTrack_SampleReal(empty, 0, 0, 10, &v));
    CSequenceRealTrack* disabled = RealTrack(PARAM_ROTATION, true);
    AddRealKey(disabled, 0, 1, {5});
    disabled->AddTag(std::make_unique<TrackTag>(TAG_DISABLE));
    EXPECT_FALSE(ParameterTrack_SampleReal(disabled, 0, 0, 10, &v));
    EXPECT_EQ(v, 7);
}

TEST_F(ParameterTrackTest, TablesAreRebuiltWhenAKeyChanges) {
    CSequenceRealTrack* t = RealTrack(PARAM_ROTATION, false);
    AddRealKey(t, 0, 1, {1});
    float v = 0;
    ASSERT_TRUE(ParameterTrack_SampleReal(t, 0, 0, 10, &v));
    EXPECT_EQ(v, 1);
    auto* data = t->keyframeStore->TypedKey(0)->channels.Find(0);
    data->value = 9;  // not announced: the cached table stands
    ASSERT_TRUE(ParameterTrack_SampleReal(t, 0, 0, 10, &v));
    EXPECT_EQ(v, 1);
    data->MarkChanged();
    ASSERT_TRUE(ParameterTrack_SampleReal(t, 0, 0, 10, &v));
    EXPECT_EQ(v, 9);
}

TEST_F(ParameterTrackTest, ColoursPackChannelsAndSaturateOutOfRange) {
    auto* t = static_cast<CSequenceColorTrack*>(SequenceTrack_Create(TRACK_COLOUR));
    t->subType = PARAM_BLEND_MULTIPLY;
    auto* d = new CColorTrackKey();
    d->colour = static_cast<int32_t>(0x80402010u);  // alpha 0x80, blue 0x40, green 0x20, red 0x10
    KeyChannelMap<CColorTrackKey> channels;
    channels.Insert(0, d);
    ASSERT_TRUE(t->keyframeStore->AddKeyframe(0, 1, false, false, std::move(channels)));
    // Only channel 0 has data: it carries the alpha component; the others default to 1.
    uint32_t colour = 0;
    ASSERT_TRUE(ParameterTrack_SampleColour(t, 0, 10, &colour));
    EXPECT_EQ(colour, 0x80FFFFFFu);

    // A curve that dips below 0 gives 255, as does one above 255.
    auto* dipping = static_cast<CSequenceColorTrack*>(SequenceTrack_Create(TRACK_COLOUR));
    AddCurveKey(dipping, 0, 10, OneChannelCurve({{0, -10}, {1, -10}}), true);
    ASSERT_TRUE(ParameterTrack_SampleColour(dipping, 5, 10, &colour));
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    auto* mid = static_cast<CSequenceColorTrack*>(SequenceTrack_Create(TRACK_COLOUR));
    mid->interpolation = 1;
    AddCurveKey(mid, 0, 10, OneChannelCurve({{0, 0}, {1, 255}}), true);
    ASSERT_TRUE(ParameterTrack_SampleColour(mid, 5, 10, &colour));
    // One curve channel drives all four components: 127.5 -> 127 each.
    EXPECT_EQ(colour, 0x7F7F7F7Fu);
}

TEST_F(ParameterTrackTest, MissingCurveContributesNothing) {
    CSequenceRealTrack* t = RealTrack(PARAM_ROTATION, true);
    auto* d = new CRealTrackKey();
    d->curve = 42;  // no such curve
    KeyChannelMap<CRealTrackKey> channels;
    channels.Insert(0, d);
    ASSERT_TRUE(t->keyframeStore->AddKeyframe(0, 10, false, false, std::move(channels)));
    float v = 5;
    EXPECT_FALSE(ParameterTrack_SampleReal(t, 0, 3, 10, &v));
    EXPECT_EQ(v, 5);
}

TEST_F(ParameterTrackTest, IntegratesStepAndLinearTables) {
    CSequenceRealTrack* t = RealTrack(PARAM_IMAGE_SPEED, true);
    AddRealKey(t, 0, 1, {0});
    AddRealKey(t, 10, 1, {2});
    float area = -1;
    // Linear 0 -> 2 over [0, 10] is 10; then constant 2 to 15 adds 10.
    ASSERT_TRUE(ParameterTrack_Integrate(t, 0, 0, 15, 20, &area));
    EXPECT_FLOAT_EQ(area, 20);
    t->interpolation = 0;  // step: 0 until 10, then 2
    ASSERT_TRUE(ParameterTrack_Integrate(t, 0, 5, 15, 20, &area));
    EXPECT_FLOAT_EQ(area, 10);
    ASSERT_TRUE(ParameterTrack_Integrate(t, 0, 15, 5, 20, &area));
    EXPECT_EQ(area, 0);
}

TEST_F(ParameterTrackTest, ChildrenWriteTheirParametersIntoTheNode) {
    auto* graphic = SequenceTrack_Create(TRACK_GRAPHIC);
    // A one-channel curve under a two-channel position track drives both coordinates.
    CSequenceRealTrack* position = RealTrack(PARAM_POSITION, true);
    AddCurveKey(position, 0, 10, OneChannelCurve({{0, 0}, {1, 100}}), false);
    graphic->AppendChild(position);
    CSequenceRealTrack* rotation = RealTrack(PARAM_ROTATION, true);
    AddRealKey(rotation, 0, 1, {30});
    graphic->AppendChild(rotation);
    auto* node = new TrackEvalNode();
    Track_EvaluateParameters(graphic, 5, 10, node, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(node->posx, 50);
    EXPECT_FLOAT_EQ(node->posy, 50);
    EXPECT_FLOAT_EQ(node->rotation, 30);
    EXPECT_EQ(node->paramFlags, ParamBit(PARAM_POSITION) | ParamBit(PARAM_ROTATION));
}

TEST_F(ParameterTrackTest, FirstNonYieldingTrackInDataOrderDecides) {
    for (bool yielding : {false, true}) {
        auto* graphic = SequenceTrack_Create(TRACK_GRAPHIC);
        CSequenceRealTrack* first = RealTrack(PARAM_POSITION, false);
        AddRealKey(first, 0, 1, {1, 1});
        CSequenceRealTrack* second = RealTrack(PARAM_POSITION, false);
        AddRealKey(second, 0, 1, {2, 2});
        first->yielding = second->yielding = yielding;
        graphic->AppendChild(first);
        graphic->AppendChild(second);
        auto* node = new TrackEvalNode();
        Track_EvaluateParameters(graphic, 0, 10, node, 0xFFFFFFFFu);
        // Walked from the last: non-yielding tracks all write, so the first in data order
        // is written last; among yielding tracks the first visited (the last) wins.
        EXPECT_EQ(node->posx, yielding ? 2 : 1) << "yielding " << yielding;
    }
}

TEST_F(ParameterTrackTest, KindsComeFromNamesWithoutCase) {
    struct {
        const char* name;
        int32_t kind;
    } cases[] = {{"Position", PARAM_POSITION}, {"IMAGE_ANGLE", PARAM_ROTATION}, {"image_blend", PARAM_BLEND_MULTIPLY},
                 {"frame_size", PARAM_FRAME_SIZE}, {"wobble", PARAM_NONE}, {nullptr, PARAM_NONE}};
    for (const auto& c : cases) EXPECT_EQ(ParameterTrack_KindFromName(c.name), c.kind) << (c.name ? c.name : "null");
}

}  // namespace

}  // namespace parameter_track_test
