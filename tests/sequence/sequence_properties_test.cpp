// Script properties of sequences, instances, tracks, keyframes, keyframe data and
// evaluation nodes: clamps, dropped out-of-range values with their debug lines, list
// orders, whole-array writes and their errors, and colour packing both ways.
#include "timeline/sequence_properties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../script_error_support.h"
#include "code/array.h"
#include "code/console.h"
#include "code/property.h"
#include "code/value_convert.h"
#include "code/member_names.h"
#include "sequence_test_support.h"
#include "timeline/eval_node.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_track.h"

namespace sequence_properties_test {

namespace {

using errortest::ErrorOf;
// Stands for "no element index": Get and Set pass it by default to address the property as a
// whole. Any real index, 0 included, asks for one element, which a property that is not an array
// refuses.
constexpr int64_t kWhole = INT32_MIN;

// Finds the property object through the slot id of its name in the object's prototype. It gives
// null for a name not found there, and Get and Set hand the result on unchecked, so tests must use
// names the prototype declares.
QBObjectBase* PropertyOf(QBObjectBase* object, const char* name) {
    const RValue* cell = object->prototype->FindOwnVar(Variable_FindSlotId(name));
    return cell != nullptr ? cell->obj : nullptr;
}
RValue Get(QBObjectBase* object, const char* name, int64_t index = kWhole) {
    RValue out{};
    // Starts as undefined, so a getter that writes nothing is seen as undefined.
    out.kind = VALUE_UNDEFINED;
    Property_Get(PropertyOf(object, name), object, index, &out);
    return out;
}
// Uses up the value: it is freed once the write returns, so callers pass a fresh temporary and
// read the result back with Get.
void Set(QBObjectBase* object, const char* name, RValue value, int64_t index = kWhole) {
    Property_Set(PropertyOf(object, name), object, &value, index);
    Value_Free(&value);
}
double Real(QBObjectBase* object, const char* name) {
    RValue v = Get(object, name);
    return Value_GetReal(&v);
}
RValue Num(double d) {
    RValue v{};
    Value_SetReal(&v, d);
    return v;
}
RValue Obj(QBObjectBase* o) {
    RValue v{};
    v.kind = VALUE_OBJECT;
    v.obj = o;
    return v;
}
RValue Text(const char* t) {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    Value_SetString(&v, t);
    return v;
}
// Builds a script array in one go: it is grown to its full length first, then each slot is filled
// in the order given. An empty vector gives an array of length 0.
RValue List(std::vector<RValue> values) {
    RValue v{};
    v.kind = VALUE_UNDEFINED;
    RefDynamicArrayOfRValue* array = Array_CreateInValue(&v);
    Array_Grow(array, static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        RValue* e = Array_GetElementPtr(array, static_cast<int32_t>(i));
        *e = values[i];
        // The slot is written directly, so the collector has to be told that the array now refers
        // to this object.
        if (Value_Kind(e) == VALUE_OBJECT) GC_WriteBarrier(array, e->obj);
    }
    return v;
}
// The reals (or object pointers as numbers) of an array value.
std::vector<double> Reals(RValue v) {
    std::vector<double> out;
    if (Value_Kind(&v) != VALUE_ARRAY || v.arr == nullptr) return out;
    for (int32_t i = 0; i < v.arr->length; ++i) out.push_back(Value_GetReal(Array_GetElementPtr(v.arr, i)));
    return out;
}
// Reads the object pointer of each entry without checking its kind, so it suits only arrays of
// objects. A value that is not an array gives an empty vector, which fails the comparison instead
// of crashing.
std::vector<QBObjectBase*> Objects(RValue v) {
    std::vector<QBObjectBase*> out;
    if (Value_Kind(&v) != VALUE_ARRAY || v.arr == nullptr) return out;
    for (int32_t i = 0; i < v.arr->length; ++i) out.push_back(Array_GetElementPtr(v.arr, i)->obj);
    return out;
}

class SequencePropertiesTest : public seqtest::SequenceTest {};

TEST_F(SequencePropertiesTest, SequenceValuesAreClampedOrDroppedWithADebugLine) {
    auto* s = new CSequence();
    Sequence_AddToTable(s);
    // A valid value other than 0 comes first, so that dropping can be told from clamping: after 3
    // and then -1, a clamp at 0 would leave 0, while dropped writes leave 2.
    Set(s, "loopmode", Num(2));
    Console_BeginCapture();
    Set(s, "loopmode", Num(3));
    Set(s, "loopmode", Num(-1));
    Set(s, "playbackSpeedType", Num(2));
    const std::string lines = Console_EndCapture();
    EXPECT_EQ(s->loopmode, 2);
    EXPECT_NE(lines.find("Trying to set loopmode property of sequence to out-of-bounds value 3.000000"), std::string::npos);
    EXPECT_NE(lines.find("out-of-bounds value -1.000000"), std::string::npos);
    EXPECT_NE(lines.find("Trying to set playbackSpeedType property of sequence to out-of-bounds value 2.000000"),
              std::string::npos);
    // Unlike the modes above, negative lengths and volumes are not dropped but raised to 0.
    Set(s, "length", Num(-5));
    Set(s, "volume", Num(-2));
    EXPECT_EQ(Real(s, "length"), 0);
    EXPECT_EQ(Real(s, "volume"), 0);
    Set(s, "name", Text("intro"));
    EXPECT_EQ(Sequence_FindByName("intro"), s->id);
    // Even index 0 is refused here: the check is on whether the property is an array, not on the
    // range of the index.
    EXPECT_EQ(ErrorOf([&] { Get(s, "messageEventKeyframes", 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(ErrorOf([&] { Get(s, "length", 1); }), "trying to index a property which is not an array");
}

TEST_F(SequencePropertiesTest, InstanceHeadClampsAndDirectionKeepsItsSign) {
    auto* s = new CSequence();
    // The length is the upper limit of the head, so 250 is stored as 100, -3 as 0, and 42.5 keeps
    // its fraction.
    s->length = 100;
    Sequence_AddToTable(s);
    CSequenceInstance* inst = SequenceManager::CreateInstance();
    inst->sequence = s->id;
    struct {
        double written, stored;
    } heads[] = {{250, 100}, {-3, 0}, {42.5, 42.5}};
    for (const auto& h : heads) {
        Set(inst, "headPosition", Num(h.written));
        EXPECT_EQ(inst->headPosition, h.stored);
        // The last position takes the same clamped value, so a script write leaves no distance
        // between the two.
        EXPECT_EQ(inst->lastHeadPosition, h.stored);
    }
    Set(inst, "headDirection", Num(-7));
    Set(inst, "headDirection", Num(0));
    // Neither the size of -7 nor the later 0 is stored: the direction ends at -1.
    EXPECT_EQ(inst->headDirection, -1);
    Console_BeginCapture();
    // No sequence has this id, so the write is dropped with a debug line and the instance keeps
    // its sequence. Reading the property then gives the sequence object, although the field holds
    // an id.
    Set(inst, "sequence", Num(9999));
    EXPECT_NE(Console_EndCapture().find("sequence property - specified sequence does not exist"), std::string::npos);
    EXPECT_EQ(inst->sequence, s->id);
    RValue seq = Get(inst, "sequence");
    EXPECT_EQ(seq.obj, s);
    EXPECT_EQ(ErrorOf([&] { Set(inst, "paused", Num(1)); }), "Unable to set property");
    SequenceManager::ResetInstances();
}

TEST_F(SequencePropertiesTest, TrackListsReadBackInTheirOrderAndRefuseNonTracks) {
    auto* s = new CSequence();
    Sequence_AddToTable(s);
    CSequenceBaseTrack* a = SequenceTrack_Create(TRACK_GROUP);
    CSequenceBaseTrack* b = SequenceTrack_Create(TRACK_GROUP);
    Set(s, "tracks", List({Obj(a), Obj(b)}));
    // A sequence reads its tracks back in reverse of the order written, whereas a parent track
    // below keeps the order.
    EXPECT_EQ(Objects(Get(s, "tracks")), (std::vector<QBObjectBase*>{b, a}));
    CSequenceBaseTrack* parent = SequenceTrack_Create(TRACK_GROUP);
    Set(parent, "tracks", List({Obj(a), Obj(b)}));
    EXPECT_EQ(Objects(Get(parent, "tracks")), (std::vector<QBObjectBase*>{a, b}));
    EXPECT_EQ(a->parent, parent);
    // Entry 0 is valid and entry 1 is not. The list read afterwards is still the old one, so a
    // refused write must not leave half of the new list behind.
    EXPECT_EQ(ErrorOf([&] { Set(parent, "tracks", List({Obj(a), Num(5)})); }),
              "Entry 1 in array passed to tracks property is not a track");
    EXPECT_EQ(Objects(Get(parent, "tracks")), (std::vector<QBObjectBase*>{a, b}));
    RValue one = Get(parent, "tracks", 1);
    EXPECT_EQ(one.obj, b);
    EXPECT_EQ(ErrorOf([&] { Get(parent, "tracks", 2); }), "trying to access index 2 from an array with 2 elements");
}

TEST_F(SequencePropertiesTest, TagsKeyframesAndChannels) {
    CSequenceBaseTrack* group = SequenceTrack_Create(TRACK_GROUP);
    Set(group, "visible", Num(0));
    Set(group, "visible", Num(0));
    // Hiding a track adds a tag, and hiding it again must not add a second one.
    EXPECT_EQ(group->tags->size(), 1u);
    Set(group, "visible", Num(1));
    EXPECT_TRUE(group->IsVisible());
    EXPECT_EQ(Real(group, "keyframes"), -1);  // a group has no store
    // Even an empty list is an error, because there is no store to write it to.
    EXPECT_EQ(ErrorOf([&] { Set(group, "keyframes", List({})); }), "Track data is corrupted");

    auto* real = static_cast<CSequenceRealTrack*>(SequenceTrack_Create(TRACK_REAL));
    Set(real, "name", Text("Image_Angle"));
    // Writing the name also selects the parameter that the track drives.
    EXPECT_EQ(real->subType, PARAM_ROTATION);
    Console_BeginCapture();
    Set(real, "interpolation", Num(4));
    EXPECT_NE(Console_EndCapture().find("Trying to set interpolation property of track to out-of-bounds value 4"),
              std::string::npos);
    seqtest::AddEmptyKey(*real->keyframeStore, 0, 1);
    CKeyframeBase* key = real->keyframeStore->Key(0);
    auto* d1 = new CRealTrackKey();
    auto* d2 = new CRealTrackKey();
    // Both data objects claim channel 0, which can hold one entry, so the later one in the list
    // replaces the earlier.
    d1->channel = d2->channel = 0;
    Set(key, "channels", List({Obj(d1), Obj(d2)}));
    EXPECT_EQ(Objects(Get(key, "channels")), std::vector<QBObjectBase*>{d2});
    // Data of another key class would be read as the wrong class: refused.
    EXPECT_EQ(ErrorOf([&] { Set(key, "channels", List({Obj(new CGraphicTrackKey())})); }),
              "Entry 0 in array passed to channels property is not an keyframe channel");
    // Keyframes are written as given; the store then reads back that order.
    seqtest::AddEmptyKey(*real->keyframeStore, 5, 1);
    CKeyframeBase* later = real->keyframeStore->Key(1);
    // The write replaces the whole list: the key at frame 0 is gone and only the one at frame 5
    // remains.
    Set(real, "keyframes", List({Obj(later)}));
    EXPECT_EQ(Objects(Get(real, "keyframes")), std::vector<QBObjectBase*>{later});
    EXPECT_EQ(ErrorOf([&] { Set(real, "keyframes", List({Num(1)})); }),
              "Invalid value found in keyframe array passed to keyframes property");
    // The store's own member reads the same keys and refuses keys of another class.
    RValue* member = real->keyframeStore->FindVarRefByName("keyframes");
    ASSERT_NE(member, nullptr);
    RValue keys{};
    keys.kind = VALUE_UNDEFINED;
    Property_Get(member->obj, real->keyframeStore, kWhole, &keys);
    EXPECT_EQ(Objects(keys), std::vector<QBObjectBase*>{later});
    auto* graphicKeys = new CKeyFrameStore<CGraphicTrackKey>();
    seqtest::AddEmptyKey(*graphicKeys, 0, 1);
    RValue foreign = List({Obj(graphicKeys->Key(0))});
    EXPECT_EQ(ErrorOf([&] { Property_Set(member->obj, real->keyframeStore, &foreign, kWhole); }),
              "Invalid value found in keyframe array passed to keyframes property");
}

TEST_F(SequencePropertiesTest, KeyframeDataValues) {
    auto* colour = new CColorTrackKey();
    Set(colour, "colour", Num(255));
    // Entries run alpha, red, green, blue, with red in the low byte of the packed colour: 255 is
    // 0x000000FF, so only entry 1 is 1 and alpha is 0.
    EXPECT_EQ(Reals(Get(colour, "colour")), (std::vector<double>{0, 1, 0, 0}));
    Set(colour, "color", List({Num(1), Num(1), Num(0), Num(0)}));
    // Packing back puts alpha 1 in the top byte and red 1 in the low byte. The write used the
    // other spelling of the name, and both reach the same field.
    EXPECT_EQ(static_cast<uint32_t>(colour->colour), 0xFF0000FFu);
    EXPECT_EQ(ErrorOf([&] { Get(colour, "colour", 4); }), "trying to access index 4 from an array with 4 elements");
    EXPECT_EQ(ErrorOf([&] { Set(colour, "colour", List({Num(1)})); }), "Invalid array passed to color property");

    auto* text = new CTextTrackKey();
    Set(text, "alignmentH", Num(2));
    Set(text, "alignmentV", Num(300));
    // Only the low eight bits are kept: 300 - 256 = 44. The horizontal alignment must still read
    // 2, so nothing spills over into it.
    EXPECT_EQ(Real(text, "alignmentV"), 44);
    EXPECT_EQ(Real(text, "alignmentH"), 2);

    auto* real = new CRealTrackKey();
    real->SetEmbeddedCurve(new CAnimCurve());
    const RValue embedded = Get(real, "curve");
    EXPECT_EQ(Value_Kind(&embedded), VALUE_OBJECT);
    // Writing a plain value drops the embedded curve, after which the curve reads as -1 instead of
    // an object.
    Set(real, "value", Num(3));
    EXPECT_EQ(Real(real, "curve"), -1);

    auto* message = new CMessageEventKey();
    Set(message, "events", List({Text("a"), Text("b")}));
    ASSERT_EQ(message->events.size(), 2u);
    EXPECT_EQ(*message->events[1], "b");
    EXPECT_EQ(ErrorOf([&] { Set(message, "events", List({Text("a"), Num(3)})); }),
              "Entry 1 in array passed to events property is not a string");
    // The list is refused at entry 1, and the two events set earlier still count 2.
    EXPECT_EQ(message->events.size(), 2u);
}

TEST_F(SequencePropertiesTest, EvaluationNodeColoursAndTypedValues) {
    auto* node = new TrackEvalNode();
    node->track = SequenceTrack_Create(TRACK_GRAPHIC);
    Set(node, "colormultiply", Num(255));
    // The packed order differs from that of a colour key: here the low byte lands in the last
    // entry, blue, so 255 gives blue 1. The whole write also marks the parameter as set in the
    // node's flags.
    EXPECT_EQ(Reals(Get(node, "colormultiply")), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_NE(node->paramFlags & ParamBit(PARAM_BLEND_MULTIPLY), 0u);
    EXPECT_EQ(ErrorOf([&] { Set(node, "colourmultiply", List({Num(0.5), Num(0.25)})); }),
              "Invalid array passed to colorMultiply property");
    // Script index 3 is stored in slot 2, since the script order starts with alpha. A single
    // element is stored without a clamp at 1, and it does not set the parameter's flag as the
    // whole write above does.
    Set(node, "coloradd", Num(2), 3);
    EXPECT_EQ(node->coloradd[2], 2);  // blue
    EXPECT_EQ(node->paramFlags & ParamBit(PARAM_BLEND_ADD), 0u);
    Set(node, "frameSizeX", Num(10));
    // The 10 just written is not read back: the property still gives -1.
    EXPECT_EQ(Real(node, "frameSizeX"), -1);
    EXPECT_EQ(Real(node, "instanceID"), -4);
    Set(node, "posx", Num(7));
    EXPECT_EQ(node->matrix[12], 7);  // the matrix follows the transform
    EXPECT_EQ(ErrorOf([&] { Get(node, "matrix", 16); }), "trying to access index 16 from an array with 16 elements");
}

}  // namespace

}  // namespace sequence_properties_test
