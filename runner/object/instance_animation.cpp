// Image animation of instances: ordinary sprites advance image_index by image_speed under
// the timing model and wrap once per step; sequence-made sprites follow their playhead.
#include "object/instance_animation.h"

#include <cmath>

#include "object/event_dispatch.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "platform/installed_services.h"
#include "platform/time_source.h"
#include "sprite/sprite.h"

static SequenceAnimationHooks g_sequenceHooks;

void Instance_SetSequenceAnimationHooks(const SequenceAnimationHooks& hooks) {
    InstalledServices_Note(__func__);
    g_sequenceHooks = hooks;
}

const SequenceAnimationHooks& Instance_GetSequenceAnimationHooks() {
    return g_sequenceHooks;
}

static bool NewerTimingModel() {
    const InstanceEngineHooks& hooks = Instance_GetEngineHooks();
    return hooks.newerTimingModel != nullptr && hooks.newerTimingModel();
}

static float GameFps() {
    return static_cast<float>(TimeSource_GetFPS(&GameTimeSource));
}

static void SendAnimationEnd(CInstance* instance) {
    // The step sends this to every animated instance whose animation wrapped, and most
    // objects have no Animation End handler. Without one the dispatch would find nothing and
    // change nothing, so it is not made: it would read a part of the instance (its object
    // kind) that a step over a big room otherwise never loads.
    if (event_walk::CurrentHandler(instance, EVENT_TYPE_OTHER, OTHER_EVENT_ANIMATION_END) == nullptr) return;
    Instance_PerformEvent(instance, instance, EVENT_TYPE_OTHER, OTHER_EVENT_ANIMATION_END);
}

// ---- Loop modes ----------------------------------------------------------------------------

static bool WrapLoop(float* head, float length) {
    if (*head >= 0.0f && *head < length) return false;
    // A zero-length sequence has nowhere to wrap to (and fmod by 0 is NaN).
    if (!(length > 0.0f)) {
        *head = 0.0f;
        return true;
    }
    *head = std::fmod(*head, length);
    if (*head < 0.0f) *head += length;
    return true;
}

static bool PingPongLoop(float* head, float length, float* direction) {
    if (*head >= 0.0f && *head <= length) return false;
    *head = *head > length ? 2.0f * length - *head : -*head;
    // An overshoot longer than the sequence stops at the far end rather than leaving it.
    if (*head < 0.0f) *head = 0.0f;
    if (*head > length) *head = length;
    *direction = -*direction;
    return true;
}

static bool StopLoop(float* head, float length, float move) {
    if (*head >= length) {
        *head = length;
        return move > 0.0f;
    }
    if (*head <= 0.0f) {
        *head = 0.0f;
        return move < 0.0f;
    }
    return false;
}

bool Sequence_WrapHead(float* head, float length, int32_t loopMode, float move, float* direction) {
    switch (loopMode) {
        case SEQUENCE_LOOP_WRAP:
            return WrapLoop(head, length);
        case SEQUENCE_LOOP_PINGPONG:
            return PingPongLoop(head, length, direction);
        default:
            return StopLoop(head, length, move);
    }
}

// ---- Sequence-made sprites ------------------------------------------------------------------

// The head position at the start of the image a script stored in image_index: the key of
// the sprite-frames track that the image's fraction of the frame count falls in.
static float HeadForImage(const CSequence* sequence, float imageIndex, float imageNumber, int32_t keyCount) {
    const float n = std::trunc(imageNumber);
    float d = n != 0.0f ? imageIndex / n : 0.0f;
    d -= std::trunc(d);
    if (d < 0.0f) d += 1.0f;
    const float h = static_cast<float>(keyCount) * d;
    auto k = static_cast<int32_t>(h);
    float r = h - static_cast<float>(k);
    if (r + 0.00001f >= 1.0f) {
        ++k;
        r = 0.0f;
    }
    if (k < 0) k = 0;
    if (k > keyCount - 1) k = keyCount - 1;
    float start = 0.0f;
    float length = 0.0f;
    if (!g_sequenceHooks.frameKey(sequence, k, &start, &length)) return 0.0f;
    return r * length + start;
}

// True when a script changed image_index away from the frame the head shows.
static bool ImageIndexMovedByScript(const CSequence* sequence, float head, float imageIndex) {
    if (g_sequenceHooks.frameAt == nullptr) return false;
    return std::fabs(imageIndex - g_sequenceHooks.frameAt(sequence, head)) > 0.00001f;
}

static void UpdateSequenceImage(CInstance* instance, const CSprite* sprite) {
    const CSequence* sequence = sprite->sequence;
    SequenceTiming timing;
    if (g_sequenceHooks.timing == nullptr || !g_sequenceHooks.timing(sequence, &timing)) return;
    const int32_t keyCount =
        g_sequenceHooks.frameKeyCount != nullptr ? g_sequenceHooks.frameKeyCount(sequence) : 0;
    if (keyCount > 0 && g_sequenceHooks.frameKey != nullptr &&
        ImageIndexMovedByScript(sequence, instance->sequencePosition, instance->imageIndex)) {
        const float head = HeadForImage(sequence, instance->imageIndex, instance->GetImageNumber(), keyCount);
        instance->SetSequenceHead(head, true);
    }
    float speed = timing.playbackSpeed;
    if (timing.playbackSpeedType == SEQUENCE_SPEED_FRAMES_PER_SECOND) {
        const float fps = GameFps();
        // Without a frame rate the head holds still rather than jumping to infinity.
        if (fps == 0.0f) return;
        speed /= fps;
    }
    instance->SetSequenceHead(
        instance->sequencePosition + instance->imageSpeed * instance->sequenceDirection * speed, false);
}

void CInstance::SetSequenceHead(float position, bool fromImageIndex) {
    const CSprite* sprite = Sprite_Get(spriteIndex);
    sequencePreviousPosition = sequencePosition;
    sequencePosition = position;
    if (sprite == nullptr || sprite->sequence == nullptr || g_sequenceHooks.timing == nullptr) return;
    SequenceTiming timing;
    if (!g_sequenceHooks.timing(sprite->sequence, &timing)) return;
    const float move = imageSpeed * sequenceDirection;
    const bool wrapped =
        Sequence_WrapHead(&sequencePosition, timing.length, timing.loopMode, move, &sequenceDirection);
    if (timing.firstTrackIsSpriteFrames && g_sequenceHooks.frameAt != nullptr)
        imageIndex = g_sequenceHooks.frameAt(sprite->sequence, sequencePosition);
    if (!fromImageIndex && timing.playbackSpeed != 0.0f && timing.hasMessageKeys &&
        g_sequenceHooks.elementOfInstance != nullptr && g_sequenceHooks.queueCrossedMessages != nullptr) {
        const int32_t element = g_sequenceHooks.elementOfInstance(this);
        if (element >= 0)
            g_sequenceHooks.queueCrossedMessages(sprite->sequence, element,
                                                 TimeSource_GetFPS(&GameTimeSource), timing.playbackSpeed,
                                                 move, sequencePreviousPosition, sequencePosition);
    }
    if (wrapped) SendAnimationEnd(this);
}

// ---- Ordinary sprites ---------------------------------------------------------------------

// image_index advanced by one step of image_speed; the sprite's playback speed counts only
// under the newer timing model.
static float AdvancedImageIndex(const CInstance* instance, const CSprite* sprite, bool newer) {
    if (!newer || sprite == nullptr) return instance->imageIndex + instance->imageSpeed;
    if (sprite->playbackSpeedType == 1)
        return instance->imageIndex + instance->imageSpeed * sprite->playbackSpeed;
    const float fps = GameFps();
    if (fps == 0.0f) return instance->imageIndex;
    return instance->imageIndex + sprite->playbackSpeed / fps * instance->imageSpeed;
}

// image_number of the sprite already looked up (the step runs this for every instance, so
// the sprite table is not asked twice).
static float FrameCount(CInstance* instance, const CSprite* sprite) {
    if (sprite == nullptr) return 0.0f;
    if (sprite->kind != SPRITE_KIND_SKELETON) return static_cast<float>(sprite->frameCount);
    return instance->GetImageNumber();
}

void CInstance::UpdateImageIndex() {
    const CSprite* sprite = Sprite_Get(spriteIndex);
    // The step runs this for every instance; without a sprite both timing models advance by
    // image_speed alone, so the timing model is not asked.
    const bool newer = sprite != nullptr && NewerTimingModel();
    if (newer && sprite != nullptr && sprite->sequence != nullptr) {
        UpdateSequenceImage(this, sprite);
        return;
    }
    imageIndex = AdvancedImageIndex(this, sprite, newer);
    // One wrap per step, even when image_speed passed several whole cycles.
    const float frames = FrameCount(this, sprite);
    if (imageIndex >= frames) {
        imageIndex -= frames;
        SendAnimationEnd(this);
    } else if (imageIndex < 0.0f) {
        imageIndex += frames;
        SendAnimationEnd(this);
    }
}
