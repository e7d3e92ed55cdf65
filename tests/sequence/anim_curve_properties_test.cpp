// The script properties of animation curves, channels and points, used as a script uses
// them: objects made by the curve built-ins, members read and written by slot id (with and
// without an index), the result checked through animcurve_channel_evaluate. Whole-list
// writes and their refusals, indexed reads, and which writes make a channel resample.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/array.h"
#include "code/member_names.h"
#include "code/value_convert.h"
#include "code/variable_access.h"
#include "sequence/sequence_functions_support.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"

namespace anim_curve_properties_test {

namespace {

using builtintest::Num;
using builtintest::Str;
using errortest::ErrorOf;
using seqfntest::Obj;
using seqfntest::R;

// Builds a script array holding the values in order. The caller owns the result and has to release
// it with Value_Free; passing it to Set does that.
RValue List(const std::vector<RValue>& values) {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    RefDynamicArrayOfRValue* array = Array_CreateInValue(&v);
    // Growing to the final size first means each index exists before its element pointer is taken.
    Array_Grow(array, static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        RValue* e = Array_GetElementPtr(array, static_cast<int32_t>(i));
        *e = values[i];
        // Objects are garbage collected, so the collector has to be told that the array now refers
        // to this one. Numbers need no barrier.
        if (Value_Kind(e) == VALUE_OBJECT) GC_WriteBarrier(array, e->obj);
    }
    return v;
}

class AnimCurvePropertiesTest : public seqfntest::SequenceFunctionsTest {
protected:
    // The object a built-in made.
    template <class T>
    T* Made(const char* builtin) {
        // A built-in called without arguments has to return an object. The static_cast checks
        // nothing at run time, so T must be the class that this built-in makes.
        RValue v = builtintest::Call(builtin, {});
        EXPECT_EQ(Value_Kind(&v), uint32_t{VALUE_OBJECT}) << builtin;
        return static_cast<T*>(v.obj);
    }
    // Reads through the same slot id lookup a script uses. Without an index the property is read
    // whole; the caller frees a result that holds a string or an array.
    RValue Get(QBObjectBase* object, const char* name, int32_t index = ARRAY_NO_INDEX) {
        RValue out{};
        Object_GetVar(object, Variable_GetSlotId(name), index, &out);
        return out;
    }
    double Real(QBObjectBase* object, const char* name) {
        RValue v = Get(object, name);
        const double d = Value_GetReal(&v);
        Value_Free(&v);
        return d;
    }
    std::string Text(QBObjectBase* object, const char* name) {
        RValue v = Get(object, name);
        // A wrong kind gives a marker text, so the comparison fails with a readable message, while
        // a string value without text counts as empty. The text is copied into a std::string
        // because Value_Free may release the original.
        std::string text = Value_Kind(&v) != VALUE_STRING               ? "<not a string>"
                           : v.str != nullptr && v.str->text != nullptr ? v.str->text
                                                                        : "";
        Value_Free(&v);
        return text;
    }
    // Takes over the value and frees it once the write returns, so a temporary list can be passed
    // straight in and must not be freed again by the caller.
    void Set(QBObjectBase* object, const char* name, RValue value, int32_t index = ARRAY_NO_INDEX) {
        Object_SetVar(object, Variable_GetSlotId(name), index, &value);
        Value_Free(&value);
    }
    // The members are set through their properties rather than directly, so the point goes through
    // the same conversion and change marking as one made by a script.
    CCurvePoint* NewPoint(double posx, double value) {
        auto* p = Made<CCurvePoint>("animcurve_point_new");
        Set(p, "posx", Num(posx));
        Set(p, "value", Num(value));
        return p;
    }
    double Evaluate(CAnimCurveChannel* channel, double position) {
        return R("animcurve_channel_evaluate", {Obj(channel), Num(position)});
    }
};

TEST_F(AnimCurvePropertiesTest, AScriptBuildsACurveWhoseChannelEvaluates) {
    auto* curve = Made<CAnimCurve>("animcurve_create");
    auto* channel = Made<CAnimCurveChannel>("animcurve_channel_new");
    EXPECT_STREQ(curve->className, "AnimationCurve");
    EXPECT_STREQ(channel->className, "AnimationCurveChannel");
    EXPECT_EQ(Text(curve, "name"), "") << "no name reads as empty";
    Set(curve, "name", Str("curve_jump"));
    Set(channel, "name", Str("height"));
    Set(channel, "points", List({Obj(NewPoint(0, 0)), Obj(NewPoint(1, 10))}));
    Set(curve, "channels", List({Obj(channel)}));
    EXPECT_EQ(Text(curve, "name"), "curve_jump");
    EXPECT_EQ(AnimCurve_Find("curve_jump"), curve->id);
    EXPECT_EQ(R("animcurve_get_channel_index", {Num(curve->id), Str("height")}), 0);
    // The channel type was never set, and the result is linear: a quarter of the way from 0 to 10
    // is 2.5.
    EXPECT_DOUBLE_EQ(Evaluate(channel, 0.25), 2.5);

    // Moving a point through its property is seen by the next evaluation.
    RValue second = Get(channel, "points", 1);
    // The indexed read yields the point object itself, not a copy, which is why the writes through
    // second.obj below reach the channel.
    ASSERT_EQ(Value_Kind(&second), uint32_t{VALUE_OBJECT});
    Set(second.obj, "value", Num(20));
    // The end value is now 20, so 0.25 x 20 = 5.
    EXPECT_DOUBLE_EQ(Evaluate(channel, 0.25), 5.0);
    EXPECT_FLOAT_EQ(static_cast<float>(Real(second.obj, "value")), 20.0f);
    Set(second.obj, "posx", Num(0.1));
    // 0.1 has no exact binary form, and its float and double roundings differ. Comparing with 0.1
    // itself would fail, so the expectation widens 0.1f.
    EXPECT_EQ(Real(second.obj, "posx"), static_cast<double>(0.1f)) << "narrowed to a float";

    // Type and iterations empty the samples: a bezier of 2 points and 4 iterations has 9.
    EXPECT_FALSE(channel->samples.empty());
    Set(channel, "type", Num(ANIMCURVE_BEZIER));
    // The samples are gone as soon as the type is written, before an evaluation asks for them.
    EXPECT_TRUE(channel->samples.empty());
    Set(channel, "iterations", Num(4));
    EXPECT_EQ(Real(channel, "type"), ANIMCURVE_BEZIER);
    EXPECT_EQ(Real(channel, "iterations"), 4);
    Evaluate(channel, 0.5);
    // One segment gives 2 x 4 steps, plus the closing sample: 1 x 8 + 1 = 9.
    EXPECT_EQ(channel->samples.size(), 9u);
    Set(channel, "type", Num(5));
    Evaluate(channel, 0.5);
    EXPECT_EQ(channel->samples.size(), 2u) << "an unknown type samples as linear";
}

TEST_F(AnimCurvePropertiesTest, ListsReadWholeAsNewArraysOrByCheckedIndex) {
    auto* curve = Made<CAnimCurve>("animcurve_create");
    auto* first = Made<CAnimCurveChannel>("animcurve_channel_new");
    auto* second = Made<CAnimCurveChannel>("animcurve_channel_new");
    Set(curve, "channels", List({Obj(first), Obj(second)}));
    RValue a = Get(curve, "channels");
    RValue b = Get(curve, "channels");
    ASSERT_EQ(Value_Kind(&a), uint32_t{VALUE_ARRAY});
    // Two reads give two arrays, so changing one does not alter the other, yet their elements are
    // the same channel objects.
    EXPECT_NE(a.arr, b.arr);
    ASSERT_EQ(a.arr->length, 2);
    EXPECT_EQ(Array_GetElementPtr(a.arr, 1)->obj, second);
    Value_Free(&a);
    Value_Free(&b);
    RValue one = Get(curve, "channels", 1);
    EXPECT_EQ(one.obj, second);
    // With two channels, 2 is the first index past the end and -1 the first below the start. The
    // channel called first has no points, so the same indices report 0 elements there.
    for (int32_t index : {2, -1}) {
        EXPECT_EQ(ErrorOf([&] { Get(curve, "channels", index); }),
                  "Trying to access entry " + std::to_string(index) + " in an array with 2 elements");
        EXPECT_EQ(ErrorOf([&] { Get(first, "points", index); }),
                  "Trying to access entry " + std::to_string(index) + " in an array with 0 elements");
    }
    for (const char* name : {"name", "type", "iterations"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ErrorOf([&] { Get(first, name, 0); }), "trying to index a property which is not an array");
        // Even name, which is handed a number here, is refused because of the index and not
        // because of the kind of value.
        EXPECT_EQ(ErrorOf([&] { Set(first, name, Num(1), 0); }),
                  "trying to index a property which is not an array");
    }
    CCurvePoint* point = NewPoint(0.5, 1);
    EXPECT_EQ(ErrorOf([&] { Set(point, "posx", Num(1), 0); }),
              "trying to index a property which is not an array");
    EXPECT_EQ(ErrorOf([&] { Get(curve, "name", 0); }), "trying to index a property which is not an array");
}

TEST_F(AnimCurvePropertiesTest, WholeListWritesRefuseBadEntriesAndKeepTheOldList) {
    auto* curve = Made<CAnimCurve>("animcurve_create");
    auto* channel = Made<CAnimCurveChannel>("animcurve_channel_new");
    CCurvePoint* p0 = NewPoint(0, 0);
    CCurvePoint* p1 = NewPoint(1, 4);
    Set(channel, "points", List({Obj(p0), Obj(p1)}));
    Set(curve, "channels", List({Obj(channel)}));
    // The expected lists are kept apart from the objects, so the comparison after all the refused
    // writes shows whether one of them left a partial change.
    const std::vector<CCurvePoint*> points = {p0, p1};
    const std::vector<CAnimCurveChannel*> channels = {channel};

    EXPECT_EQ(ErrorOf([&] {
                  // Entry 0 is a valid point and only entry 1 is wrong, so a write that stored
                  // entries while checking them would already have changed the list.
                  Set(channel, "points", List({Obj(p0), Num(3)}));
              }),
              "Entry 1 in array passed to points property is not a point");
    // Being an object is not enough: a channel is no point, and below a point is no channel.
    EXPECT_EQ(ErrorOf([&] { Set(channel, "points", List({Obj(channel)})); }),
              "Entry 0 in array passed to points property is not a point");
    EXPECT_EQ(ErrorOf([&] {
                  Set(curve, "channels", List({Obj(channel), Obj(p0)}));
              }),
              "Entry 1 in array passed to channels property is not an animation curve channel");
    // The value and the index would both fit; the write is refused because lists can only be
    // replaced whole.
    EXPECT_EQ(ErrorOf([&] { Set(channel, "points", Obj(p0), 0); }),
              "Can't currently set an individual element of the points property");
    EXPECT_EQ(ErrorOf([&] { Set(curve, "channels", Obj(channel), 0); }),
              "Can't currently set an individual element of the channels property");
    // An array that claims elements but holds no element block.
    for (const char* name : {"points", "channels"}) {
        RValue hollow = List({});
        hollow.arr->length = 2;
        QBObjectBase* target = std::string(name) == "points" ? static_cast<QBObjectBase*>(channel) : curve;
        // Set is bypassed because it would free the array while its length is still false; here
        // the length can be put right first.
        EXPECT_EQ(ErrorOf([&] { Object_SetVar(target, Variable_GetSlotId(name), ARRAY_NO_INDEX, &hollow); }),
                  std::string("Invalid array passed to ") + name + " property");
        // Back to the true length before freeing, so that the release does not walk two elements
        // that are not there.
        hollow.arr->length = 0;
        Value_Free(&hollow);
    }
    // A value that holds no array is ignored without an error.
    EXPECT_EQ(ErrorOf([&] { Set(channel, "points", Num(3)); }), "<no error>");
    EXPECT_EQ(ErrorOf([&] { Set(curve, "channels", Str("x")); }), "<no error>");
    EXPECT_EQ(channel->points, points);
    EXPECT_EQ(curve->channels, channels);
    // Still the old points (0, 0) and (1, 4): halfway gives 2.
    EXPECT_DOUBLE_EQ(Evaluate(channel, 0.5), 2.0);

    // A list written whole replaces the old one and the samples follow it.
    Set(channel, "points", List({Obj(p1)}));
    EXPECT_EQ(channel->points, std::vector<CCurvePoint*>{p1});
    // A single linear point holds everywhere, so position 0 gives 4, where the old list gave 0.
    EXPECT_DOUBLE_EQ(Evaluate(channel, 0.0), 4.0);
    // An array of length 0 is a valid list and removes the channels, unlike the value without an
    // array that was ignored above.
    Set(curve, "channels", List({}));
    EXPECT_TRUE(curve->channels.empty());
}

}  // namespace

}  // namespace anim_curve_properties_test
