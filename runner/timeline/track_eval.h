// Track evaluation: a sequence's track tree at a head position becomes a tree of
// evaluation nodes (parameters and accumulated transforms, drawn by the layer and read by
// scripts), sounds started and steered on the keys' emitters, the instances of instance
// tracks moved and animated, and nested sequences evaluated at their own local time.
#pragma once

#include <cstdint>

struct CLayerElement;
struct CSequence;
struct CSequenceBaseTrack;
struct CSequenceInstance;
struct TrackEvalNode;
struct QBObjectBase;

// What stays the same across one instance's evaluation.
struct TrackEvalContext {
    CSequenceInstance* instance = nullptr;
    const CLayerElement* element = nullptr;  // null: no element (tests, scripts)
    double fps = 60.0;                        // game speed in frames per second
};

// Evaluates the sibling list ending at lastTrack (walked backwards) into the node list
// starting at *nodeSlot. parentObject owns the nodes (the instance, or the parent node);
// matrix is the accumulated parent transform (16 floats, restored on return).
void SequenceInstance_EvaluateTracks(const TrackEvalContext& ctx, CSequence* sequence, TrackEvalNode** nodeSlot,
                                     QBObjectBase* parentObject, float* matrix, CSequenceBaseTrack* parentTrack,
                                     CSequenceBaseTrack* lastTrack, float head, float previousHead, float direction,
                                     bool force);
