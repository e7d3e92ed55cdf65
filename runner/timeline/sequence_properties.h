// The script-visible properties of sequence objects: each class's prototype of getter and
// setter pairs, built once and shared. A scalar property refuses an array index; array
// properties are written whole only; an out-of-range enumerated value goes to the debug
// console and is dropped.
#pragma once

struct CKeyframeBase;
struct IKeyframeStore;
struct CSequence;
struct CSequenceBaseTrack;
struct CSequenceInstance;
struct CTrackKeyBase;
struct TrackEvalNode;

void SequenceProperties_Setup(CSequence* sequence);
void SequenceInstanceProperties_Setup(CSequenceInstance* instance);
// By the track's type (clip-mask, colour and real tracks have their own lists).
void TrackProperties_Setup(CSequenceBaseTrack* track);
void KeyframeProperties_Setup(CKeyframeBase* keyframe);
// A store's own member "keyframes" (stores have no prototype of their own).
void KeyframeStoreProperties_Setup(IKeyframeStore* store);
// By the key data's class text.
void KeyDataProperties_Setup(CTrackKeyBase* data);
void EvalNodeProperties_Setup(TrackEvalNode* node);
