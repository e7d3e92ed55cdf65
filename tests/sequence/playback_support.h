// A room world for sequence playback tests: the test game's bodies, a layer for sequence
// elements, ds_maps for async_load, the audio engine on the manual output device, and
// makers of sequences with instance, audio, message and moment keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../run/room_world_support.h"
#include "../sound/audio_engine_fixture.h"
#include "../sound/sound_asset_support.h"
#include "code/method_call.h"
#include "code/script_ref.h"
#include "networking/async_event.h"
#include "platform/time_source.h"
#include "room/layer.h"
#include "support/ds_async_service.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_stack.h"

namespace playtest {

// What the bodies saw, in order.
struct Log {
    // Entries are words parted by spaces, such as "create 0" or "destroy 1", so one comparison
    // checks which events ran and in what order.
    std::vector<std::string> lines;
    int32_t sequenceSteps = 0;
    int32_t sequenceDestroys = 0;
    // One entry per call of MomentFunction, repeats included, holding the self pointer as passed
    // in; compare these with a live instance's pointer.
    std::vector<QBObjectBase*> momentSelves;
};
inline Log& TheLog() {
    // Being static in an inline function, this is one object for the whole program: the bodies,
    // which receive no fixture pointer, and the tests reach the same log. SetUp assigns an empty
    // one so nothing carries over from the test before.
    static Log log;
    return log;
}

inline std::string TextOf(const RValue& v) {
    // A string value without text reads as "" and doesn't reach the %g branch. Numbers print with
    // six significant digits: 3.0 gives "3", 0.5 gives "0.5", and 1234567 gives "1.23457e+06".
    if (Value_Kind(&v) == VALUE_STRING) return v.str != nullptr && v.str->text != nullptr ? v.str->text : "";
    char text[64];
    std::snprintf(text, sizeof text, "%g", Value_AsReal(&v));
    return text;
}

// The async_load map's entry under key, as text ("" when absent).
inline std::string AsyncEntry(const char* key) {
    // Held from the lookup to the end of the walk, so the map found is still the one being read.
    DsMutexGuard hold;
    CDS_Map* map = DsMap_Find(AsyncEvent_GetAsyncLoad());
    std::string out;
    if (map == nullptr) return out;
    map->ForEach([&](CDS_MapEntry* entry) {
        // Keys are compared as text, so a numeric key 3 answers to "3". The walk doesn't stop at a
        // match; with several, the last visited wins.
        if (TextOf(entry->key) == key) out = TextOf(entry->value);
    });
    return out;
}

inline RValue* BroadcastBody(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    // The map is read while the event runs. An absent entry leaves its place empty but keeps the
    // space, so a missing message shows as two spaces in a row.
    TheLog().lines.push_back("broadcast " + AsyncEntry("event_type") + " " + AsyncEntry("message") + " " +
                             AsyncEntry("element_id"));
    return result;
}
inline RValue* CreateBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    // The cast is unchecked: bind this body to object events, where self is an instance, and not
    // to a sequence's methods.
    TheLog().lines.push_back("create " + std::to_string(static_cast<CInstance*>(self)->objectIndex));
    return result;
}
inline RValue* DestroyBody(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    TheLog().lines.push_back("destroy " + std::to_string(static_cast<CInstance*>(self)->objectIndex));
    return result;
}
inline RValue* SequenceStepMethod(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    ++TheLog().sequenceSteps;
    return result;
}
inline RValue* SequenceDestroyMethod(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    ++TheLog().sequenceDestroys;
    return result;
}
inline RValue* MomentFunction(QBObjectBase* self, QBObjectBase*, RValue* result, int, RValue**) {
    TheLog().momentSelves.push_back(self);
    return result;
}

// The values index g_Bodies and are also what SetUp binds to events, so a new body needs its
// enumerator and its table row at the same position, before kBodyCount.
enum Body : int32_t { kBroadcast = 0, kCreate, kDestroy, kBodyCount };
inline CompiledFunctionEntry g_Bodies[kBodyCount] = {
    {"qvl_Sequence_test_broadcast", BroadcastBody, nullptr},
    {"qvl_Sequence_test_create", CreateBody, nullptr},
    {"qvl_Sequence_test_destroy", DestroyBody, nullptr},
};
inline void TestGameInit(CompiledCodeInfo* info) {
    info->codeCount = kBodyCount;
    // The table is handed over by pointer; it has static storage, so it outlives every world
    // opened with it.
    info->functions = g_Bodies;
}

// Sets member name of holder to a method over fn.
inline void SetMethod(QBObjectBase* holder, const char* name, CompiledFunction fn) {
    RValue method{};
    // Gives the local a defined, empty kind before Method_Create fills it; it is freed once the
    // holder has been given the value.
    method.kind = VALUE_UNDEFINED;
    Method_Create(&method, fn, nullptr);
    holder->AddValue(name, &method, 0);
    Value_Free(&method);
}

// Object indices of the fixture.
constexpr int32_t kActor = 0;
constexpr int32_t kOtherActor = 1;
constexpr int32_t kListener = 2;

// Builds a fresh world for each test. Make a sequence, give it tracks or event keys, put it on the
// layer with Element, then call Steps and read TheLog, InstancesOf or Peak.
class PlaybackTest : public worldtest::RoomWorldTest {
protected:
    void SetUp() override {
        OpenWorld(TestGameInit);
        // Chosen before Audio_Start so the engine starts on the manual device, where sound is
        // produced when Peak asks for it. TearDown shuts the engine down before leaving this mode.
        SoundTest_UseManualOutput();
        Audio_Start();
        DsTables_ResetForTest();
        DsMap_InstallAsyncService();
        TimeSource_SetRate(&GameTimeSource, 60.0);
        Sequence_ResetTable();
        SequenceManager::ResetInstances();
        TheLog() = Log{};
        for (int32_t object : {kActor, kOtherActor}) {
            CObjectKW* o = worldtest::MakeObject(object);
            worldtest::On(o, 0, 0, kCreate);
            worldtest::On(o, 1, 0, kDestroy);
        }
        // The listener gets the broadcast body and no create or destroy body, so it adds no such
        // lines to the log.
        worldtest::On(worldtest::MakeObject(kListener), 7, 76, kBroadcast);
        // Comes after the objects have been made and their events bound.
        worldtest::Link();
        layer_ = Layer_Create(room_.get(), 0, "sequences");
    }
    void TearDown() override {
        // The fixture's own state is undone first; the base class, which owns the room world, is
        // torn down last.
        SequenceManager::ResetInstances();
        Sequence_ResetTable();
        Audio_Shutdown();
        HostAudio_UseManualOutput(false, HostAudioFormat{});
        TimeSource_SetRate(&GameTimeSource, 0.0);
        RoomWorldTest::TearDown();
    }

    // A sequence in the table: per-game-frame speed unless given.
    static CSequence* MakeSequence(float length, int32_t loopMode, float speed = 1.0f, int32_t speedType = 1) {
        auto* s = new CSequence();
        s->length = length;
        s->loopmode = loopMode;
        s->playbackSpeed = speed;
        s->playbackSpeedType = speedType;
        Sequence_AddToTable(s);
        return s;
    }
    // A track of TrackClass with one key over [frame, frame + length) whose data fill sets.
    template <class TrackClass, class Key, class Fill>
    static CSequenceBaseTrack* OneKeyTrack(int32_t type, float frame, float length, Fill fill) {
        // The cast is unchecked: type must be the kind that creates a TrackClass, and Key the data
        // type of its store.
        auto* t = static_cast<TrackClass*>(SequenceTrack_Create(type));
        auto* d = new Key();
        // Runs before OneKeyTrack returns, which is why the makers below can pass lambdas
        // capturing their parameters by reference.
        fill(d);
        KeyChannelMap<Key> channels;
        channels.Insert(0, d);
        t->keyframeStore->AddKeyframe(frame, length, false, false, std::move(channels));
        return t;
    }
    static CSequenceBaseTrack* InstanceTrack(int32_t object, float frame, float length) {
        return OneKeyTrack<CSequenceInstanceTrack, CInstanceTrackKey>(
            TRACK_INSTANCE, frame, length, [&](CInstanceTrackKey* d) { d->objectIndex = object; });
    }
    static CSequenceBaseTrack* AudioTrack(int32_t sound, float frame, float length) {
        return OneKeyTrack<CSequenceAudioTrack, CAudioTrackKey>(TRACK_AUDIO, frame, length,
                                                                [&](CAudioTrackKey* d) { d->soundIndex = sound; });
    }
    // A sequence track showing nested over [frame, frame + length).
    static CSequenceBaseTrack* NestedTrack(const CSequence* nested, float frame, float length) {
        return OneKeyTrack<CSequenceSequenceTrack, CSequenceTrackKey>(
            TRACK_SEQUENCE, frame, length, [&](CSequenceTrackKey* d) { d->sequence = nested->id; });
    }
    // Event keys last 0 frames, as the data file gives them.
    static void AddMessages(CSequence* s, float frame, std::vector<std::string> messages) {
        // Use a different frame for each call on a sequence: a store refuses a second key at an
        // equal frame, and the result isn't checked here.
        auto* d = new CMessageEventKey();
        for (auto& m : messages) d->events.emplace_back(m);
        KeyChannelMap<CMessageEventKey> channels;
        channels.Insert(0, d);
        // With length 0 the key is met when the head crosses its frame. By the store's range
        // rules, a forward move from 5 to 10 without an inclusive end misses a key at 10, and the
        // move from 10 to 15 finds it.
        s->messageEventKeyframes->AddKeyframe(frame, 0, false, false, std::move(channels));
    }
    static CMomentEventKey* AddMoment(CSequence* s, float frame) {
        auto* d = new CMomentEventKey();
        KeyChannelMap<CMomentEventKey> channels;
        channels.Insert(0, d);
        s->momentKeyframes->AddKeyframe(frame, 0, false, false, std::move(channels));
        // Returned so the test can still fill in the key after it is stored.
        return d;
    }

    // A sequence element of the fixture's layer playing sequence (its instance made).
    CLayerElement* Element(const CSequence* sequence) {
        CLayerElement* e = LayerElement_New(LAYER_ELEMENT_SEQUENCE);
        // Set before the element joins the layer, because its instance is made from this id at
        // that point.
        e->sequenceIndex = sequence->id;
        Layer_AddElement(room_.get(), layer_, e, true);
        return e;
    }
    static CSequenceInstance* InstanceOf(const CLayerElement* e) {
        // Looked up by id at each call, so ask again after stepping instead of keeping the
        // pointer.
        return SequenceManager::GetInstance(e->sequenceInstanceId);
    }
    void Steps(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            // Each round updates the sequences first and then performs event 3, 0 on them, so the
            // event sees the state after the update.
            Sequence_UpdateAll(room_.get());
            SequenceManager::PerformEventAll(room_.get(), 3, 0);
        }
    }
    // The live instances of an object in the room.
    std::vector<CInstance*> InstancesOf(int32_t object) {
        std::vector<CInstance*> out;
        // An instance flagged as deleted can still be linked in the active list, so the flag is
        // tested as well as the object.
        for (CInstance* i = room_->activeList.first; i != nullptr; i = i->next)
            if (i->objectIndex == object && (i->instanceFlags & INSTANCE_FLAG_DELETED) == 0) out.push_back(i);
        return out;
    }

    // Renders frames of the manual device and returns the largest absolute sample.
    static float Peak(int32_t frames) {
        std::vector<uint8_t> bytes;
        // Rendering moves the device on: two calls of Peak examine successive stretches of sound,
        // not the same one twice.
        HostAudio_ManualRender(frames, &bytes);
        float peak = 0.0f;
        // Reads the bytes as 4-byte floats, channels mixed together, and ignores an incomplete
        // tail. Samples 0.25 and -0.5 give a peak of 0.5; no output gives 0.
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            float sample = 0.0f;
            std::memcpy(&sample, bytes.data() + i, 4);
            peak = std::max(peak, std::fabs(sample));
        }
        return peak;
    }

    CLayer* layer_ = nullptr;
    ConstantSounds sounds_;
    std::vector<float> render_;
};

}  // namespace playtest
