// The keyframe built-ins through the registered table: a track's keyframe read into a
// ds_map for every key class, new keyframes and key data by type number, and the object
// override of a playing sequence instance.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../script_error_support.h"
#include "sequence/playback_support.h"
#include "sequence/sequence_functions_support.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/sequence_stack.h"
#include "timeline/sequence_track.h"

namespace sequence_keyframe_functions_test {

namespace {

using builtintest::Num;
using errortest::ErrorOf;
using seqfntest::Obj;
using seqfntest::R;
using seqfntest::SequenceFunctionsTest;

// The entries of a ds_map: reals and strings apart.
struct MapContents {
    std::map<std::string, double> reals;
    std::map<std::string, std::string> strings;
};

// Copies a ds_map into plain maps so a test can compare its contents. An unknown index records a
// test failure and gives back empty contents, so the caller runs on and never sees a null pointer.
// The ds_map itself is left in its table.
MapContents ReadMap(double index) {
    MapContents out;
    // The guard lives until the function returns, so the lookup and the walk over the entries
    // happen under a single hold of the ds mutex.
    DsMutexGuard hold;
    CDS_Map* map = DsMap_Find(static_cast<int32_t>(index));
    if (map == nullptr) {
        ADD_FAILURE() << "no ds_map " << index;
        return out;
    }
    map->ForEach([&](CDS_MapEntry* e) {
        // The key is read as a string without looking at its kind, so this helper suits maps with
        // string keys and no others.
        const std::string key = e->key.str->text;
        // Anything that is not a string lands in reals through its real field. A string value with
        // a null reference or null text is stored as an empty string, since building a std::string
        // from null is not allowed.
        if (Value_Kind(&e->value) == VALUE_STRING)
            out.strings[key] = e->value.str != nullptr && e->value.str->text != nullptr ? e->value.str->text : "";
        else
            out.reals[key] = e->value.real;
    });
    return out;
}

// A track of the type with one keyframe at frame 4 (length 2, stretched) whose channel 3
// holds data filled by fill.
template <class Key, class Fill>
CSequenceBaseTrack* OneKeyTrack(int32_t type, Fill fill) {
    // Key has to be the key class that belongs to type: the store is reached through an unchecked
    // static_cast, so a mismatched pair compiles and then works on the wrong store class.
    CSequenceBaseTrack* track = SequenceTrack_Create(type);
    auto* store = static_cast<CKeyFrameStore<Key>*>(track->KeyframeStore());
    auto* data = new Key();
    // The channel is written into the data and also used as the map key below, and the two have to
    // agree. With the data on channel 3 and nothing on channel 0, a read that looked at channel 0
    // alone would find nothing.
    data->channel = 3;
    fill(*data);
    KeyChannelMap<Key> channels;
    channels.Insert(3, data);
    // The arguments are frame, length, stretch and disabled, which KeyMap expects back as 4, 2, 1
    // and 0. The channel map is moved into the store, so it must not be used after this call.
    store->AddKeyframe(4.0f, 2.0f, true, false, std::move(channels));
    return track;
}

// The map of keyframe 0 of a track, after checking the entries every map holds.
MapContents KeyMap(CSequenceBaseTrack* track) {
    // Goes through the registered built-in, not the store, so the tests see what a script would
    // see. A negative result means the read was refused; it is reported with the track type and
    // empty contents are returned, without looking up a map that does not exist.
    const double map = R("sequence_track_get_keyframe", {Obj(track), Num(0)});
    EXPECT_GE(map, 0) << "track type " << track->type;
    if (map < 0) return {};
    MapContents m = ReadMap(map);
    EXPECT_EQ(m.reals["key"], 4);
    EXPECT_EQ(m.reals["length"], 2);
    EXPECT_EQ(m.reals["stretch"], 1);
    EXPECT_EQ(m.reals["disabled"], 0);
    return m;
}

// Each block builds a one-key track, sets the fields peculiar to that key class and looks for them
// under their map names. KeyMap has already checked the four shared entries by then.
TEST_F(SequenceFunctionsTest, KeyframeMapsHoldTheFieldsOfEachKeyClass) {
    EXPECT_EQ(KeyMap(OneKeyTrack<CGraphicTrackKey>(TRACK_GRAPHIC, [](auto& d) { d.spriteIndex = 7; }))
                  .reals["sprite_index"],
              7);
    MapContents audio = KeyMap(OneKeyTrack<CAudioTrackKey>(TRACK_AUDIO, [](auto& d) {
        d.soundIndex = 2;
        d.emitterIndex = 5;
        d.playbackMode = 1;
    }));
    // Comparing the whole map also proves that there are no further number entries. The other key
    // classes are checked by single entries, so an extra entry there would go unnoticed.
    EXPECT_EQ(audio.reals, (std::map<std::string, double>{{"key", 4}, {"length", 2}, {"stretch", 1},
                                                            {"disabled", 0}, {"sound_index", 2},
                                                            {"emitter_index", 5}, {"mode", 1}}));
    // The field is a signed 32-bit word: -1 has all 32 bits set, which read as unsigned is 2^32 -
    // 1 = 4294967295. Passing the signed value on would give -1 here.
    EXPECT_EQ(KeyMap(OneKeyTrack<CColorTrackKey>(TRACK_COLOUR, [](auto& d) { d.colour = -1; })).reals["value"],
              4294967295.0)
        << "the colour word as an unsigned number";
    EXPECT_EQ(KeyMap(OneKeyTrack<CBoolTrackKey>(TRACK_BOOL, [](auto& d) { d.value = true; })).reals["value"], 1);
    MapContents text = KeyMap(OneKeyTrack<CStringTrackKey>(TRACK_STRING, [](auto& d) { d.value = "hi"; }));
    EXPECT_EQ(text.strings["value"], "hi");
    // The same entry name holds a number for other key classes, so this makes sure the text did
    // not arrive as a real. count() is used because operator[] would add the entry it looks for.
    EXPECT_EQ(text.reals.count("value"), 0u);
    EXPECT_EQ(KeyMap(OneKeyTrack<CSequenceTrackKey>(TRACK_SEQUENCE, [](auto& d) { d.sequence = 9; }))
                  .reals["sequence_index"],
              9);
    EXPECT_EQ(KeyMap(OneKeyTrack<CInstanceTrackKey>(TRACK_INSTANCE, [](auto& d) { d.objectIndex = 12; }))
                  .reals["object_index"],
              12);
    EXPECT_EQ(KeyMap(OneKeyTrack<CParticleTrackKey>(TRACK_PARTICLE, [](auto& d) { d.particleSystemIndex = 3; }))
                  .reals["particle_index"],
              3);
    MapContents label = KeyMap(OneKeyTrack<CTextTrackKey>(TRACK_TEXT, [](auto& d) {
        d.text = "Go";
        d.wrap = true;
        // The low byte, 0x02, is the horizontal setting. Shifting right by 8 gives 0x312, and
        // keeping the low byte of that leaves 0x12 for the vertical setting, so the 3 is dropped.
        d.alignment = 0x31202;  // bits above 15 are not part of the vertical setting
        d.fontIndex = 4;
    }));
    EXPECT_EQ(label.strings["text"], "Go");
    EXPECT_EQ(label.reals["wrap"], 1);
    EXPECT_EQ(label.reals["alignmentV"], 0x12);
    EXPECT_EQ(label.reals["alignmentH"], 0x02);
    EXPECT_EQ(label.reals["font_index"], 4);
}

// A real key refers to a curve by id, and its embedded flag decides where that id is looked up: 0
// means the curve table, 1 means the track's own curves. An id not found in the chosen place reads
// as -1.
TEST_F(SequenceFunctionsTest, RealKeyframesNameTheirCurveFromTheTrackOrTheTable) {
    CAnimCurve* tableCurve = AnimCurveManager::CreateCurve();
    // This track is never read itself. It just carries the list of own curves that is appended to
    // the track of each case below.
    CSequenceBaseTrack* owner = SequenceTrack_Create(TRACK_REAL);
    CAnimCurve* ownCurve = AnimCurveManager::CreateCurve();
    CAnimCurve* otherTrackCurve = AnimCurveManager::CreateCurve();
    owner->AppendOwnCurve(ownCurve);
    struct Case {
        int32_t curve;
        int32_t embedded;
        double expected;
    };
    // In order: no curve, a curve in the table, an id expected to be missing from the table, an
    // embedded curve the track owns, and an embedded id that the track does not own. The last one
    // must not fall back to the table.
    const Case cases[] = {
        {-1, 0, -1},
        {tableCurve->id, 0, static_cast<double>(tableCurve->id)},
        {tableCurve->id + 50, 0, -1},
        {ownCurve->id, 1, static_cast<double>(ownCurve->id)},
        {otherTrackCurve->id, 1, -1},  // in the table but not the track's own
    };
    for (const Case& c : cases) {
        auto* track = OneKeyTrack<CRealTrackKey>(TRACK_REAL, [&](auto& d) {
            d.value = 2.5f;
            d.curve = c.curve;
            d.embeddedCurveFlag = c.embedded;
        });
        // The tracks of all cases get the same own curve, so the differing results come from the
        // id and the flag and not from the list.
        for (CAnimCurve* curve : owner->ownCurves) track->AppendOwnCurve(curve);
        MapContents m = KeyMap(track);
        // 2.5 is exact in a float, so the value survives widening to double and can be compared
        // for equality.
        EXPECT_EQ(m.reals["value"], 2.5);
        EXPECT_EQ(m.reals["curve_index"], c.expected) << "curve " << c.curve << " embedded " << c.embedded;
    }
}

TEST_F(SequenceFunctionsTest, KeyframeReadsOutsideTheKeysGiveMinusOne) {
    CSequenceBaseTrack* graphic = OneKeyTrack<CGraphicTrackKey>(TRACK_GRAPHIC, [](auto&) {});
    auto* store = static_cast<CKeyFrameStore<CGraphicTrackKey>*>(graphic->KeyframeStore());
    // This makes a second keyframe, at index 1, with no channel data. The track now has two keys,
    // so index 2 is the first one past the end.
    seqtest::AddEmptyKey(*store, 8.0f, 1.0f);
    CSequenceBaseTrack* frames = OneKeyTrack<CSpriteFramesTrackKey>(TRACK_SPRITE_FRAMES, [](auto&) {});
    CSequenceBaseTrack* group = SequenceTrack_Create(TRACK_GROUP);
    struct Case {
        const char* what;
        RValue track;
        double index;
    };
    // The sprite-frames track does have a keyframe at index 0, so its refusal comes from the track
    // type and not from the index.
    const Case cases[] = {
        {"index equal to the key count", Obj(graphic), 2},
        {"negative index", Obj(graphic), -1},
        {"keyframe without channel data", Obj(graphic), 1},
        {"sprite-frames tracks are not read", Obj(frames), 0},
        {"group track", Obj(group), 0},
        {"no such track id", Num(-40), 0},
        {"an object that is not a track", Obj(AnimCurveManager::CreateCurve()), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R("sequence_track_get_keyframe", {c.track, Num(c.index)}), -1) << c.what;
    // No read in this test succeeds before this point, so a count above 0 would mean that a map
    // was created first and then left behind by a refusal.
    EXPECT_EQ(DsTables_CountMaps(nullptr, nullptr), 0) << "no map is made for a refused read";
    EXPECT_EQ(ErrorOf([&] { R("sequence_track_get_keyframe", {Obj(graphic)}); }),
              "sequence_track_get_keyframe() - wrong number of arguments");
}

TEST_F(SequenceFunctionsTest, LinkedTrackReadsTheKeysOfItsTarget) {
    CSequenceBaseTrack* target = OneKeyTrack<CGraphicTrackKey>(TRACK_GRAPHIC, [](auto& d) { d.spriteIndex = 21; });
    CSequenceBaseTrack* linked = SequenceTrack_Create(TRACK_GRAPHIC);
    // The link stores the id of the target, not a pointer. The linked track gets no keys of its
    // own, so the count of 1 and the sprite index below can only come from the target.
    linked->AddTag(std::make_unique<TagLink>(target->id));
    EXPECT_EQ(R("sequence_track_get_numkeyframes", {Obj(linked)}), 1);
    EXPECT_EQ(KeyMap(linked).reals["sprite_index"], 21);
}

// The key types with a key class, and the store each keyframe class belongs to.
constexpr int32_t kKeyTypes[] = {1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 16, 17, 18};

TEST_F(SequenceFunctionsTest, NewKeyframesAndDataAreOfTheKeyClassOfTheirType) {
    // Types 15 and 16 have no track class; their keyframes live in two stores on the sequence
    // itself, which is why this test needs a sequence beside the tracks.
    auto* sequence = new CSequence();
    Sequence_AddToTable(sequence);
    for (int32_t type : kKeyTypes) {
        RValue k = builtintest::Call("sequence_keyframe_new", {Num(type)});
        RValue d = builtintest::Call("sequence_keyframedata_new", {Num(type)});
        // These checks stop the test before the casts below, which would otherwise read obj from a
        // value that is not an object.
        ASSERT_EQ(Value_Kind(&k), VALUE_OBJECT) << type;
        ASSERT_EQ(Value_Kind(&d), VALUE_OBJECT) << type;
        auto* keyframe = static_cast<CKeyframeBase*>(k.obj);
        auto* data = static_cast<CTrackKeyBase*>(d.obj);
        EXPECT_EQ(keyframe->objectKind, OBJECT_KIND_KEYFRAME);
        EXPECT_EQ(data->objectKind, OBJECT_KIND_TRACK_KEY);
        EXPECT_TRUE(keyframe->frame == 0 && keyframe->length == 0 && !keyframe->stretch && !keyframe->disabled);
        EXPECT_EQ(keyframe->FirstData(), nullptr);
        EXPECT_TRUE(keyframe->AcceptsData(data)) << type;
        // Picks the store a new keyframe should fit: message events and moments come from the
        // sequence, the remaining types from a fresh track of the same number.
        const IKeyframeStore* store = type == 15   ? sequence->messageEventKeyframes
                                      : type == 16 ? sequence->momentKeyframes
                                                   : SequenceTrack_Create(type)->KeyframeStore();
        EXPECT_TRUE(store->AcceptsKey(keyframe)) << type;
    }
    // A graphic keyframe does not take real data, nor does a real track's store take it.
    RValue graphic = builtintest::Call("sequence_keyframe_new", {Num(1)});
    RValue real = builtintest::Call("sequence_keyframedata_new", {Num(3)});
    EXPECT_FALSE(static_cast<CKeyframeBase*>(graphic.obj)->AcceptsData(static_cast<CTrackKeyBase*>(real.obj)));
    EXPECT_FALSE(SequenceTrack_Create(3)->KeyframeStore()->AcceptsKey(static_cast<CKeyframeBase*>(graphic.obj)));

    // Track types 8, 9 and 11 exist but keep no keyframes, while 0, 12, 19 and -1 are not track
    // types. Both built-ins refuse them with the same message.
    for (double bad : {0.0, 8.0, 9.0, 11.0, 12.0, 19.0, -1.0})
        for (const char* name : {"sequence_keyframe_new", "sequence_keyframedata_new"})
            EXPECT_EQ(ErrorOf([&] { R(name, {Num(bad)}); }), "Unsupported keyframe type") << name << bad;
    EXPECT_EQ(ErrorOf([&] { R("sequence_keyframe_new", {}); }), "sequencekeyframe_new() - requires a type parameter");
    EXPECT_EQ(ErrorOf([&] { R("sequence_keyframedata_new", {}); }),
              "sequencekeyframedata_new() - requires a type parameter");
}

// The override built-in on a sequence element playing in a room.
class OverrideFunctionTest : public playtest::PlaybackTest {
protected:
    // The built-ins are registered after the playback set-up and cleared before its tear-down.
    // This fixture derives from PlaybackTest, so it has to register them itself for R to find
    // them.
    void SetUp() override {
        PlaybackTest::SetUp();
        seqfntest::RegisterAssetBuiltins();
    }
    void TearDown() override {
        seqfntest::ClearAssetBuiltins();
        PlaybackTest::TearDown();
    }
};

TEST_F(OverrideFunctionTest, OverrideBeforeTheFirstStepCreatesTheReplacementObject) {
    CSequence* s = MakeSequence(10, 1);
    s->AppendTrack(InstanceTrack(playtest::kActor, 0, 10));
    CLayerElement* e = Element(s);
    R("sequence_instance_override_object",
      {Obj(InstanceOf(e)), Num(playtest::kActor), Num(playtest::kOtherActor)});
    // The built-in must leave the sequence stack as it found it; an entry left behind would still
    // be there when the next step runs.
    EXPECT_EQ(SequenceStack_Count(), 0);
    // The actor is made by the first step, not by the override. As the replacement is already
    // recorded, kOtherActor is created directly and no kActor remains.
    Steps(1);
    EXPECT_TRUE(InstancesOf(playtest::kActor).empty());
    EXPECT_EQ(InstancesOf(playtest::kOtherActor).size(), 1u);
}

TEST_F(OverrideFunctionTest, OverrideRefusesWhatIsNotAPlayingInstance) {
    CSequence* s = MakeSequence(10, 1);
    s->AppendTrack(InstanceTrack(playtest::kActor, 0, 10));
    CLayerElement* e = Element(s);
    CSequenceInstance* inst = InstanceOf(e);
    const std::string invalid = "sequence_instance_override_object() - specified sequence instance is not valid";
    // The first argument has to be a reference to the sequence instance: neither the sequence
    // object nor the instance's id as a number is accepted.
    EXPECT_EQ(ErrorOf([&] { R("sequence_instance_override_object", {Obj(s), Num(0), Num(1)}); }), invalid);
    EXPECT_EQ(ErrorOf([&] { R("sequence_instance_override_object", {Num(inst->id), Num(0), Num(1)}); }), invalid);
    EXPECT_EQ(ErrorOf([&] { R("sequence_instance_override_object", {Obj(inst), Num(0)}); }),
              "sequence_instance_override_object() - wrong number of arguments");
    // The instance object is still there, but its sequence is no longer in the table, and that
    // alone makes it invalid. This comes after the argument-count check, which uses the instance
    // while its sequence is still in place.
    Sequence_RemoveFromTable(s);
    EXPECT_EQ(ErrorOf([&] { R("sequence_instance_override_object", {Obj(inst), Num(0), Num(1)}); }), invalid);
    EXPECT_EQ(SequenceStack_Count(), 0);
}

}  // namespace

}  // namespace sequence_keyframe_functions_test
