/*
 * Evaluates a sequence's tracks at one head position and applies the results to nodes, sounds,
 * instances and particle systems. SequenceInstance_EvaluateTracks drives the rest: for each track
 * it finds a node, evaluates parameters, builds the matrix, merges in the parent's values and
 * dispatches on the track type. Nested sequences and child tracks recurse into it with the same
 * matrix buffer, which each track restores when done. The sequence stack holds the path being
 * visited, and that path finds the instance's audio and instance states.
 */
#include "timeline/track_eval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code/gc.h"
#include "graphics_api/matrix.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "particle/particle_system.h"
#include "particle/particle_update.h"
#include "room/layer.h"
#include "sound/audio_emitter.h"
#include "sound/audio_properties.h"
#include "sound/audio_voice.h"
#include "sprite/sprite.h"
#include "timeline/eval_node.h"
#include "timeline/parameter_track.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_stack.h"

namespace {

constexpr uint32_t kBitPosition = 0x4000;
constexpr uint32_t kBitRotation = 0x100;
constexpr uint32_t kBitScale = 0x8000;
constexpr uint32_t kBitMultiply = 0x400;
constexpr uint32_t kBitAdd = 0x200;
constexpr uint32_t kBitImageSpeed = 0x20000;
constexpr uint32_t kBitImageIndex = 0x40000;
constexpr uint32_t kElementAngle = 0x100;
constexpr uint32_t kElementPosition = 0x4000;
constexpr uint32_t kElementScale = 0x8000;

// The store a track's keys come from (a link to a track of the same type, else its own).
IKeyframeStore* StoreOf(CSequenceBaseTrack* track) {
    // Only a linked track of the same type may supply the store, because callers cast the result
    // to the key store of their own track type.
    CSequenceBaseTrack* linked = Track_GetLinked(track);
    if (linked == nullptr || linked->type != track->type) linked = track;
    return linked->KeyframeStore();
}

// The key covering t and the sequence length it is searched with.
int32_t KeyAt(IKeyframeStore* store, float t, float length) {
    return store != nullptr && store->GetKeyCount() > 0 ? store->FindKeyAt(t, length) : -1;
}

// Maps a time by loop mode: 0 clamps, 1 wraps, 2 runs back and forth, and other values pass t
// through. direction is written only in mode 2 with a positive length, so callers must set it
// beforehand.
float WrapLocal(float t, float length, int32_t loopMode, float* direction) {
    switch (loopMode) {
        case 0: return std::clamp(t, 0.0f, std::max(length, 0.0f));
        case 1:
            if (length <= 0.0f) return t;
            // fmod keeps the sign of t, so length is added and the remainder taken again: t = -3
            // with length 10 gives -3, then 7.
            return std::fmod(std::fmod(t, length) + length, length);
        case 2: {
            if (length <= 0.0f) return t;
            const float a = std::fabs(t);
            const float r = std::fmod(a, length);
            // n counts completed passes, and an odd count means the return leg: t = 13 with length
            // 10 gives r = 3 and n = 1, so the result is 7 and the direction -1.
            const auto n = static_cast<int64_t>(a / length);
            if ((n & 1) != 0) {
                if (direction != nullptr) *direction = -1.0f;
                return length - r;
            }
            if (direction != nullptr) *direction = 1.0f;
            return r;
        }
        default: return t;
    }
}

// ---- Graphic ------------------------------------------------------------------------------

// changed: the node's parameters were evaluated afresh this time, which reset its origin;
// the sprite's origin is added only then, or a node whose head stands still would gain it
// once more every step.
void GraphicTrack_Evaluate(const TrackEvalContext& ctx, TrackEvalNode* node, CSequenceBaseTrack* track,
                           float head, float previousHead, float length, bool changed) {
    node->spriteIndex = -1;
    IKeyframeStore* store = StoreOf(track);
    const int32_t k = KeyAt(store, head, length);
    if (k < 0) return;
    auto* data = static_cast<CGraphicTrackKey*>(store->Key(k)->FirstData());
    if (data == nullptr) return;
    const CSprite* sprite = Sprite_Get(data->spriteIndex);
    if (sprite == nullptr) return;
    node->spriteIndex = data->spriteIndex;
    if (changed && (node->localFlags & NODE_KEEP_XORIGIN) == 0) node->xorigin += static_cast<float>(sprite->xOrigin);
    if (changed && (node->localFlags & NODE_KEEP_YORIGIN) == 0) node->yorigin += static_cast<float>(sprite->yOrigin);
    const CSequence* shown = sprite->sequence;
    if (shown == nullptr || (node->localFlags & NODE_HAS_IMAGE_INDEX) != 0 || sprite->frameCount < 2) return;
    // The sprite's own sequence runs at its own speed against the outer head: frames per
    // second against the game speed, or frames per game frame.
    const float rate = shown->playbackSpeedType == 0 ? 1.0f : static_cast<float>(ctx.fps);
    // Time counts from the key's start and stops at its length: with a key at 20 that is 40 long,
    // a head of 75 gives 40, not 55, before the rate is applied.
    float t = std::clamp(head - store->Key(k)->frame, 0.0f, store->GetKeyLength(k, length)) * rate;
    if ((node->localFlags & NODE_HAS_IMAGE_SPEED) != 0 && node->imagePosition >= 0.0f)
        t = node->imagePosition * rate;
    t = WrapLocal(t, shown->length, shown->loopmode, nullptr);
    if (shown->lastTrack != nullptr && shown->lastTrack->type == TRACK_SPRITE_FRAMES) {
        auto* frames = static_cast<CKeyFrameStore<CSpriteFramesTrackKey>*>(shown->lastTrack->KeyframeStore());
        node->imageindex = SpriteFramesStore_GetFrameAt(*frames, t, shown->length);
        Sequence_QueueCrossedMessages(shown, ctx.instance->id, ctx.fps, shown->playbackSpeed,
                                      ctx.instance->headDirection, previousHead, t);
    }
}

// ---- Audio --------------------------------------------------------------------------------

void AudioTrack_Evaluate(const TrackEvalContext& ctx, CSequence* sequence, TrackEvalNode* node,
                         CSequenceBaseTrack* track, const float* matrix, float head, float previousHead,
                         float direction) {
    node->emitterIndex = node->soundIndex = -1;
    CSequenceInstance* inst = ctx.instance;
    auto* store = static_cast<CKeyFrameStore<CAudioTrackKey>*>(StoreOf(track));
    if (store == nullptr) return;
    // Pausing, finishing or hiding the track makes active -1, so the loop below takes the stop
    // branch for each key and silences what was playing.
    const bool silent = inst->paused || inst->finished || !track->IsVisible();
    const int32_t active = silent ? -1 : KeyAt(store, head, sequence->length);
    const float gain = inst->volume * node->gain * sequence->volume;
    // All keys are visited, not only the active one, because a key the head has just left may
    // still have a sound to stop.
    for (int32_t k = 0; k < store->GetKeyCount(); ++k) {
        Keyframe<CAudioTrackKey>* key = store->TypedKey(k);
        SequenceStackScope keyScope(key);
        for (const auto& entry : key->channels.Entries()) {
            CAudioTrackKey* data = entry.second;
            if (data == nullptr) continue;
            SequenceStackScope dataScope(data);
            const auto path = SequenceStack_View();
            // The path on the stack selects the state, so the same key reached through two
            // different nestings has two states. Nothing is created here: a path without a state
            // is skipped.
            const int32_t slot = inst->audioStates.FindHashed(PathKey_Hash(path), path);
            if (slot < 0) continue;
            AudioKeyState& state = inst->audioStates.At(slot).value;
            if (k != active) {
                if (state.soundId != -1) Audio_StopSound(state.soundId);
                state.soundId = -1;
                continue;
            }
            // A reversal or a jump back (a loop wrap) restarts the sound from the key.
            if (state.soundId != -1 && (static_cast<float>(state.direction) * direction <= 0.0f ||
                                        (head - previousHead) * static_cast<float>(state.direction) <= 0.0f)) {
                Audio_StopSound(state.soundId);
                state.soundId = -1;
            }
            if (state.soundId == -1) {
                state.direction = static_cast<int32_t>(direction);
                const int32_t voice = Audio_PlaySound(
                    AudioPlayParams::OnEmitter(state.emitterId, data->soundIndex, 0.0f, data->playbackMode == 0));
                if (voice < 0) {
                    node->emitterIndex = state.emitterId;
                    continue;
                }
                state.soundId = voice;
                // A sound joined midway starts at the matching place. Forwards, that is the
                // distance from the key's start; backwards, from its last frame: a key at 10 of
                // length 20 with the head at 25 gives 20 - 1 + 10 - 25 = 4. max keeps a head
                // beyond the last frame from giving a negative offset.
                float offset = state.direction > 0 ? head - key->frame
                                                   : std::max(0.0f, store->GetKeyLength(k, sequence->length) - 1.0f +
                                                                        key->frame - head);
                const float rate = sequence->playbackSpeed * inst->speedScale;
                // Converts frames at the effective speed: 45 frames with playbackSpeed 30 and
                // speedScale 1 become 1.5. The test keeps a zero rate out of the division.
                if (rate > 0.0f) offset /= rate;
                Audio_SetTrackPosition(voice, offset);
            }
            if (Audio_EmitterExists(state.emitterId)) {
                Audio_EmitterSetGain(state.emitterId, gain);
                Audio_EmitterSetPitch(state.emitterId, node->pitch);
                Audio_EmitterSetPosition(state.emitterId, matrix[12], matrix[13], 0.0f);
            }
            node->emitterIndex = state.emitterId;
            node->soundIndex = state.soundId;
        }
    }
}

// ---- Instance -----------------------------------------------------------------------------

struct Decomposed {
    float angle, xscale, yscale, x, y;
};

// Splits the accumulated matrix into values an instance can hold. The angle is in degrees with the
// sign reversed, so m[0] = 0 and m[1] = -1 give 90. The scales are row lengths and so never
// negative; mirroring has to be recovered separately.
Decomposed Decompose(const float* m, float nodeRotation) {
    Decomposed d{std::atan2(m[1], m[0]) * -57.295776f, std::sqrt(m[0] * m[0] + m[1] * m[1]),
                 std::sqrt(m[4] * m[4] + m[5] * m[5]), m[12], m[13]};
    // A negative determinant means a mirrored axis, but not which one. If the angle agrees with
    // the node's rotation the flip goes to y; otherwise it goes to x and the angle turns by 180.
    // With rotation 0, m[0] = -2, m[1] = 0 and m[5] = 1, the raw angle is -180, so the result is
    // -360, the same direction as 0, with xscale -2.
    if (m[0] * m[5] - m[1] * m[4] < 0.0f) {
        if (std::fabs(d.angle - nodeRotation) > 0.0001f) {
            d.angle -= 180.0f;
            d.xscale = -d.xscale;
        } else {
            d.yscale = -d.yscale;
        }
    }
    return d;
}

// Writes the active key's pose onto a live instance. Apart from visibility, a property is touched
// only when a parameter, the element or its layer calls for it, so other values set on the
// instance stay as they are.
void DriveInstance(const TrackEvalContext& ctx, CSequence* sequence, TrackEvalNode* node, CInstance* target,
                   const Decomposed& d) {
    const CLayerElement* el = ctx.element;
    const uint32_t changed = el != nullptr ? el->changeFlags : 0;
    const bool layerOffset = el != nullptr && el->layer != nullptr && (el->layer->x != 0.0f || el->layer->y != 0.0f);
    node->instanceID = target->id;
    target->SetVisible(true);
    if ((node->paramFlags & kBitPosition) != 0 || (changed & kElementPosition) != 0 || layerOffset)
        target->SetPosition(d.x, d.y);
    if ((node->paramFlags & kBitRotation) != 0 || (changed & kElementAngle) != 0) target->SetImageAngle(d.angle);
    if ((node->paramFlags & kBitScale) != 0 || (changed & kElementScale) != 0) {
        target->SetImageXScale(d.xscale);
        target->SetImageYScale(d.yscale);
    }
    const uint32_t blend = el != nullptr ? el->blend : 0xFFFFFFFFu;
    const float alpha = el != nullptr ? el->alpha : 1.0f;
    if ((node->paramFlags & kBitMultiply) != 0 || (blend & 0xFFFFFFu) != 0xFFFFFFu || alpha != 1.0f) {
        const bool white = (blend & 0xFFFFFFu) == 0xFFFFFFu;
        uint32_t colour = 0;
        for (int32_t c = 0; c < 3; ++c) {
            const float factor = white ? 1.0f : static_cast<float>((blend >> (8 * c)) & 0xFFu) / 255.0f;
            // Each channel is scaled to 0-255, cut down to a whole number and packed 8 bits apart:
            // a multiplier of 0.5 under a white blend gives 127.5 and so 127.
            colour |= (static_cast<uint32_t>(node->colormultiply[c] * factor * 255.0f) & 0xFFu) << (8 * c);
        }
        target->SetImageBlend(colour);
        target->SetImageAlpha(alpha * node->colormultiply[3]);
    }
    if ((node->paramFlags & kBitImageSpeed) != 0) {
        target->imageSpeed = node->imagespeed;
        const CSprite* sprite = Sprite_Get(target->spriteIndex);
        if ((node->paramFlags & kBitImageIndex) == 0 && sprite != nullptr && sprite->sequence != nullptr &&
            node->imagePosition >= 0.0f && sequence->playbackSpeed != 0.0f) {
            const CSequence* shown = sprite->sequence;
            // Converts outer frames into frames of the sprite's sequence: with type 0, a sprite
            // speed of 15 and an outer speed of 60, the rate is 0.25, so imagePosition 40 lands at
            // 10.
            const float rate = shown->playbackSpeedType == 0
                                   ? shown->playbackSpeed / sequence->playbackSpeed
                                   : shown->playbackSpeed * static_cast<float>(ctx.fps) / sequence->playbackSpeed;
            const float p = WrapLocal(node->imagePosition * rate, shown->length, shown->loopmode, nullptr);
            if (shown->lastTrack != nullptr && shown->lastTrack->type == TRACK_SPRITE_FRAMES) {
                auto* frames = static_cast<CKeyFrameStore<CSpriteFramesTrackKey>*>(shown->lastTrack->KeyframeStore());
                const int32_t fk = frames->FindKeyAt(p, shown->length);
                const auto* fd = fk >= 0 ? static_cast<CSpriteFramesTrackKey*>(frames->Key(fk)->FirstData()) : nullptr;
                target->imageIndex = fd != nullptr ? static_cast<float>(fd->imageIndex) : -1.0f;
            }
        }
    }
    if ((node->paramFlags & kBitImageIndex) != 0) target->imageIndex = node->imageindex;
}

void InstanceTrack_Evaluate(const TrackEvalContext& ctx, CSequence* sequence, TrackEvalNode* node,
                            CSequenceBaseTrack* track, const float* matrix, float head) {
    node->instanceID = -4;
    CSequenceInstance* inst = ctx.instance;
    auto* store = static_cast<CKeyFrameStore<CInstanceTrackKey>*>(StoreOf(track));
    if (store == nullptr) return;
    const Decomposed d = Decompose(matrix, node->rotation);
    const int32_t active = KeyAt(store, head, sequence->length);
    for (int32_t k = 0; k < store->GetKeyCount(); ++k) {
        Keyframe<CInstanceTrackKey>* key = store->TypedKey(k);
        SequenceStackScope keyScope(key);
        for (const auto& entry : key->channels.Entries()) {
            if (entry.second == nullptr) continue;
            SequenceStackScope dataScope(entry.second);
            const auto path = SequenceStack_View();
            const int32_t slot = inst->instanceStates.FindHashed(PathKey_Hash(path), path);
            if (slot < 0) continue;
            const int32_t id = inst->instanceStates.At(slot).value.instanceId;
            CInstance* target = id >= 0 ? Instance_FindById(id) : nullptr;
            if (target == nullptr || (target->instanceFlags & INSTANCE_FLAG_DELETED) != 0) continue;
            target->instanceFlags |= INSTANCE_FLAG_OWNED_B | INSTANCE_FLAG_OWNED_C;
            target->owner = inst;
            GC_WriteBarrier(target, inst);
            if (k != active) {
                // An instance whose key the head is not on is hidden, not destroyed; DriveInstance
                // shows it again when its key becomes active.
                target->SetVisible(false);
                continue;
            }
            DriveInstance(ctx, sequence, node, target, d);
        }
    }
}

// ---- Particles ----------------------------------------------------------------------------

// The system the layer made for the track is stepped with the sequence; when the head
// wrapped, its burst emitters burst again.
void ParticleTrack_Evaluate(const TrackEvalContext& ctx, CSequence* sequence, CSequenceBaseTrack* track,
                            float head) {
    IKeyframeStore* store = StoreOf(track);
    const int32_t k = KeyAt(store, head, sequence->length);
    if (k < 0 || store->Key(k)->FirstData() == nullptr) return;
    // The system is found by track id alone, unlike sounds and instances, which are found by path.
    const int32_t* system = ctx.instance->particleStates.FindValue(track->id);
    if (system == nullptr || !ParticleSystem_Exists(*system)) return;
    if (ctx.instance->wrapped) {
        const CParticleSystem* s = ParticleSystem_Get(*system);
        for (int32_t e = 0; e < s->EmitterCount(); ++e) {
            const CParticleEmitter* emitter = ParticleEmitter_Get(*system, e);
            if (emitter != nullptr && emitter->exists != 0 && emitter->mode == 1 && emitter->number != 0)
                ParticleEmitter_Burst(*system, e, emitter->streamType, emitter->number);
        }
    }
    ParticleSystem_Update(*system);
}

// ---- Nested sequences ---------------------------------------------------------------------

void SequenceTrack_Evaluate(const TrackEvalContext& ctx, CSequence* outer, TrackEvalNode* node,
                            CSequenceBaseTrack* track, float* matrix, float head, float previousHead, float direction,
                            bool evaluationMode, bool changed) {
    // Origin mode adds the nested origin only onto an origin this evaluation reset (as
    // graphic tracks do).
    if (!evaluationMode && !changed) return;
    // Called twice per track: first with evaluationMode false, to add the nested origin before the
    // matrix is built, then with true, to evaluate the nested tracks under the finished matrix.
    // Only the second call clears these fields, so none stays set when no key covers the head.
    if (evaluationMode) {
        node->sequenceID = -1;
        node->sequence = nullptr;
    }
    auto* store = static_cast<CKeyFrameStore<CSequenceTrackKey>*>(StoreOf(track));
    if (store == nullptr || store->GetKeyCount() == 0) return;
    float speed = outer->playbackSpeed;
    float dir = direction;
    if (speed < 0.0f) {
        speed = -speed;
        dir = -dir;
    }
    KeyRuns runs;
    store->FindKeysInRange(outer->loopmode, speed, outer->length, previousHead, head, dir, &runs, false, false);
    for (int32_t r = 0; r < 2; ++r) {
        if (runs.starts[r] < 0) continue;
        const int32_t step = runs.starts[r] <= runs.ends[r] ? 1 : -1;
        for (int32_t k = runs.starts[r];; k += step) {
            Keyframe<CSequenceTrackKey>* key = store->TypedKey(k);
            CSequenceTrackKey* data = key->channels.First();
            CSequence* nested = data != nullptr ? Sequence_Get(data->sequence) : nullptr;
            if (nested != nullptr) {
                SequenceStackScope keyScope(key);
                SequenceStackScope dataScope(data);
                SequenceStackScope nestedScope(nested);
                // A stretched key lasts until the next key or, for the last one, the end of the
                // outer sequence: keys at 10 and 50 give the first a span of 40.
                float span = key->length;
                if (key->stretch)
                    span = (k + 1 < store->GetKeyCount() ? store->Key(k + 1)->frame : outer->length) - key->frame;
                // The search range may include keys the head has merely passed, so only one under
                // the head counts. The head is cut to a whole frame: a key at 10 with span 5
                // covers 10 up to just below 15.
                const float whole = std::trunc(head);
                if (whole >= key->frame && whole < key->frame + span) {
                    if (!evaluationMode) {
                        if ((node->localFlags & NODE_KEEP_XORIGIN) == 0) node->xorigin += nested->xorigin;
                        if ((node->localFlags & NODE_KEEP_YORIGIN) == 0) node->yorigin += nested->yorigin;
                    } else {
                        node->sequenceID = nested->id;
                        node->sequence = nested;
                        GC_WriteBarrier(node, nested);
                        float p = nested->playbackSpeed;
                        // With type 0, p is nested frames per outer frame: nested 60 and outer 30
                        // give 2, so 5 frames into the key is nested frame 10.
                        if (outer->playbackSpeedType == 0) p = outer->playbackSpeed != 0.0f ? p / outer->playbackSpeed : 1.0f;
                        const float end = key->frame + span;
                        const float n = (std::clamp(head, key->frame, end) - key->frame) * p;
                        // Clamping puts a previous head from before the key at its start: key at
                        // 20, previous head 18, head 22 and p = 1 give n = 2 and n0 = 0.
                        const float n0 = (std::clamp(previousHead, key->frame, end) - key->frame) * p;
                        float localDir = head < previousHead ? -1.0f : 1.0f;
                        const float local = WrapLocal(n, nested->length, nested->loopmode, &localDir);
                        // WrapLocal may have reversed localDir on the return leg of a
                        // back-and-forth sequence. changed is passed as force, so nested nodes are
                        // evaluated again whenever this node was.
                        SequenceInstance_EvaluateTracks(ctx, nested, &node->activeTracks, node, matrix, track,
                                                        nested->lastTrack, local, n0, localDir, changed);
                    }
                }
            }
            if (k == runs.ends[r]) break;
        }
    }
}

// ---- Inheritance --------------------------------------------------------------------------

void Inherit(TrackEvalNode* node, const TrackEvalNode* parent) {
    // own is read before paramFlags is widened, since take and both must see which bits the node
    // had itself. The merged flags also carry the parent's position, rotation and scale bits, so
    // DriveInstance moves an instance whose group is animated even if its own track is not.
    const uint32_t own = node->paramFlags;
    const uint32_t theirs = parent->paramFlags;
    node->paramFlags = own | theirs;
    // A value set only by the parent is copied, one set by both is combined by product or sum, and
    // one set only by the node stays. Gains of 0.5 above and 0.8 here give 0.4; image indices 2
    // and 3 give 5.
    const auto take = [&](uint32_t bit) { return (theirs & bit) != 0 && (own & bit) == 0; };
    const auto both = [&](uint32_t bit) { return (theirs & bit) != 0 && (own & bit) != 0; };
    for (int32_t c = 0; c < 4; ++c) {
        if (take(kBitMultiply)) node->colormultiply[c] = parent->colormultiply[c];
        if (both(kBitMultiply)) node->colormultiply[c] *= parent->colormultiply[c];
        if (take(kBitAdd)) node->coloradd[c] = parent->coloradd[c];
        if (both(kBitAdd)) node->coloradd[c] += parent->coloradd[c];
    }
    struct Product {
        uint32_t bit;
        float TrackEvalNode::*field;
    };
    static const Product kProducts[] = {{0x20, &TrackEvalNode::gain},
                                        {0x40, &TrackEvalNode::pitch},
                                        {0x80, &TrackEvalNode::falloff},
                                        {kBitImageSpeed, &TrackEvalNode::imagespeed}};
    for (const Product& p : kProducts) {
        if (take(p.bit)) node->*p.field = parent->*p.field;
        if (both(p.bit)) node->*p.field *= parent->*p.field;
    }
    if (take(kBitImageIndex)) node->imageindex = parent->imageindex;
    if (both(kBitImageIndex)) node->imageindex += parent->imageindex;
}

// The node in slot, made when there is none; holder is the object the slot belongs to.
TrackEvalNode* NodeFor(TrackEvalNode** slot, QBObjectBase* parentObject, QBObjectBase* holder) {
    TrackEvalNode* node = *slot;
    if (node != nullptr) return node;
    node = new TrackEvalNode();
    if (parentObject->objectKind == OBJECT_KIND_TRACK_EVAL_NODE) {
        node->parent = static_cast<TrackEvalNode*>(parentObject);
        GC_WriteBarrier(node, parentObject);
    }
    *slot = node;
    // The barrier names holder, not parentObject, because for every track after the first the slot
    // is the next field of the previous sibling's node.
    GC_WriteBarrier(holder, node);
    return node;
}

}  // namespace

// The order within a track matters: parameters, origin, matrix, inheritance, work by type, then
// children, as later stages read what earlier ones wrote. Nodes are matched to tracks by position
// in the list, so a node can pass to another track when one is switched on or off.
void SequenceInstance_EvaluateTracks(const TrackEvalContext& ctx, CSequence* sequence, TrackEvalNode** nodeSlot,
                                     QBObjectBase* parentObject, float* matrix, CSequenceBaseTrack* parentTrack,
                                     CSequenceBaseTrack* lastTrack, float head, float previousHead, float direction,
                                     bool force) {
    // A sequence that nests itself would recurse without end; the path length bounds it.
    if (SequenceStack_Count() > 4096) return;
    TrackEvalNode** slot = nodeSlot;
    QBObjectBase* holder = parentObject;  // the owner of *slot
    for (CSequenceBaseTrack* track = lastTrack; track != nullptr; track = track->prev) {
        if (Track_IsParameter(track) || !track->IsEnabled()) continue;
        SequenceStackScope trackScope(track);
        TrackEvalNode* node = NodeFor(slot, parentObject, holder);
        if (node->track != track) {
            node->track = track;
            GC_WriteBarrier(node, track);
        }
        TrackEvalNode* parent = node->parent;
        bool changed = false;
        // A head that has not moved keeps the old parameters unless force is set, as it is when
        // the enclosing node changed, since this node's values build on its parent's.
        if (force || head != node->lastEvalHead) {
            const uint32_t mask = parent == nullptr ? 0xFFFFFFFFu : (~parent->paramFlags | parent->inheritMask);
            Track_EvaluateParameters(track, head, sequence->length, node, mask);
            node->lastEvalHead = head;
            changed = true;
        }
        if (track->type == TRACK_GRAPHIC) GraphicTrack_Evaluate(ctx, node, track, head, previousHead, sequence->length, changed);
        if (track->type == TRACK_SEQUENCE)
            SequenceTrack_Evaluate(ctx, sequence, node, track, matrix, head, previousHead, direction, false, changed);
        if (changed) {
            TrackEvalNode_BuildMatrix(node);
            if (parent != nullptr) {
                if ((parentTrack == nullptr || (parentTrack->traits & 1) == 0) &&
                    (parent->xorigin != 0.0f || parent->yorigin != 0.0f)) {
                    node->matrix[12] += parent->xorigin;
                    node->matrix[13] += parent->yorigin;
                }
                // Runs only after a fresh evaluation: on an unchanged node the merged flags would
                // count as its own, and the parent's factors would be multiplied in once more.
                Inherit(node, parent);
            }
        }
        float saved[16];
        std::memcpy(saved, matrix, sizeof saved);
        // Done even for an unchanged node, because the incoming matrix may differ. saved is the
        // input here and later puts the parent's transform back, so the next sibling does not
        // start from this track's.
        Matrix_Multiply(matrix, node->matrix, saved);
        switch (track->type) {
            case TRACK_AUDIO:
                AudioTrack_Evaluate(ctx, sequence, node, track, matrix, head, previousHead, direction);
                break;
            case TRACK_SEQUENCE:
                SequenceTrack_Evaluate(ctx, sequence, node, track, matrix, head, previousHead, direction, true, changed);
                break;
            case TRACK_INSTANCE: InstanceTrack_Evaluate(ctx, sequence, node, track, matrix, head); break;
            case TRACK_PARTICLE: ParticleTrack_Evaluate(ctx, sequence, track, head); break;
            default: break;  // graphic, text, sprite frames, group and clip mask: drawn from the node
        }
        if (track->lastChild != nullptr)
            SequenceInstance_EvaluateTracks(ctx, sequence, &node->activeTracks, node, matrix, track, track->lastChild,
                                            head, previousHead, direction, changed);
        std::memcpy(matrix, saved, sizeof saved);
        slot = &node->next;
        holder = node;
    }
}
