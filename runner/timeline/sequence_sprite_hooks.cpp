// What the image animation of sprites made from sequences asks of the sequence system:
// their timing, the keys of their sprite-frames track, the image at a head position, and
// the queueing of the message keys their head crossed.
#include "timeline/sequence_sprite_hooks.h"

#include "object/instance.h"
#include "object/instance_animation.h"
#include "platform/installed_services.h"
#include "room/layer.h"
#include "room/room_state.h"
#include "timeline/sequence.h"
#include "timeline/sequence_playback.h"

namespace {

// The sprite-frames store of a sprite's sequence: its last top-level track, when of that type.
const CKeyFrameStore<CSpriteFramesTrackKey>* FramesOf(const CSequence* s) {
    if (s == nullptr || s->lastTrack == nullptr || s->lastTrack->type != TRACK_SPRITE_FRAMES) return nullptr;
    return static_cast<const CKeyFrameStore<CSpriteFramesTrackKey>*>(s->lastTrack->KeyframeStore());
}

bool Timing(const CSequence* s, SequenceTiming* out) {
    if (s == nullptr) return false;
    out->length = s->length;
    out->loopMode = s->loopmode;
    out->playbackSpeed = s->playbackSpeed;
    out->playbackSpeedType = s->playbackSpeedType;
    out->firstTrackIsSpriteFrames = FramesOf(s) != nullptr;
    out->hasMessageKeys = s->messageEventKeyframes->GetKeyCount() > 0;
    return true;
}

int32_t FrameKeyCount(const CSequence* s) {
    const auto* frames = FramesOf(s);
    return frames != nullptr ? frames->GetKeyCount() : 0;
}

bool FrameKey(const CSequence* s, int32_t k, float* start, float* length) {
    const auto* frames = FramesOf(s);
    if (frames == nullptr || k < 0 || k >= frames->GetKeyCount()) return false;
    *start = frames->Key(k)->frame;
    *length = frames->Key(k)->length;
    return true;
}

float FrameAt(const CSequence* s, float head) {
    const auto* frames = FramesOf(s);
    return frames != nullptr ? SpriteFramesStore_GetFrameAt(*frames, head, s->length) : -1.0f;
}

int32_t ElementOfInstance(const CInstance* instance) {
    RoomLayers* layers = Room_GetLayers(g_CurrentRoom);
    const CLayerElement* element = layers != nullptr ? layers->instanceMap.Find(instance->id) : nullptr;
    return element != nullptr ? element->id : -1;
}

void QueueCrossed(const CSequence* s, int32_t elementId, double fps, float speed, float move, float previous,
                  float head) {
    Sequence_QueueCrossedMessages(s, elementId, fps, speed, move, previous, head);
}

// Where a sprite made from a sequence starts: the first key of its sprite-frames track.
bool FirstFramePosition(const CSequence* s, float* position) {
    const auto* frames = FramesOf(s);
    if (frames == nullptr || frames->GetKeyCount() == 0) return false;
    *position = frames->Key(0)->frame;
    return true;
}

}  // namespace

void SequenceSpriteHooks_Install() {
    InstalledServices_Note(__func__);
    InstanceEngineHooks engine = Instance_GetEngineHooks();
    engine.sequenceFirstFramePosition = FirstFramePosition;
    Instance_SetEngineHooks(engine);

    SequenceAnimationHooks hooks;
    hooks.timing = Timing;
    hooks.frameKeyCount = FrameKeyCount;
    hooks.frameKey = FrameKey;
    hooks.frameAt = FrameAt;
    hooks.elementOfInstance = ElementOfInstance;
    hooks.queueCrossedMessages = QueueCrossed;
    Instance_SetSequenceAnimationHooks(hooks);
}
