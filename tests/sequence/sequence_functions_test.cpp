// The sequence and curve built-ins over sequences and curves made at run time: settings
// with their bounds, existence, destruction of data-file assets, and curve channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script_error_support.h"
#include "sequence/sequence_functions_support.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence.h"
#include "timeline/sequence_track.h"

namespace sequence_functions_test {

namespace {

using builtintest::Num;
using builtintest::Str;
using errortest::ErrorOf;

using seqfntest::Obj;
using seqfntest::R;
using seqfntest::SequenceFunctionsTest;

// One sequence is reached three ways here: by id, by the name given in the first call, and as an
// object. R returns -99999 for any result that is not a number, so a check against 0 or -1 also
// proves that a real came back.
TEST_F(SequenceFunctionsTest, SettingsAreBoundedAndReadBackByIdNameOrObject) {
    RValue made = builtintest::Call("sequence_create", {});
    ASSERT_EQ(Value_Kind(&made), VALUE_OBJECT);
    auto* sequence = static_cast<CSequence*>(made.obj);
    const double id = sequence->id;
    R("sequence_name", {Num(id), Str("seq_intro")});
    // Looking the sequence up by "seq_intro" works only because sequence_name ran first. The
    // length of -5 is accepted without an error and reads back as 0.
    R("sequence_length", {Str("seq_intro"), Num(-5)});
    EXPECT_EQ(R("sequence_get_length", {Num(id)}), 0);
    R("sequence_length", {Obj(sequence), Num(120)});
    EXPECT_EQ(R("sequence_get_length", {Str("seq_intro")}), 120);
    // Zero and a negative rate end the same way: both read back as 0.
    for (double fps : {0.0, -3.0}) {
        R("sequence_fps", {Num(id), Num(fps)});
        EXPECT_EQ(R("sequence_get_fps", {Num(id)}), 0) << fps;
    }
    R("sequence_loopmode", {Num(id), Num(2)});
    EXPECT_EQ(R("sequence_get_loopmode", {Obj(sequence)}), 2);
    // Only one sequence was made in this test, so id + 7 matches none. The getters answer -1 for
    // it instead of raising an error.
    EXPECT_EQ(R("sequence_get_loopmode", {Num(id + 7)}), -1);
    EXPECT_EQ(R("sequence_get_objects", {Num(id + 7)}), -1);
    // An existing sequence gives an array even with nothing to list, which lets a script tell it
    // from the -1 of a missing one.
    RValue objects = builtintest::Call("sequence_get_objects", {Obj(sequence)});
    EXPECT_EQ(Value_Kind(&objects), VALUE_ARRAY) << "an empty array for a sequence without instance tracks";
    Value_Destroy(&objects);
    EXPECT_EQ(ErrorOf([&] { R("sequence_get_fps", {}); }), "sequence_get_fps() - wrong number of arguments");

    EXPECT_EQ(R("sequence_exists", {Num(id)}), 1);
    EXPECT_EQ(R("sequence_exists", {Obj(sequence)}), 1);
    // A curve is passed as VALUE_OBJECT just like a sequence, so the built-in has to check the
    // object's type and not only the value's kind.
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    EXPECT_EQ(R("sequence_exists", {Obj(curve)}), 0) << "a struct that is not a sequence";
    R("sequence_destroy", {Num(id)});
    EXPECT_EQ(R("sequence_exists", {Num(id)}), 0) << "a destroyed sequence";
    // Asking whether a destroyed sequence exists is harmless, but destroying it a second time is
    // an error.
    EXPECT_EQ(ErrorOf([&] { R("sequence_destroy", {Num(id)}); }), "sequence_destroy() - specified sequence not valid");
}

TEST_F(SequenceFunctionsTest, AssetsFromTheDataFileCannotBeDestroyed) {
    auto* sequence = new CSequence();
    Sequence_AddToTable(sequence);
    // The flag is set by hand, and it alone blocks destruction: a curve from the same CreateCurve
    // call without it is destroyed normally in CurveChannelsByNameAndIndex.
    sequence->fromDataFile = true;
    EXPECT_EQ(ErrorOf([&] { R("sequence_destroy", {Num(sequence->id)}); }),
              "sequence_destroy() - can't delete a sequence created in the IDE");
    // The refused call must leave the sequence in place, not merely report the error.
    EXPECT_EQ(R("sequence_exists", {Num(sequence->id)}), 1);
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    curve->fromDataFile = true;
    EXPECT_EQ(ErrorOf([&] { R("animcurve_destroy", {Num(curve->id)}); }),
              "animcurve_destroy() - can't delete a curve created in the IDE");
    EXPECT_EQ(R("animcurve_exists", {Num(curve->id)}), 1);
}

TEST_F(SequenceFunctionsTest, CurveChannelsByNameAndIndex) {
    CAnimCurve* curve = AnimCurveManager::CreateCurve();
    CAnimCurveChannel* x = seqtest::Channel(ANIMCURVE_LINEAR, 16, {{0.0f, 0.0f}, {1.0f, 10.0f}});
    x->name = "x";
    curve->AppendChannel(x);
    const double id = curve->id;
    EXPECT_EQ(R("animcurve_get_channel_index", {Num(id), Str("x")}), 0);
    EXPECT_EQ(R("animcurve_get_channel_index", {Num(id), Str("y")}), -1);
    EXPECT_EQ(R("animcurve_get_channel", {Num(id), Str("nope")}), -1) << "no error for an unknown name";
    RValue channel = builtintest::Call("animcurve_get_channel", {Num(id), Num(0)});
    ASSERT_EQ(Value_Kind(&channel), VALUE_OBJECT);
    // Comparing pointers shows that the script gets the curve's own channel, not a copy.
    EXPECT_EQ(channel.obj, x);
    // A quarter of the way along the line from (0, 0) to (1, 10): 0 + 0.25 * 10 = 2.5.
    EXPECT_FLOAT_EQ(R("animcurve_channel_evaluate", {Obj(x), Num(0.25)}), 2.5);
    // With one channel the only valid index is 0, so -1 and 1 test both sides of the range. Unlike
    // an unknown name, a bad index raises an error.
    for (double index : {-1.0, 1.0})
        EXPECT_EQ(ErrorOf([&] { R("animcurve_get_channel", {Num(id), Num(index)}); }),
                  "animcurve_get_channel() - specified channel index out of range")
            << index;
    // Curve and channel are swapped in this check and the next, as each built-in must reject the
    // other's object type. The expected text spells the function differently from the name used to
    // call it.
    EXPECT_EQ(ErrorOf([&] { R("animcurve_channel_evaluate", {Obj(curve), Num(0)}); }),
              "animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    EXPECT_EQ(ErrorOf([&] { R("animcurve_get_channel", {Obj(x), Num(0)}); }),
              "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
    R("animcurve_destroy", {Obj(curve)});
    EXPECT_EQ(R("animcurve_exists", {Num(id)}), 0);
}

}  // namespace

namespace {

TEST_F(SequenceFunctionsTest, TracksAreMadeByTypeAndListTheirChildrenAndCurves) {
    for (double bad : {0.0, 12.0, 15.0, 16.0, 19.0, -1.0})
        EXPECT_EQ(ErrorOf([&] { R("sequence_track_new", {Num(bad)}); }), "Unsupported track type") << bad;
    RValue clip = builtintest::Call("sequence_track_new", {Num(8)});
    ASSERT_EQ(Value_Kind(&clip), VALUE_OBJECT);
    auto* clipTrack = static_cast<CSequenceBaseTrack*>(clip.obj);
    // This type of track has no keyframe store, so counting its keyframes has to cope with null
    // and give 0.
    EXPECT_EQ(clipTrack->KeyframeStore(), nullptr);
    EXPECT_EQ(R("sequence_track_get_type", {Num(clipTrack->id)}), 8);
    EXPECT_EQ(R("sequence_track_get_numkeyframes", {Obj(clipTrack)}), 0);

    RValue group = builtintest::Call("sequence_track_new", {Num(11)});
    auto* parent = static_cast<CSequenceBaseTrack*>(group.obj);
    parent->name = "grp";
    std::vector<double> expected;
    for (int i = 0; i < 3; ++i) {
        CSequenceBaseTrack* child = SequenceTrack_Create(3);
        parent->AppendChild(child);
        expected.push_back(child->id);
        CAnimCurve* curve = AnimCurveManager::CreateCurve();
        parent->AppendOwnCurve(curve);
    }
    RValue children = builtintest::Call("sequence_track_get_tracks", {Obj(parent)});
    builtintest::Result c;
    // The array moves into the Result, which Reals() then reads; its order must match the order in
    // which the children were appended.
    Value_MoveInto(&c.value, &children);
    EXPECT_EQ(c.Reals(), expected);
    RValue curves = builtintest::Call("sequence_track_get_animcurves", {Num(parent->id)});
    builtintest::Result k;
    Value_MoveInto(&k.value, &curves);
    std::vector<double> ids;
    // The expected ids come from the track's own list, so the comparison follows its order. The
    // size check below keeps two empty lists from passing.
    for (const CAnimCurve* curve : parent->ownCurves) ids.push_back(curve->id);
    EXPECT_EQ(k.Reals(), ids);
    EXPECT_EQ(ids.size(), 3u);
    RValue name = builtintest::Call("sequence_track_get_name", {Obj(parent)});
    ASSERT_EQ(Value_Kind(&name), VALUE_STRING);
    EXPECT_STREQ(name.str->text, "grp");
    // The string is released only after its text has been compared, since name.str is read through
    // this value.
    Value_Destroy(&name);
    EXPECT_EQ(R("sequence_track_get_type", {Num(-77)}), -1);
}

}  // namespace

}  // namespace sequence_functions_test
