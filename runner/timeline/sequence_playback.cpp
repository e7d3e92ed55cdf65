/*
 * Plays sequences: it keeps the table of running instances, moves their heads, evaluates their
 * tracks and calls the script methods attached to them. An update advances the head, wraps it by
 * loop mode, evaluates the tracks and then queues the message and moment keys that were crossed.
 * Those two queues are dispatched after the room's listed elements have been updated, so handlers
 * run when the heads have settled. Messages from sprites use a separate queue with its own
 * dispatch and clear calls. Instance ids are table slots, and a freed slot is used again.
 */
#include "timeline/sequence_playback.h"

#include <algorithm>
#include <cmath>

#include "code/exception_unhandled.h"
#include "code/method_call.h"
#include "code/script_error.h"
#include "code/script_ref.h"
#include "code/value.h"
#include "networking/async_event.h"
#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "particle/particle_layer.h"
#include "platform/time_source.h"
#include "room/layer.h"
#include "room/room.h"
#include "sound/audio_properties.h"
#include "sound/audio_voice.h"
#include "timeline/eval_node.h"
#include "timeline/sequence.h"
#include "timeline/sequence_setup.h"
#include "timeline/sequence_stack.h"
#include "timeline/sequence_transform.h"
#include "timeline/track_eval.h"

namespace {

std::vector<CSequenceInstance*>& Instances() {
    static std::vector<CSequenceInstance*> table;
    return table;
}
int32_t g_instanceCount = 0;
std::vector<SequenceQueuedKey> g_messages, g_moments, g_spriteMessages;

constexpr int32_t kOtherEvent = 7;
constexpr int32_t kBroadcastMessage = 76;
constexpr int32_t kAsyncSystem = 75;

// Calls member `name` of holder when it holds a method, with the instance as self and
// other; its bound self is cleared first.
void CallMethodMember(QBObjectBase* holder, const char* name, QBObjectBase* self) {
    if (holder == nullptr) return;
    RValue* value = holder->FindVarRefByName(name);
    if (value == nullptr || (value->kind & VALUE_KIND_MASK) != VALUE_OBJECT || value->obj == nullptr ||
        !value->obj->IsScriptRef())
        return;
    auto* method = static_cast<CScriptRef*>(value->obj);
    Value_Free(&method->boundSelf);
    method->boundSelf.kind = VALUE_UNDEFINED;
    // As for events: an error the method does not catch is reported as unhandled (the step
    // has no handler of its own to unwind to).
    try {
        Callback_InvokeSelfForEffect(self, value);
    } catch (const QBQVLException& exception) {
        Exception_Unhandled(exception);
    }
}

// Step methods are found whatever `all` is; the create, destroy and clean-up names need it false,
// the asynchronous and broadcast names need it true. A null result makes the callers do nothing.
const char* EventMember(int32_t type, int32_t subtype, bool all) {
    if (type == 3) {
        if (subtype == 0) return "event_step";
        if (subtype == 1) return "event_step_begin";
        if (subtype == 2) return "event_step_end";
        return nullptr;
    }
    if (!all) {
        if (type == 0) return "event_create";
        if (type == 1) return "event_destroy";
        if (type == 12) return "event_clean_up";
        return nullptr;
    }
    if (type == kOtherEvent && subtype == kAsyncSystem) return "event_async_system";
    if (type == kOtherEvent && subtype == kBroadcastMessage) return "event_broadcast_message";
    return nullptr;
}

// The keys a store crossed in the instance's last head move, appended by `append`.
template <class Append>
void QueueCrossed(const IKeyframeStore* store, int32_t loopMode, float speed, float length, float from, float to,
                  float direction, bool wrapped, Append append) {
    if (store == nullptr || store->GetKeyCount() == 0) return;
    // A negative speed is turned into a positive one with the direction reversed, so -2 going
    // forward is searched as 2 going backward.
    if (speed < 0.0f) {
        speed = -speed;
        direction = -direction;
    }
    KeyRuns runs;
    const float inverse = speed != 0.0f ? 1.0f / speed : 0.0f;
    store->FindKeysInRange(loopMode, inverse, length, from, to, direction, &runs, true, wrapped);
    // The search can yield two runs of keys, and a negative start marks an unused one. Both ends
    // are included, which is why the end is tested after appending: a run from 5 to 3 appends keys
    // 5, 4 and 3.
    for (int32_t r = 0; r < 2; ++r) {
        if (runs.starts[r] < 0) continue;
        const int32_t step = runs.starts[r] <= runs.ends[r] ? 1 : -1;
        for (int32_t k = runs.starts[r];; k += step) {
            append(store->Key(k));
            if (k == runs.ends[r]) break;
        }
    }
}

float ScaledSpeed(const CSequence* sequence, double fps, float speedScale) {
    float speed = Sequence_SpeedPerStep(sequence, fps);
    if (speedScale != 0.0f) speed *= speedScale;
    return speed;
}

void Broadcast(CRoom* room) {
    SequenceManager::PerformEventAll(room, kOtherEvent, kBroadcastMessage);
    const int64_t stamp = PassCounter++;
    EventLists_Walk(
        kOtherEvent, kBroadcastMessage, stamp, [](CEvent*) {},
        [](CInstance* instance, CEvent* handler) {
            Instance_PerformHandler(instance, handler, kOtherEvent, kBroadcastMessage);
        });
}

void DispatchMessages(CRoom* room, std::vector<SequenceQueuedKey>& queue, const char* eventType) {
    // Re-read by index: messages queued while dispatching are dispatched too.
    for (size_t i = 0; i < queue.size(); ++i) {
        const SequenceQueuedKey entry = queue[i];
        if (entry.key == nullptr) continue;
        const auto* data = static_cast<const CMessageEventKey*>(entry.key->FirstData());
        if (data == nullptr) continue;
        const std::vector<std::optional<std::string>> messages = data->events;  // scripts may change them
        for (const auto& message : messages) {
            // Each string of a key becomes an event of its own with a fresh map; a missing string
            // is sent as an empty one.
            const int32_t map = AsyncEvent_CreateMap();
            AsyncEvent_MapAddString(map, "event_type", eventType);
            AsyncEvent_MapAddReal(map, "element_id", entry.ownerId);
            AsyncEvent_MapAddString(map, "message", message ? message->c_str() : "");
            AsyncEvent_RunWithMap(map, [room] { Broadcast(room); });
        }
    }
}

// Each sound of the audio states that plays, paused or resumed.
void ForEachSound(CSequenceInstance* instance, bool pause) {
    instance->audioStates.ForEach([pause](AudioStateMap::Entry& e) {
        if (e.value.soundId == -1) return;
        if (pause && !Audio_IsPaused(e.value.soundId)) Audio_PauseSound(e.value.soundId);
        if (!pause && Audio_IsPaused(e.value.soundId)) Audio_ResumeSound(e.value.soundId);
    });
}

void CollectObjects(const CSequenceBaseTrack* last, std::vector<int32_t>& out, int32_t depth);

// Adds the object indices named by one track and what hangs below it, leaving out -1 and those
// already listed. Depth grows only when a nested sequence is entered; masks, subjects and child
// tracks stay at the same level, so the limit counts sequences inside sequences.
void CollectTrack(const CSequenceBaseTrack* t, std::vector<int32_t>& out, int32_t depth) {
    if (t->type == TRACK_INSTANCE) {
        auto* store = static_cast<CKeyFrameStore<CInstanceTrackKey>*>(t->KeyframeStore());
        for (int32_t k = 0; k < store->GetKeyCount(); ++k)
            for (const auto& [channel, data] : store->TypedKey(k)->channels.Entries()) {
                if (data == nullptr || data->objectIndex == -1) continue;
                if (std::find(out.begin(), out.end(), data->objectIndex) == out.end()) out.push_back(data->objectIndex);
            }
    } else if (t->type == TRACK_CLIP_MASK) {
        const auto* clip = static_cast<const CSequenceClipMaskTrack*>(t);
        CollectObjects(clip->mask, out, depth);
        CollectObjects(clip->subject, out, depth);
    } else if (t->type == TRACK_SEQUENCE) {
        auto* store = static_cast<CKeyFrameStore<CSequenceTrackKey>*>(t->KeyframeStore());
        for (int32_t k = 0; k < store->GetKeyCount(); ++k)
            for (const auto& [channel, data] : store->TypedKey(k)->channels.Entries())
                if (const CSequence* nested = data != nullptr ? Sequence_Get(data->sequence) : nullptr)
                    CollectObjects(nested->lastTrack, out, depth + 1);
    }
    CollectObjects(t->lastChild, out, depth);
}

void CollectObjects(const CSequenceBaseTrack* last, std::vector<int32_t>& out, int32_t depth) {
    // A sequence nesting itself would recurse forever; real nesting is a few levels.
    if (depth > 64) return;
    for (const CSequenceBaseTrack* t = last; t != nullptr; t = t->prev) CollectTrack(t, out, depth);
}

}  // namespace

// ---- The instance table -------------------------------------------------------------------

CSequenceInstance* SequenceManager::CreateInstance() {
    std::vector<CSequenceInstance*>& t = Instances();
    // The lowest free slot is taken, so ids are reused and one held past its instance's end may
    // name another. The table grows by doubling, from 1 to 2 to 4, with new slots null.
    size_t slot = 0;
    while (slot < t.size() && t[slot] != nullptr) ++slot;
    if (slot == t.size()) t.resize(t.empty() ? 1 : t.size() * 2, nullptr);
    auto* instance = new CSequenceInstance();
    instance->id = static_cast<int32_t>(slot);
    t[slot] = instance;
    ++g_instanceCount;
    SequenceObject_Keep(instance);
    return instance;
}

void SequenceManager::DestroyInstance(CSequenceInstance* instance) {
    std::vector<CSequenceInstance*>& t = Instances();
    // The slot must still hold this very instance; otherwise the count would drop for an instance
    // that is not in the table.
    if (instance == nullptr || instance->id < 0 || static_cast<size_t>(instance->id) >= t.size() ||
        t[static_cast<size_t>(instance->id)] != instance)
        return;
    SequenceInstance_ReleaseInstances(instance);
    SequenceInstance_ReleaseAudio(instance);
    // The particle systems its particle tracks made go with it.
    instance->particleStates.ForEach([](auto& entry) { ParticleSystem_Destroy(entry.value); });
    instance->particleStates.Clear();
    instance->particleKeys.Clear();
    t[static_cast<size_t>(instance->id)] = nullptr;
    --g_instanceCount;
    SequenceObject_Release(instance);
}

// Null for -1, for ids past the table and for free slots, so callers can pass an element's id
// without testing it first.
CSequenceInstance* SequenceManager::GetInstance(int32_t id) {
    const std::vector<CSequenceInstance*>& t = Instances();
    if (id < 0 || static_cast<size_t>(id) >= t.size()) return nullptr;
    return t[static_cast<size_t>(id)];
}

int32_t SequenceManager::InstanceCount() {
    return g_instanceCount;
}

void SequenceManager::ResetInstances() {
    // Shutdown: the game's instances and scripts may already be gone, so nothing runs an
    // event; only sounds and emitters are released.
    for (CSequenceInstance* instance : Instances()) {
        if (instance == nullptr) continue;
        instance->instanceStates.Clear();
        SequenceInstance_ReleaseAudio(instance);
        SequenceObject_Release(instance);
    }
    Instances().clear();
    g_instanceCount = 0;
    g_messages.clear();
    g_moments.clear();
    g_spriteMessages.clear();
    SequenceStack_Reset();
}

void SequenceManager::PerformSequenceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype) {
    const char* member = EventMember(type, subtype, false);
    if (instance == nullptr || member == nullptr) return;
    CallMethodMember(Sequence_Get(instance->sequence), member, instance);
}

void SequenceManager::PerformEventAll(CRoom* room, int32_t type, int32_t subtype) {
    const char* member = EventMember(type, subtype, true);
    if (room == nullptr || member == nullptr) return;
    const std::vector<int32_t> elements = room->sequenceElements;  // events may add or remove elements
    for (int32_t id : elements) {
        const CLayerElement* element = Layer_GetElementFromID(room, id);
        if (element == nullptr) continue;
        CSequenceInstance* instance = GetInstance(element->sequenceInstanceId);
        // Paused and finished sequences get no events here; their create, destroy and clean-up
        // methods go through PerformSequenceEvent, which does not look at either flag.
        if (instance == nullptr || instance->paused || instance->finished) continue;
        CallMethodMember(Sequence_Get(instance->sequence), member, instance);
    }
}

// ---- Playback -----------------------------------------------------------------------------

void Sequence_WrapHead(const CSequence* sequence, float* head, float* direction, bool* finished, bool* wrapped) {
    *finished = *wrapped = false;
    const float L = sequence->length;
    switch (sequence->loopmode) {
        // Stops at either end. It finishes only when moving towards that end, so a head at 0
        // playing forward can start and one at L playing backward can leave.
        case 0:
            if (*head <= 0.0f) {
                *head = 0.0f;
                if (*direction < 0.0f) *finished = *wrapped = true;
            } else if (*head >= L) {
                *head = L;
                if (*direction > 0.0f) *finished = *wrapped = true;
            }
            return;
        case 1:
            if (*head < 0.0f || *head >= L) {
                *wrapped = true;
                // Adding L between the two remainders brings negative heads into range: with L at
                // 10, -3 gives 7 and 23 gives 3. A head exactly at L becomes 0.
                if (L > 0.0f) *head = std::fmod(std::fmod(*head, L) + L, L);
            }
            return;
        case 2:
            if (*head < 0.0f || *head >= L) {
                *wrapped = true;
                if (L <= 0.0f) return;
                // Bounces between the ends. The number of whole lengths covered decides the way:
                // with L at 10, a head of 12 has n 1 and r 2, so it becomes 8 going backward; 23
                // has n 2 and becomes 3 going forward; -3 reflects to 3 going forward.
                const float h = std::fabs(*head);
                const float r = std::fmod(h, L);
                const auto n = static_cast<int64_t>(h / L);
                if ((n & 1) != 0) {
                    *head = L - r;
                    *direction = -1.0f;
                } else {
                    *head = r;
                    *direction = 1.0f;
                }
            }
            return;
        // Any other mode lets the head run on without wrapping or finishing.
        default: return;
    }
}

float Sequence_SpeedPerStep(const CSequence* sequence, double fps) {
    // Speeds of a type other than 0 are already per step. Type 0 is per second, so 30 at 60 steps
    // per second moves the head 0.5 a step.
    if (sequence->playbackSpeedType != 0) return sequence->playbackSpeed;
    // Without a game speed the head holds still rather than jumping to infinity.
    if (!(fps > 0.0)) return 0.0f;
    return static_cast<float>(static_cast<double>(sequence->playbackSpeed) / fps);
}

// Brings one element's instance up to date: setup on the first pass, head movement, track
// evaluation, then queueing. With evaluateOnly the head does not advance and no keys are queued,
// but changed elements are still evaluated at the current head.
void SequenceInstance_Update(CLayerElement* element, bool evaluateOnly) {
    if (element == nullptr) return;
    CSequenceInstance* inst = SequenceManager::GetInstance(element->sequenceInstanceId);
    if (inst == nullptr) return;
    // Pending changes force a pass even when the sequence is paused or finished, so edits show.
    // Without them, a paused instance passes once, until started is set, which lets its instances
    // and emitters be set up.
    if (element->changeFlags == 0 && (evaluateOnly || inst->finished || (inst->paused && inst->started))) return;
    const double fps = TimeSource_GetFPS(&GameTimeSource);
    inst->wrapped = false;
    if (!inst->started) {
        if (CSequence* first = Sequence_Get(inst->sequence)) {
            // This scope ends before the one below opens, so the sequence stands on the path once
            // in setup, as it does in evaluation, and the state paths agree.
            SequenceStackScope scope(first);
            const int32_t layer = element->layer != nullptr ? element->layer->id : -1;
            SequenceInstance_SetupInstances(inst, first->lastTrack, -1, -1, layer);
            SequenceInstance_SetupEmitters(inst, first->lastTrack);
        }
        inst->started = true;
    }
    CSequence* sequence = Sequence_Get(inst->sequence);
    if (sequence == nullptr) return;
    SequenceStackScope scope(sequence);
    // Set before the move: the queue functions look for keys between this value and the new head.
    inst->lastHeadPosition = inst->headPosition;
    const bool running = !evaluateOnly && !inst->paused && !inst->finished;
    if (running)
        inst->headPosition =
            inst->lastHeadPosition + inst->speedScale * inst->headDirection * Sequence_SpeedPerStep(sequence, fps);
    bool finished = false, wrapped = false;
    // Applied even when the head did not advance, so a position set from outside is brought into
    // range before the tracks are evaluated.
    Sequence_WrapHead(sequence, &inst->headPosition, &inst->headDirection, &finished, &wrapped);
    inst->wrapped = wrapped;
    float matrix[16];
    const float lx = element->layer != nullptr ? element->layer->x : 0.0f;
    const float ly = element->layer != nullptr ? element->layer->y : 0.0f;
    Sequence_BuildTransform(matrix, sequence->xorigin, sequence->yorigin, element->xscale, element->yscale,
                            element->angle, element->x + lx, element->y + ly);
    const TrackEvalContext ctx{inst, element, fps};
    SequenceInstance_EvaluateTracks(ctx, sequence, &inst->activeTracks, inst, matrix, nullptr, sequence->lastTrack,
                                    inst->headPosition, inst->lastHeadPosition, inst->headDirection, false);
    if (running) {
        SequenceInstance_QueueMessages(inst, sequence, element->id, fps);
        SequenceInstance_QueueMoments(inst, sequence, fps);
    }
    if (finished) {
        SequenceInstance_SetInstancesInSequence(inst, false);
        SequenceInstance_StopSounds(inst);
    }
    // Assigned rather than only raised, so a finished sequence whose head was moved back and
    // flagged as changed can play on from the next step.
    inst->finished = finished;
    element->changeFlags = 0;
}

void Sequence_UpdateAll(CRoom* room) {
    if (room == nullptr) return;
    // Leftovers of the last step go first. Sprite messages stay, because they have their own clear
    // call.
    g_messages.clear();
    g_moments.clear();
    const std::vector<int32_t> elements = room->sequenceElements;
    for (int32_t id : elements) SequenceInstance_Update(Layer_GetElementFromID(room, id), false);
    Sequence_DispatchEvents(room);
    Sequence_DispatchMoments();
}

// Repeated calls do nothing. The head stays because the update does not advance paused instances;
// sounds are paused here and the instances are marked as out of the sequence.
void SequenceInstance_Pause(CSequenceInstance* instance) {
    if (instance == nullptr || instance->paused) return;
    instance->paused = true;
    ForEachSound(instance, true);
    SequenceInstance_SetInstancesInSequence(instance, false);
}

// Does nothing unless paused. Sounds that are paused resume at once, while the head waits for the
// next update to move on.
void SequenceInstance_Play(CSequenceInstance* instance) {
    if (instance == nullptr || !instance->paused) return;
    instance->paused = false;
    ForEachSound(instance, false);
}

// ---- Queues -------------------------------------------------------------------------------

const std::vector<SequenceQueuedKey>& Sequence_MessageQueue() {
    return g_messages;
}
const std::vector<SequenceQueuedKey>& Sequence_MomentQueue() {
    return g_moments;
}
const std::vector<SequenceQueuedKey>& Sprite_MessageQueue() {
    return g_spriteMessages;
}

// Must run after the update has set both heads and the wrapped flag. The entry carries the element
// id, which becomes element_id in the event; no instance is stored.
void SequenceInstance_QueueMessages(CSequenceInstance* instance, const CSequence* sequence, int32_t elementId,
                                    double fps) {
    QueueCrossed(sequence->messageEventKeyframes, sequence->loopmode, ScaledSpeed(sequence, fps, instance->speedScale),
                 sequence->length, instance->lastHeadPosition, instance->headPosition, instance->headDirection,
                 instance->wrapped, [&](CKeyframeBase* key) { g_messages.push_back({key, elementId, nullptr}); });
}

// Unlike messages, moments carry the instance, because the method is called with it as self; the
// owner id stays -1.
void SequenceInstance_QueueMoments(CSequenceInstance* instance, const CSequence* sequence, double fps) {
    QueueCrossed(sequence->momentKeyframes, sequence->loopmode, ScaledSpeed(sequence, fps, instance->speedScale),
                 sequence->length, instance->lastHeadPosition, instance->headPosition, instance->headDirection,
                 instance->wrapped, [&](CKeyframeBase* key) { g_moments.push_back({key, -1, instance}); });
}

// For sequences shown by sprites: the caller gives the range and direction, and wrapped is passed
// as false. The keys go to the sprite queue, which Sequence_UpdateAll does not clear.
void Sequence_QueueCrossedMessages(const CSequence* sequence, int32_t ownerId, double fps, float speedScale,
                                   float direction, float from, float to) {
    if (sequence == nullptr) return;
    QueueCrossed(sequence->messageEventKeyframes, sequence->loopmode, ScaledSpeed(sequence, fps, speedScale),
                 sequence->length, from, to, direction, false,
                 [&](CKeyframeBase* key) { g_spriteMessages.push_back({key, ownerId, nullptr}); });
}

void Sequence_DispatchEvents(CRoom* room) {
    DispatchMessages(room, g_messages, "sequence event");
}

void Sequence_DispatchMoments() {
    for (size_t i = 0; i < g_moments.size(); ++i) {
        const SequenceQueuedKey entry = g_moments[i];
        if (entry.key == nullptr || entry.instance == nullptr) continue;
        CTrackKeyBase* data = entry.key->FirstData();
        if (data == nullptr) continue;
        CallMethodMember(data, "event", entry.instance);
    }
}

void Sprite_DispatchSequenceEvents(CRoom* room) {
    DispatchMessages(room, g_spriteMessages, "sprite event");
}

void Sprite_ClearSequenceEvents() {
    g_spriteMessages.clear();
}

// A null sequence gives an empty list. Tracks are walked from last to first, nested sequences
// included, and an object is listed once, where it is first met.
std::vector<int32_t> Sequence_GetObjects(const CSequence* sequence) {
    std::vector<int32_t> out;
    if (sequence != nullptr) CollectObjects(sequence->lastTrack, out, 0);
    return out;
}
