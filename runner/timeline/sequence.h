// Sequence assets (object kind 8) and the sequence table, and the data model of a sequence
// instance (object kind 9) that plays one. A sequence in the table is kept alive by the
// object container, with everything it marks: its message and moment stores and its
// top-level tracks (walked from the last). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "timeline/keyframe_store.h"
#include "timeline/sequence_base.h"
#include "timeline/sequence_instance_state.h"
#include "timeline/sequence_track.h"

// Event kinds of the data file's event bindings and the member each one sets.
constexpr int32_t SEQUENCE_EVENT_KIND_COUNT = 7;
extern const char* const kSequenceEventMembers[SEQUENCE_EVENT_KIND_COUNT];

struct TrackEvalNode;

struct CSequence : CSequenceBaseClass {
    int32_t id = 0;  // slot in the sequence table
    std::optional<std::string> name;
    int32_t loopmode = 0;  // 0 play once, 1 loop, 2 ping-pong
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;  // 0 frames per second, 1 per game frame
    float length = 0.0f;
    float xorigin = 0.0f, yorigin = 0.0f;
    float volume = 1.0f;
    bool fromDataFile = false;
    CKeyFrameStore<CMessageEventKey>* messageEventKeyframes;
    CKeyFrameStore<CMomentEventKey>* momentKeyframes;
    CSequenceBaseTrack* lastTrack = nullptr;
    CSequenceBaseTrack* firstTrack = nullptr;
    int32_t eventBindingCount = 0;
    std::map<int32_t, int32_t> eventBindings;  // event kind -> function index

    // The defaults, the eight event members (each the real -1) and two empty stores.
    CSequence();

    // Appends a top-level track (write barriers).
    void AppendTrack(CSequenceBaseTrack* track);

    bool Mark(uint32_t* bitmap, int32_t capacity) override;
};

// What a playing sequence keeps. Its track-state maps and evaluation nodes come with
// playback.
struct CSequenceInstance : CSequenceBaseClass {
    int32_t id = -1;
    int32_t sequence = -1;  // index of the played sequence
    float headPosition = 0.0f, lastHeadPosition = 0.0f;
    float headDirection = 1.0f, speedScale = 1.0f, volume = 1.0f;
    bool paused = false, finished = false, started = false, wrapped = false;
    int32_t elementID = -1;
    TrackEvalNode* activeTracks = nullptr;  // the node of the last top-level track, first
    AudioStateMap audioStates{8};
    InstanceStateMap instanceStates{8};
    ParticleStateMap particleStates{128};
    // Per particle track (by track id): the key data it last drew.
    StateMap<int32_t, const CTrackKeyBase*> particleKeys{128};

    CSequenceInstance();
    // Marks the played sequence when its slot is filled, and the evaluation nodes.
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    // Freed by the collector: its sounds stop and its emitters are freed.
    void ClearWeakRefs() override;
};

// ---- The sequence table --------------------------------------------------------------------

// Puts a sequence in the lowest empty slot (the table doubles when full, from 0 to 1), sets
// its id to the slot and keeps it alive; returns the slot.
int32_t Sequence_AddToTable(CSequence* sequence);
// Empties the sequence's slot and lets the collector have it; nothing when not in the table.
void Sequence_RemoveFromTable(CSequence* sequence);
// The sequence in slot index, or null.
CSequence* Sequence_Get(int32_t index);
// Slots of the table.
int32_t Sequence_TableCapacity();
// True when index names a filled slot.
bool Sequence_Exists(int32_t index);
// The id of the first sequence in slot order named text exactly; -1 when none.
int32_t Sequence_FindByName(const char* text);
// The name of the sequence in slot index, or null.
const char* Sequence_GetName(int32_t index);
// Empties the table (data loading starts with no sequences).
void Sequence_ResetTable();
