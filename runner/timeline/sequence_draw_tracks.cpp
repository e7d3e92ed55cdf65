// The drawing of graphic, instance and particle tracks.
#include <algorithm>
#include <cmath>

#include "graphics/draw_layer.h"
#include "graphics_api/matrix.h"
#include "object/instance.h"
#include "object/instance_map.h"
#include "particle/particle_draw.h"
#include "particle/particle_layer.h"
#include "particle/particle_system.h"
#include "platform/time_source.h"
#include "room/layer.h"
#include "sprite/sprite.h"
#include "timeline/eval_node.h"
#include "timeline/sequence.h"
#include "timeline/sequence_draw.h"
#include "timeline/sequence_playback.h"
#include "timeline/sequence_stack.h"

namespace {

// Frames of the sprite per frame of the playing sequence.
float SpriteSpeedFactor(const CSprite& sprite, const CSequence& parent) {
    const double fps = TimeSource_GetFPS(&GameTimeSource);
    // A speed of type 0 already counts per second; other types count per game step and are
    // multiplied by the game's rate, so 0.5 at 60 steps per second becomes 30.
    const auto perSecond = [&](float speed, int32_t type) {
        return type == 0 ? static_cast<double>(speed) : static_cast<double>(speed) * fps;
    };
    // A sprite made from a sequence takes the ratio of both speeds in per-second terms: shown at
    // 15 inside a parent at 60 gives 0.25 sprite frames per parent frame. A parent at speed 0
    // would divide by zero, so the factor falls back to 1.
    if (const CSequence* shown = sprite.sequence) {
        const double outer = perSecond(parent.playbackSpeed, parent.playbackSpeedType);
        if (outer == 0.0) return 1.0f;
        return static_cast<float>(perSecond(shown->playbackSpeed, shown->playbackSpeedType) / outer);
    }
    const float speed = sprite.playbackSpeed == 0.0f ? 1.0f : sprite.playbackSpeed;
    if (sprite.playbackSpeedType == 0 && parent.playbackSpeed != 0.0f) return speed / parent.playbackSpeed;
    return speed;
}

// The frame a graphic key shows: from the time since the key started (or the node's image
// speed), or the node's image index outright.
float SpriteFrame(const CSprite& sprite, const CKeyframeBase& key, float keyLength, const TrackEvalNode& node,
                  const CSequence& parent, float head) {
    if (sprite.frameCount < 2) return 0.0f;
    // An explicit image index wins over elapsed time and is clamped, not wrapped: 7 on a
    // four-frame sprite shows frame 3.
    if ((node.localFlags & NODE_HAS_IMAGE_INDEX) != 0)
        return std::clamp(node.imageindex, 0.0f, static_cast<float>(sprite.frameCount - 1));
    const float c = SpriteSpeedFactor(sprite, parent);
    // The head is held inside the key's span, so elapsed stays between 0 and keyLength: a key at
    // 10 with length 20 and the head at 35 gives 20.
    const float elapsed = std::min(std::max(head, key.frame), key.frame + keyLength) - key.frame;
    float value = elapsed * c;
    if ((node.localFlags & NODE_HAS_IMAGE_SPEED) != 0 && node.imagePosition >= 0.0f)
        value = node.imagePosition * c;
    // The position runs through the shown sequence's own loop mode with a fresh forward direction;
    // the flags it reports are dropped, since the wrapped value is enough to find the frame in the
    // last track.
    if (CSequence* shown = sprite.sequence) {
        float direction = 1.0f;
        bool finished = false, wrapped = false;
        Sequence_WrapHead(shown, &value, &direction, &finished, &wrapped);
        if (shown->lastTrack == nullptr || shown->lastTrack->type != TRACK_SPRITE_FRAMES) return 0.0f;
        auto* frames = static_cast<CKeyFrameStore<CSpriteFramesTrackKey>*>(shown->lastTrack->KeyframeStore());
        return std::max(0.0f, SpriteFramesStore_GetFrameAt(*frames, value, shown->length));
    }
    if (!std::isfinite(value)) return 0.0f;
    const auto n = static_cast<int64_t>(sprite.frameCount);
    // The clamp keeps the cast inside the int64 range, beyond which it would be undefined
    // behaviour. The remainder keeps the sign of its left side, so -1 on four frames stays -1 and
    // the next line turns it into 3.
    int64_t index = static_cast<int64_t>(std::clamp(std::trunc(value), -9.0e15f, 9.0e15f)) % n;
    if (index < 0) index += n;
    return static_cast<float>(index);
}

// Measures how far a matrix row stretches in the drawing plane, from its first two elements: a row
// starting 3, 4 gives 5.
float RowLength(const float* m, int32_t row) {
    return std::sqrt(m[row * 4] * m[row * 4] + m[row * 4 + 1] * m[row * 4 + 1]);
}

}  // namespace

void SequenceTrack_DrawSprite(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                              CSequenceBaseTrack* track, TrackEvalNode* node) {
    auto* store = SequenceDraw_TypedStore<CGraphicTrackKey>(track);
    float keyLength = 0.0f;
    const int32_t k = SequenceDraw_KeyAt(track, at.head, at.sequence->length, &keyLength);
    if (store == nullptr || k < 0) return;
    const CGraphicTrackKey* data = store->TypedKey(k)->channels.First();
    const CSprite* sprite = data != nullptr ? Sprite_Get(data->spriteIndex) : nullptr;
    if (sprite == nullptr) return;
    const float frame = SpriteFrame(*sprite, *store->Key(k), keyLength, *node, *at.sequence, at.head);
    const uint32_t colour = SequenceDraw_Colour(ctx.element->blend, node);
    const float alpha = SequenceDraw_Alpha(ctx.element->alpha, node);
    const float lx = ctx.layer != nullptr ? ctx.layer->x : 0.0f;
    const float ly = ctx.layer != nullptr ? ctx.layer->y : 0.0f;
    float h = 1.0f, g = 1.0f;
    float saved[16];
    bool unscaled = false;
    if (sprite->HasEnabledNineSlice()) {
        // A nine-slice sprite is stretched to its scaled size instead of scaled as a picture:
        // the node's scale leaves the world matrix and becomes the drawing size.
        const float sx = RowLength(node->matrix, 0), sy = RowLength(node->matrix, 1);
        // Scales within a thousandth of 1 skip the matrix change, and a zero length is refused
        // because the rows are divided by it.
        if ((sx < 0.999f || sx > 1.001f || sy < 0.999f || sy > 1.001f) && sx > 0.0f && sy > 0.0f) {
            GR_D3D_GetMatrix(MATRIX_WORLD, saved);
            float world[16];
            std::copy(saved, saved + 16, world);
            // With sx at 2 the first row is halved and h becomes 2, so the sprite still covers
            // twice the width, but its drawing size carries the scale.
            for (int32_t c = 0; c < 4; ++c) {
                world[c] /= sx;
                world[4 + c] /= sy;
            }
            GR_D3D_SetMatrix(MATRIX_WORLD, world);
            h = sx;
            g = sy;
            unscaled = true;
        }
    }
    sprite->Draw(frame, static_cast<float>(sprite->xOrigin) * h + lx,
                 static_cast<float>(sprite->yOrigin) * g + ly, h, g, 0.0f, colour, alpha);
    if (unscaled) GR_D3D_SetMatrix(MATRIX_WORLD, saved);
}

void SequenceTrack_DrawInstance(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                                CSequenceBaseTrack* track, TrackEvalNode*) {
    auto* store = SequenceDraw_TypedStore<CInstanceTrackKey>(track);
    const int32_t k = SequenceDraw_KeyAt(track, at.head, at.sequence->length, nullptr);
    if (store == nullptr || k < 0) return;
    Keyframe<CInstanceTrackKey>* key = store->TypedKey(k);
    // The state of an instance key is filed under the path of objects on the sequence stack, so
    // the key and then its data must be pushed before the lookup below can match.
    SequenceStackScope keyPath(key);
    // The instance already stands where the evaluation put it, in room space.
    float saved[16], identity[16];
    GR_D3D_GetMatrix(MATRIX_WORLD, saved);
    Matrix_Identity(identity);
    GR_D3D_SetMatrix(MATRIX_WORLD, identity);
    for (const auto& entry : key->channels.Entries()) {
        if (entry.second == nullptr) continue;
        SequenceStackScope dataPath(entry.second);
        const auto path = SequenceStack_View();
        const int32_t slot = ctx.instance->instanceStates.FindHashed(PathKey_Hash(path), path);
        if (slot < 0) continue;
        const int32_t id = ctx.instance->instanceStates.At(slot).value.instanceId;
        CInstance* target = id >= 0 ? Instance_FindById(id) : nullptr;
        if (target == nullptr) continue;
        const uint32_t f = target->instanceFlags;
        if ((f & INSTANCE_FLAG_CONSTRUCTED) == 0 || (f & INSTANCE_FLAG_VISIBLE) == 0 ||
            (f & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_PENDING)) != 0)
            continue;
        Layer_DrawInstanceContent(target);
    }
    GR_D3D_SetMatrix(MATRIX_WORLD, saved);
}

void SequenceTrack_DrawParticles(const SequenceDrawContext& ctx, const SequenceDrawPosition& at,
                                 CSequenceBaseTrack* track, TrackEvalNode* node) {
    auto* store = SequenceDraw_TypedStore<CParticleTrackKey>(track);
    const int32_t k = SequenceDraw_KeyAt(track, at.head, at.sequence->length, nullptr);
    if (store == nullptr || k < 0) return;
    const CParticleTrackKey* data = store->TypedKey(k)->channels.First();
    if (data == nullptr) return;
    CSequenceInstance* inst = ctx.instance;
    int32_t* system = inst->particleStates.FindValue(track->id);
    const CTrackKeyBase* const* last = inst->particleKeys.FindValue(track->id);
    // One system is kept per track id. When the head has moved on to a key with other data, the
    // old system is destroyed and its entry removed, so that the branch below builds one from the
    // new key.
    if (last != nullptr && *last != data && system != nullptr) {
        ParticleSystem_Destroy(*system);  // nothing for -1, a system that could not be made
        inst->particleStates.Remove(track->id);
        system = nullptr;
    }
    if (system == nullptr) {
        int32_t made = ParticleSystem_Create(data->particleSystemIndex, -1, false, nullptr);
        if (made >= 0) {
            // This function draws the system itself, in the track's place in the sequence;
            // automatic drawing would show it a second time.
            ParticleSystem_SetAutoDraw(made, false);
            ParticleSystem_SetAutoUpdate(made, false);
        }
        // A failed creation is stored as well, so it is not tried again on each draw while the
        // same key stays current; the negative value is then skipped at the drawing step.
        inst->particleStates.Insert(track->id, made);
        system = inst->particleStates.FindValue(track->id);
    }
    inst->particleKeys.Insert(track->id, data);
    if (system != nullptr && *system >= 0)
        ParticleSystem_Draw(*system, SequenceDraw_Colour(ctx.element->blend, node),
                            SequenceDraw_Alpha(ctx.element->alpha, node));
}
