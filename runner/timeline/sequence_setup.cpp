/*
 * Walks every track reachable from a starting track, pushing each track, keyframe, key data and
 * nested sequence on the shared evaluation stack. When an audio or instance key is reached, the
 * stack is its path, and a copy becomes its key in the sequence instance's state maps. One pass
 * handles one track type, with its settings carried in SetupArgs. The functions after the walks go
 * over those maps to flag or hand back the driven instances and to stop or release the sounds.
 */
#include "timeline/sequence_setup.h"

#include <utility>
#include <vector>

#include "code/gc.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/instance_map.h"
#include "sound/audio_emitter.h"
#include "sound/audio_main.h"
#include "sound/audio_voice.h"
#include "timeline/sequence.h"
#include "timeline/sequence_stack.h"

namespace {

constexpr uint32_t kDrivenFlag = INSTANCE_FLAG_OWNED_B;  // read by in_sequence
// Both bits are cleared on release, while SequenceInstance_SetInstancesInSequence switches only
// the first.
constexpr uint32_t kDrivenFlags = INSTANCE_FLAG_OWNED_B | INSTANCE_FLAG_OWNED_C;

struct SetupArgs {
    CSequenceInstance* instance;
    int32_t trackType;  // the type whose keys the walk handles
    // The defaults switch the override off: keys with object index -1 are skipped before the
    // comparison, so a filter of -1 matches no key.
    int32_t objectFilter = -1;
    int32_t replacement = -1;
    int32_t layer = -1;
};

// States hold ids, not pointers, and an id can outlive its instance, so it is looked up at each
// use. Negative ids and instances already flagged deleted both count as none.
CInstance* LiveInstance(int32_t id) {
    if (id < 0) return nullptr;
    CInstance* inst = Instance_FindById(id);
    if (inst == nullptr || (inst->instanceFlags & INSTANCE_FLAG_DELETED) != 0) return nullptr;
    return inst;
}

CInstance* CreateFor(const SetupArgs& a, int32_t object) {
    if (a.layer == -1) return Instance_CreateDepth(object, 0.0f, 0.0f, 0, a.instance, nullptr);
    return Instance_CreateLayer(object, 0.0f, 0.0f, a.layer, a.instance, nullptr);
}

void HandleAudio(const SetupArgs& a) {
    const auto path = SequenceStack_View();
    // A path that already has a state keeps its emitter, so running the setup again adds nothing.
    if (a.instance->audioStates.FindHashed(PathKey_Hash(path), path) >= 0) return;
    // Returning without a state, here or when no emitter could be made, lets a later setup try
    // this key again.
    if (!Audio_IsRunning()) return;
    const int32_t emitter = Audio_EmitterCreate();
    if (emitter < 0) return;
    a.instance->audioStates.Insert(PathKey_FromStack(), AudioKeyState{-1, 1, emitter});
}

void HandleInstance(const SetupArgs& a, CInstanceTrackKey* data) {
    InstanceStateMap& states = a.instance->instanceStates;
    const auto path = SequenceStack_View();
    const int32_t slot = states.FindHashed(PathKey_Hash(path), path);
    // The override only records the choice. With filter 5 and replacement 12, a key for object 5
    // gets a state with objectIndex 12 and no instance; a later call whose filter misses the key
    // creates object 12. With replacement 10020 the state is bound to that instance id at once.
    if (a.objectFilter == SEQUENCE_OVERRIDE_ALL || a.objectFilter == data->objectIndex) {
        if (slot >= 0) {
            const InstanceKeyState& old = states.At(slot).value;
            // Only an instance the sequence created is destroyed; one bound by id belongs to the
            // game and stays.
            if (old.created) {
                if (CInstance* inst = LiveInstance(old.instanceId)) Instance_DestroyWithEvents(inst, true);
            }
            states.RemoveAt(slot);
        }
        InstanceKeyState state{data, -1, -1, false};
        if (a.replacement < SEQUENCE_INSTANCE_ID_BASE) {
            state.objectIndex = a.replacement;
            // Set before the instance exists, so that the release destroys it once it has been
            // created.
            state.created = true;
        } else {
            state.instanceId = a.replacement;
        }
        states.Insert(PathKey_FromStack(), state);
        return;
    }
    if (slot >= 0) {
        // Copied, because creating the instance can run events that change the map.
        const InstanceKeyState state = states.At(slot).value;
        // Nothing is created when an instance is already held or no replacement object is
        // recorded. An override with replacement -1 therefore keeps its key empty.
        if (state.objectIndex == -1 || state.instanceId != -1) return;
        CInstance* inst = CreateFor(a, state.objectIndex);
        if (inst == nullptr) return;
        // The Create event may have changed the map: find the entry again.
        const auto again = SequenceStack_View();
        const int32_t now = states.FindHashed(PathKey_Hash(again), again);
        if (now >= 0) states.At(now).value.instanceId = inst->id;
        GC_WriteBarrier(a.instance, inst);
        return;
    }
    if (CInstance* inst = CreateFor(a, data->objectIndex)) {
        states.Insert(PathKey_FromStack(), InstanceKeyState{data, -1, inst->id, true});
        GC_WriteBarrier(a.instance, inst);
    }
}

void WalkList(const SetupArgs& a, CSequenceBaseTrack* last);

// The keys of the walk's own type on the track's own store (links are not followed).
template <class T, class Handle>
void WalkKeys(CSequenceBaseTrack* track, Handle handle) {
    // The cast relies on the caller having matched the track's type to T.
    auto* store = static_cast<CKeyFrameStore<T>*>(track->KeyframeStore());
    if (store == nullptr) return;
    for (int32_t k = 0; k < store->GetKeyCount(); ++k) {
        Keyframe<T>* key = store->TypedKey(k);
        SequenceStackScope keyScope(key);
        // A key can hold data for several channels, and each is handled separately. The handler
        // pushes the data itself, after dismissing unset entries.
        for (const auto& entry : key->channels.Entries())
            if (entry.second != nullptr) handle(entry.second);
    }
}

// The track stays on the stack until its children are done, so their paths include it.
void WalkTrack(const SetupArgs& a, CSequenceBaseTrack* track) {
    SequenceStackScope trackScope(track);
    if (track->type == a.trackType && track->type == TRACK_AUDIO) {
        WalkKeys<CAudioTrackKey>(track, [&](CAudioTrackKey* d) {
            if (d->soundIndex == -1) return;
            SequenceStackScope dataScope(d);
            HandleAudio(a);
        });
    } else if (track->type == a.trackType && track->type == TRACK_INSTANCE) {
        WalkKeys<CInstanceTrackKey>(track, [&](CInstanceTrackKey* d) {
            if (d->objectIndex == -1) return;
            SequenceStackScope dataScope(d);
            HandleInstance(a, d);
        });
    } else if (track->type == TRACK_CLIP_MASK) {
        auto* clip = static_cast<CSequenceClipMaskTrack*>(track);
        // Null parts make these walks empty; parts held as children are reached by the child walk
        // at the end.
        WalkList(a, clip->mask);
        WalkList(a, clip->subject);
    } else if (track->type == TRACK_SEQUENCE) {
        WalkKeys<CSequenceTrackKey>(track, [&](CSequenceTrackKey* d) {
            if (d->sequence == -1) return;
            SequenceStackScope dataScope(d);
            CSequence* nested = Sequence_Get(d->sequence);
            if (nested == nullptr) return;
            SequenceStackScope sequenceScope(nested);
            WalkList(a, nested->lastTrack);
        });
    }
    WalkList(a, track->lastChild);
}

// With one sequence pushed by the caller, a top-level track nesting that same sequence adds four
// entries a round (track, key, data, sequence), so round 1024 reaches 4097 and returns.
void WalkList(const SetupArgs& a, CSequenceBaseTrack* last) {
    // A sequence nesting itself would walk forever; the stack depth bounds the walk.
    if (SequenceStack_Count() > 4096) return;
    // Goes from the last sibling to the first, which also sets the order in which instances are
    // created.
    for (CSequenceBaseTrack* t = last; t != nullptr; t = t->prev) WalkTrack(a, t);
}

}  // namespace

void SequenceInstance_SetupInstances(CSequenceInstance* instance, CSequenceBaseTrack* lastTrack,
                                     int32_t objectFilter, int32_t replacement, int32_t layer) {
    if (instance == nullptr) return;
    WalkList(SetupArgs{instance, TRACK_INSTANCE, objectFilter, replacement, layer}, lastTrack);
}

void SequenceInstance_SetupEmitters(CSequenceInstance* instance, CSequenceBaseTrack* lastTrack) {
    if (instance == nullptr) return;
    WalkList(SetupArgs{instance, TRACK_AUDIO}, lastTrack);
}

void SequenceInstance_SetInstancesInSequence(CSequenceInstance* instance, bool flag) {
    if (instance == nullptr) return;
    instance->instanceStates.ForEach([&](InstanceStateMap::Entry& e) {
        CInstance* inst = LiveInstance(e.value.instanceId);
        if (inst == nullptr) return;
        if (flag) {
            inst->instanceFlags |= kDrivenFlag;
            inst->owner = instance;
            // The owner link is a pointer the collector must learn of; clearing it needs no
            // barrier.
            GC_WriteBarrier(inst, instance);
        } else {
            inst->instanceFlags &= ~kDrivenFlag;
            inst->owner = nullptr;
        }
    });
}

// The instance must not be null. Resetting the ids to -1 keeps a second call from stopping the
// same sounds again.
void SequenceInstance_StopSounds(CSequenceInstance* instance) {
    instance->audioStates.ForEach([](AudioStateMap::Entry& e) {
        if (e.value.soundId != -1) Audio_StopSound(e.value.soundId);
        e.value.soundId = -1;
    });
}

void SequenceInstance_ReleaseAudio(CSequenceInstance* instance) {
    if (instance == nullptr) return;
    instance->audioStates.ForEach([](AudioStateMap::Entry& e) {
        if (e.value.emitterId < 0 || !Audio_EmitterExists(e.value.emitterId)) return;
        // The sound is stopped while its emitter still exists.
        if (e.value.soundId != -1) Audio_StopSound(e.value.soundId);
        Audio_EmitterFree(e.value.emitterId);
        e.value.soundId = e.value.emitterId = -1;
    });
    // With the states gone, a later emitter setup makes new ones for these keys.
    instance->audioStates.Clear();
}

void SequenceInstance_ReleaseInstances(CSequenceInstance* instance) {
    if (instance == nullptr) return;
    // Collected first: the Destroy events run scripts that may touch the sequence.
    std::vector<std::pair<int32_t, bool>> held;
    instance->instanceStates.ForEach(
        [&](InstanceStateMap::Entry& e) { held.emplace_back(e.value.instanceId, e.value.created); });
    // Emptied before the first destruction, so event scripts find none of these states.
    instance->instanceStates.Clear();
    for (const auto& [id, created] : held) {
        // Looked up only now, since the Destroy event of an earlier entry may have removed this
        // instance.
        CInstance* inst = LiveInstance(id);
        if (inst == nullptr) continue;
        inst->instanceFlags &= ~kDrivenFlags;
        // An owner other than this sequence is left in place.
        if (inst->owner == instance) inst->owner = nullptr;
        if (created) Instance_DestroyWithEvents(inst, true);
    }
}
