// Sequence playback: the table of sequence instances (one per sequence element of a room
// layer), the step's sequence phase that advances every element's play head, wraps it by
// the loop mode, evaluates the tracks and queues the message and moment keys crossed, and
// the dispatch of those keys (broadcast messages with async_load holding a "sequence
// event" map; moments as calls of the key's function). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

struct CLayerElement;
struct CRoom;
struct CSequence;
struct CSequenceInstance;
struct CKeyframeBase;

// Element changedFlags bits set by the layer built-ins.
constexpr uint32_t SEQUENCE_ELEMENT_CHANGED_ANGLE = 0x100;
constexpr uint32_t SEQUENCE_ELEMENT_CHANGED_POSITION = 0x4000;
constexpr uint32_t SEQUENCE_ELEMENT_CHANGED_SCALE = 0x8000;
constexpr uint32_t SEQUENCE_ELEMENT_CHANGED_HEAD = 0x4000000;

// ---- The instance table ---------------------------------------------------------------

namespace SequenceManager {
// A new empty instance in the lowest empty slot (id set, kept alive); null when no slot.
CSequenceInstance* CreateInstance();
// Releases its instances, sounds and emitters, empties its slot and lets the collector
// have it. Nothing for an instance in no slot.
void DestroyInstance(CSequenceInstance* instance);
// The instance in slot id, or null.
CSequenceInstance* GetInstance(int32_t id);
int32_t InstanceCount();
// Empties the table without running any event (shutdown, tests).
void ResetInstances();
// Calls event method event_<name> of the instance's sequence (create 0, destroy 1,
// clean_up 12, step 3/0, step_begin 3/1, step_end 3/2) with the instance as self.
void PerformSequenceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype);
// The same for every running (not paused, not finished) instance of the room's sequence
// elements; also async_system (7/75) and broadcast_message (7/76).
void PerformEventAll(CRoom* room, int32_t type, int32_t subtype);
}  // namespace SequenceManager

// ---- Playback -------------------------------------------------------------------------

// The loop-mode step on a head of the sequence: clamps, wraps or reflects it (direction
// set to +-1 by a reflection); finished only for play-once at the end it moves toward.
void Sequence_WrapHead(const CSequence* sequence, float* head, float* direction, bool* finished, bool* wrapped);
// Head advance per step: playbackSpeed per game frame, or per second over the game speed.
float Sequence_SpeedPerStep(const CSequence* sequence, double fps);

// The step's sequence phase for the room (nothing for null).
void Sequence_UpdateAll(CRoom* room);
// Updates the instance of one sequence element; evaluateOnly re-evaluates a changed
// element without moving its head or queueing keys (the layer's drawing).
void SequenceInstance_Update(CLayerElement* element, bool evaluateOnly);
void SequenceInstance_Pause(CSequenceInstance* instance);
void SequenceInstance_Play(CSequenceInstance* instance);

// ---- Event queues ---------------------------------------------------------------------

struct SequenceQueuedKey {
    CKeyframeBase* key = nullptr;
    int32_t ownerId = -1;                  // element id (messages), owner id (sprite messages)
    CSequenceInstance* instance = nullptr;  // moments
};
const std::vector<SequenceQueuedKey>& Sequence_MessageQueue();
const std::vector<SequenceQueuedKey>& Sequence_MomentQueue();
const std::vector<SequenceQueuedKey>& Sprite_MessageQueue();

void SequenceInstance_QueueMessages(CSequenceInstance* instance, const CSequence* sequence, int32_t elementId,
                                    double fps);
void SequenceInstance_QueueMoments(CSequenceInstance* instance, const CSequence* sequence, double fps);
// The message keys of a sprite's sequence crossed from `from` to `to`, queued for the owner.
void Sequence_QueueCrossedMessages(const CSequence* sequence, int32_t ownerId, double fps, float speedScale,
                                   float direction, float from, float to);
// Broadcasts the queued messages: one map and one broadcast per message string.
void Sequence_DispatchEvents(CRoom* room);
// Calls the queued moments' functions.
void Sequence_DispatchMoments();
void Sprite_DispatchSequenceEvents(CRoom* room);
void Sprite_ClearSequenceEvents();

// The distinct object indices of the sequence's instance tracks (nested sequences too).
std::vector<int32_t> Sequence_GetObjects(const CSequence* sequence);
