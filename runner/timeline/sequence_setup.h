// Preparing a sequence instance's per-key states before its first evaluation, and handing
// the instances it drives back to the game. The walks visit every track reachable from a
// sequence (children, clip-mask parts, nested sequences) with the evaluation stack holding
// the path to each key, so a key reached along two paths gets two states.
#pragma once

#include <cstdint>

struct CSequenceBaseTrack;
struct CSequenceInstance;

// objectFilter: an object index, -3 for every object, -1 for none. replacement: an
// instance id when 10000 or more, else an object index. layer: a layer id, or -1 to create
// at depth 0.
constexpr int32_t SEQUENCE_OVERRIDE_ALL = -3;
constexpr int32_t SEQUENCE_INSTANCE_ID_BASE = 10000;

// Binds or creates the instances of the instance keys under lastTrack (the caller pushed
// the sequence).
void SequenceInstance_SetupInstances(CSequenceInstance* instance, CSequenceBaseTrack* lastTrack,
                                     int32_t objectFilter, int32_t replacement, int32_t layer);
// Makes an emitter and an audio state for every audio key under lastTrack.
void SequenceInstance_SetupEmitters(CSequenceInstance* instance, CSequenceBaseTrack* lastTrack);
// flag true: every live instance of instanceStates is driven by the sequence again (flag
// 0x20000 and the owner link); false: handed back (both cleared).
void SequenceInstance_SetInstancesInSequence(CSequenceInstance* instance, bool flag);

// Stops every sound of the audio states (sound ids -1), keeping the emitters.
void SequenceInstance_StopSounds(CSequenceInstance* instance);
// Stops every sound, frees every emitter and empties the audio states.
void SequenceInstance_ReleaseAudio(CSequenceInstance* instance);
// The instances of instanceStates lose the sequence flags and owner link; those the
// sequence created are destroyed with their Destroy and Clean Up events.
void SequenceInstance_ReleaseInstances(CSequenceInstance* instance);
