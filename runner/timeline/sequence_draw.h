// Drawing sequence elements: the element's transform about the sequence origin, the walk
// over the track tree in step with the evaluated nodes, and one drawing operation per kind
// of track (sprites, the instances a sequence made, particle systems, text, nested
// sequences and clip masks). Each track draws under its node's transform multiplied onto
// the renderer's world matrix, which is put back after every track.
//
// The path of sequences, tracks, keys and key data being drawn is kept on the sequence
// evaluation stack, so instance tracks find the instances their sequence made under the
// same path the evaluation keyed them by.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics_api/view.h"
#include "timeline/keyframe_store.h"

struct CLayer;
struct CLayerElement;
struct CSequence;
struct CSequenceBaseTrack;
struct CSequenceInstance;
struct TrackEvalNode;

// What stays the same while one element draws.
struct SequenceDrawContext {
    ViewRect view;
    CLayer* layer = nullptr;
    CLayerElement* element = nullptr;
    CSequenceInstance* instance = nullptr;
};

// Where a track list is drawn: its evaluated nodes, the heads and the sequence it belongs to.
struct SequenceDrawPosition {
    TrackEvalNode* nodes = nullptr;
    float head = 0.0f, lastHead = 0.0f, direction = 1.0f;
    CSequence* sequence = nullptr;
};

// The layer's drawing of one sequence element (installed as the layer's sequence hook):
// evaluates the element's instance for drawing, then draws its tracks. Nothing when the
// instance, its nodes or its sequence are missing.
void Layer_DrawSequence(const ViewRect& view, CLayer* layer, CLayerElement* element);
// A sequence's top-level tracks; outside a nested sequence the sequence origin is moved to 0.
void SequenceTracks_Draw(const SequenceDrawContext& ctx, const SequenceDrawPosition& at, bool nested);
// The sibling list ending at lastTrack, walked in step with at.nodes.
void SequenceTrackList_Draw(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                            CSequenceBaseTrack* lastTrack);

// One operation per kind of track; node is the track's evaluated node.
void SequenceTrack_DrawSprite(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                              CSequenceBaseTrack* track, TrackEvalNode* node);
void SequenceTrack_DrawInstance(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                                CSequenceBaseTrack* track, TrackEvalNode* node);
void SequenceTrack_DrawParticles(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                                 CSequenceBaseTrack* track, TrackEvalNode* node);
void SequenceTrack_DrawText(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                            CSequenceBaseTrack* track, TrackEvalNode* node);
void SequenceTrack_DrawSequence(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                                CSequenceBaseTrack* track, TrackEvalNode* node);
void SequenceTrack_DrawClipMask(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                                CSequenceBaseTrack* track, TrackEvalNode* node);

// The store a keyed track shows: that of the track it links to when that track is of the
// same type, else its own (null for a track without keys).
IKeyframeStore* SequenceDraw_Store(CSequenceBaseTrack* track);
template <class T>
CKeyFrameStore<T>* SequenceDraw_TypedStore(CSequenceBaseTrack* track) {
    return static_cast<CKeyFrameStore<T>*>(SequenceDraw_Store(track));
}
// The key of a keyed track under head in a sequence of that length (from the store above),
// or -1; *keyLength gets the key's span.
int32_t SequenceDraw_KeyAt(CSequenceBaseTrack* track, float head, float length, float* keyLength);
// The element's blend times the node's colour (multiply plus add) per channel, 0..255 each;
// and min(1, node alpha x element alpha), not below 0.
uint32_t SequenceDraw_Colour(uint32_t elementBlend, const TrackEvalNode* node);
float SequenceDraw_Alpha(float elementAlpha, const TrackEvalNode* node);
// The clip-mask nesting level (0 outside any mask) and the depth of the text clip stack; both
// are 0 again after every element.
int32_t SequenceDraw_ClipMaskLevel();
int32_t SequenceDraw_TextClipDepth();
