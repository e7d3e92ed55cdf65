/*
 * Draws a sequence element by walking its track tree and the evaluated node lists side by side.
 * Layer_DrawSequence evaluates the instance, sets the element transform and starts the walk;
 * SequenceTrackList_Draw then handles one sibling list, sending each track to the operation for
 * its type and recursing into its children. A nested sequence maps the head into its own time and
 * enters the same walk again. World matrix and evaluation path are both held by scope objects, so
 * they unwind on every return.
 */
#include "timeline/sequence_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics_api/matrix.h"
#include "room/layer.h"
#include "timeline/eval_node.h"
#include "timeline/parameter_track.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_stack.h"
#include "timeline/sequence_track.h"

namespace {

// Multiplies m onto the world matrix for its lifetime: world := m x world.
class WorldScope {
public:
    explicit WorldScope(const float* m) {
        GR_D3D_GetMatrix(MATRIX_WORLD, saved_);
        float world[16];
        Matrix_Multiply(world, m, saved_);
        GR_D3D_SetMatrix(MATRIX_WORLD, world);
    }
    ~WorldScope() { GR_D3D_SetMatrix(MATRIX_WORLD, saved_); }
    // A copy would put the saved matrix back a second time, over whatever was set since.
    WorldScope(const WorldScope&) = delete;
    WorldScope& operator=(const WorldScope&) = delete;

private:
    float saved_[16];
};

bool ElementIsTransformed(const CLayerElement& e) {
    return e.x != 0.0f || e.y != 0.0f || e.angle != 0.0f || e.xscale != 1.0f || e.yscale != 1.0f;
}

// Scale, then rotation, then the position: the element's content turns and scales about
// the point the sequence origin was moved to.
void ElementMatrix(const CLayerElement& e, float* out) {
    float scale[16], rotation[16], sr[16];
    Matrix_Identity(scale);
    scale[0] = e.xscale;
    scale[5] = e.yscale;
    Matrix_BuildRotationZ(rotation, e.angle);
    Matrix_Multiply(sr, scale, rotation);
    std::memcpy(out, sr, sizeof sr);
    // Added after the product, so the position itself is neither scaled nor turned: with xscale 2,
    // angle 0 and x 100, a content point at 5 lands at 2 * 5 + 100 = 110.
    out[12] += e.x;
    out[13] += e.y;
}

void DrawByKind(const SequenceDrawContext& ctx, const SequenceDrawPosition& at, CSequenceBaseTrack* track,
                TrackEvalNode* node) {
    switch (track->type) {
        case TRACK_GRAPHIC:
            SequenceTrack_DrawSprite(ctx, at, track, node);
            break;
        case TRACK_SEQUENCE:
            SequenceTrack_DrawSequence(ctx, at, track, node);
            break;
        case TRACK_CLIP_MASK:
            SequenceTrack_DrawClipMask(ctx, at, track, node);
            break;
        case TRACK_INSTANCE:
            SequenceTrack_DrawInstance(ctx, at, track, node);
            break;
        case TRACK_TEXT:
            SequenceTrack_DrawText(ctx, at, track, node);
            break;
        case TRACK_PARTICLE:
            SequenceTrack_DrawParticles(ctx, at, track, node);
            break;
        // Other types draw nothing of their own; the caller still walks their children.
        default:
            break;
    }
}

}  // namespace

void Layer_DrawSequence(const ViewRect& view, CLayer* layer, CLayerElement* element) {
    if (element == nullptr) return;
    // Comes before the checks below because it evaluates the nodes and heads that the drawing
    // reads.
    SequenceInstance_Update(element, true);
    CSequenceInstance* instance = SequenceManager::GetInstance(element->sequenceInstanceId);
    if (instance == nullptr || instance->activeTracks == nullptr) return;
    CSequence* sequence = Sequence_Get(instance->sequence);
    if (sequence == nullptr) return;
    const SequenceDrawContext ctx{view, layer, element, instance};
    const SequenceDrawPosition at{instance->activeTracks, instance->headPosition, instance->lastHeadPosition,
                                  instance->headDirection, sequence};
    SequenceStackScope path(sequence);
    if (!ElementIsTransformed(*element)) {
        SequenceTracks_Draw(ctx, at, false);
        return;
    }
    float m[16];
    ElementMatrix(*element, m);
    WorldScope world(m);
    SequenceTracks_Draw(ctx, at, false);
}

void SequenceTracks_Draw(const SequenceDrawContext& ctx, const SequenceDrawPosition& at, bool nested) {
    if (at.sequence == nullptr) return;
    if (nested || (at.sequence->xorigin == 0.0f && at.sequence->yorigin == 0.0f)) {
        SequenceTrackList_Draw(ctx, at, at.sequence->lastTrack);
        return;
    }
    float m[16];
    Matrix_Identity(m);
    // With origin (50, 20) the point (50, 20) moves to (0, 0) first and meets the element's matrix
    // after that, because this scope is entered inside the element's.
    m[12] = -at.sequence->xorigin;
    m[13] = -at.sequence->yorigin;
    WorldScope world(m);
    SequenceTrackList_Draw(ctx, at, at.sequence->lastTrack);
}

void SequenceTrackList_Draw(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                            CSequenceBaseTrack* lastTrack) {
    // A sequence that nests itself would recurse without end; the path length bounds it.
    if (SequenceStack_Count() > 4096) return;
    TrackEvalNode* node = at.nodes;
    for (CSequenceBaseTrack* track = lastTrack; track != nullptr; track = track->prev) {
        // Parameter tracks and disabled tracks were given no node.
        if (Track_IsParameter(track) || !track->IsEnabled()) continue;
        // A node list that does not match the tracks (keys edited since the evaluation)
        // is not drawn from.
        if (node == nullptr || node->track != track) return;
        TrackEvalNode* current = node;
        // Advanced before the visibility test: a hidden track still has a node, and leaving it in
        // place would make the next track mismatch and end the walk.
        node = node->next;
        if (!track->IsVisible()) continue;
        SequenceStackScope path(track);
        // The mask and subject are drawn by SequenceTrack_DrawClipMask, which finds them itself.
        // The recursion below reaches them a second time and must pass over them.
        if (track->type == TRACK_CLIP_MASK_MASK || track->type == TRACK_CLIP_MASK_SUBJECT) continue;
        WorldScope world(current->matrix);
        DrawByKind(ctx, at, track, current);
        // A sequence track's child nodes are the nested sequence's, drawn by it.
        if (track->lastChild != nullptr && track->type != TRACK_SEQUENCE) {
            // Only the node list changes; children share the parent's heads and sequence, and draw
            // under its matrix, which is still set.
            SequenceDrawPosition children = at;
            children.nodes = current->activeTracks;
            SequenceTrackList_Draw(ctx, children, track->lastChild);
        }
    }
}

IKeyframeStore* SequenceDraw_Store(CSequenceBaseTrack* track) {
    CSequenceBaseTrack* linked = Track_GetLinked(track);
    // SequenceDraw_TypedStore casts the result without a check, so the store of a linked track of
    // another type must not get through.
    if (linked == nullptr || linked->type != track->type) linked = track;
    return linked->KeyframeStore();
}

int32_t SequenceDraw_KeyAt(CSequenceBaseTrack* track, float head, float length, float* keyLength) {
    IKeyframeStore* store = SequenceDraw_Store(track);
    if (store == nullptr || store->GetKeyCount() == 0) return -1;
    const int32_t k = store->FindKeyAt(head, length);
    if (k >= 0 && keyLength != nullptr) *keyLength = store->GetKeyLength(k, length);
    return k;
}

uint32_t SequenceDraw_Colour(uint32_t elementBlend, const TrackEvalNode* node) {
    uint32_t out = 0;
    for (int32_t c = 0; c < 3; ++c) {
        const float blend = static_cast<float>((elementBlend >> (8 * c)) & 0xFFu);
        // The added colour is scaled by the blend too. A blend channel of 200 with multiply 0.5
        // and add 0.25 gives 200 * 0.75 = 150; a channel of 0 stays 0.
        const float v = std::clamp(blend * (node->colormultiply[c] + node->coloradd[c]), 0.0f, 255.0f);
        out |= static_cast<uint32_t>(v) << (8 * c);
    }
    return out;
}

float SequenceDraw_Alpha(float elementAlpha, const TrackEvalNode* node) {
    return std::max(0.0f, std::min(1.0f, node->colormultiply[3] * elementAlpha));
}

// ---- Nested sequences ---------------------------------------------------------------------

void SequenceTrack_DrawSequence(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                                CSequenceBaseTrack* track, TrackEvalNode* node) {
    auto* store = SequenceDraw_TypedStore<CSequenceTrackKey>(track);
    const int32_t k = SequenceDraw_KeyAt(track, at.head, at.sequence->length, nullptr);
    if (store == nullptr || k < 0) return;
    Keyframe<CSequenceTrackKey>* key = store->TypedKey(k);
    CSequenceTrackKey* data = key->channels.First();
    CSequence* nested = data != nullptr ? Sequence_Get(data->sequence) : nullptr;
    if (nested == nullptr) return;
    // Key, data and nested sequence go on the path in this order, below the track the list walk
    // pushed, and stay there until the nested tracks are drawn.
    SequenceStackScope keyPath(key);
    SequenceStackScope dataPath(data);
    SequenceStackScope nestedPath(nested);
    float length = key->length;
    // A stretched key runs to the next key, or to the sequence's end when it is the last. From
    // frame 10 with the next key at 40, the length is 30.
    if (key->stretch)
        length = (k + 1 < store->GetKeyCount() ? store->Key(k + 1)->frame : at.sequence->length) - key->frame;
    // The fraction is dropped first, so in that example a head of 39.9 still draws and 40 does
    // not.
    const float whole = std::trunc(at.head);
    if (whole < key->frame || whole >= key->frame + length) return;
    // Local time then runs from 0 to 29, and the previous head is held in that range even if it
    // was outside the key. For a key shorter than one frame, last falls below key->frame; the max
    // keeps the clamp bounds in order, as std::clamp requires.
    const float last = key->frame + length - 1.0f;
    const auto local = [&](float h) {
        return std::clamp(h, key->frame, std::max(key->frame, last)) - key->frame;
    };
    float speed = 1.0f;
    if (at.sequence->playbackSpeed != 0.0f) {
        // Converts parent frames to nested frames: a nested speed of 60 in a parent at 30 frames
        // per second gives 2, so local frame 12 becomes 24. A parent counted per game frame uses
        // the nested speed undivided, and a parent speed of 0 leaves the factor at 1.
        speed = nested->playbackSpeed;
        if (at.sequence->playbackSpeedType == 0) speed /= at.sequence->playbackSpeed;
    }
    if ((node->localFlags & NODE_HAS_IMAGE_SPEED) != 0) speed *= node->imagespeed;
    SequenceDrawPosition inner{node->activeTracks, local(at.head) * speed, local(at.lastHead) * speed,
                               at.head < at.lastHead ? -1.0f : 1.0f, nested};
    // The scaled head can pass the nested sequence's end, so it is wrapped before drawing. The two
    // flags are needed only for the call, and the previous head is not wrapped.
    bool finished = false, wrapped = false;
    Sequence_WrapHead(nested, &inner.head, &inner.direction, &finished, &wrapped);
    SequenceTracks_Draw(ctx, inner, true);
}
