/*
 * Holds one sprite's skeleton state: it plays animations on tracks, converts between runner frames
 * and animation seconds, and turns a frame and placement into world transforms and collision
 * bounds. Setup builds the parts, and Pose then drives them: it steps the animation by the change
 * in frame, applies it to the bones, sends the Animation Update event and has UpdateWorld remake
 * transforms and bounds. Events keyed in an animation go through Listen to a process-wide owner
 * that callers set around a pose. The dirty flag makes the next Pose apply again even when its
 * arguments have not changed.
 */
#include "skeleton/skeleton_instance.h"

#include <cmath>

#include "code/console.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "option/header.h"
#include "platform/time_source.h"
#include "room/room.h"
#include "room/room_state.h"
#include "skeleton/skeleton_skin.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite.h"
#include "support/ds_common.h"
#include "support/ds_map.h"
#include "support/ds_registry.h"
#include "variable/global_variables.h"

namespace {

constexpr int32_t kEventAnimationUpdate = 58;
constexpr int32_t kEventAnimationEvent = 59;

// The instance that receives animation events. While it is null, Listen drops them, so posing a
// temporary state without an owner raises none.
CInstance* g_owner = nullptr;

const char* Text(const char* s) {
    return s != nullptr ? s : "";
}

// Sends an animation event to the owner instance as its Animation Event, with event_data set to
// a map of the event's values for the length of the event.
void Listen(SkAnimationState*, int32_t type, int32_t track, const SkEvent* event) {
    if (type != SK_NOTIFY_EVENT || event == nullptr || g_owner == nullptr) return;
    const SkEventData* d = event->data;
    const int32_t map = DsMap_Create(0);
    DsMap_AddStringChecked(map, "name", d != nullptr ? d->name.c_str() : "");
    DsMap_AddRealChecked(map, "track", track);
    DsMap_AddRealChecked(map, "integer", event->intValue);
    DsMap_AddRealChecked(map, "float", event->floatValue);
    // The key's own string wins, then the default in the event's data, then "".
    const char* text = event->hasString               ? event->stringValue.c_str()
                       : d != nullptr && d->hasString ? d->stringValue.c_str()
                                                      : "";
    DsMap_AddStringChecked(map, "string", text);
    g_EventDataMap = map;
    Instance_PerformEvent(g_owner, g_owner, EVENT_TYPE_OTHER, kEventAnimationEvent);
    // The handler is a script and may already have destroyed the map, so it is looked up again
    // before being destroyed. This lock covers just the destroy, not the event.
    if (DsMap_Find(map) != nullptr) {
        DsMutexGuard lock;
        DsMap_DestroyIndex(map);
    }
    g_EventDataMap = -1;
}

}  // namespace

// Frames per second used to turn animation seconds into frames. Older runtimes use the room speed,
// or 30 with no room. Newer ones use the sprite's own speed if asked to, unless its speed type is
// 1, and otherwise the game's rate.
float Skeleton_FrameRate(const CSprite* sprite, bool useSpriteSpeed) {
    if (!Header_IsNewerRuntime())
        return g_CurrentRoom != nullptr ? static_cast<float>(g_CurrentRoom->speed) : 30.0f;
    if (useSpriteSpeed && sprite != nullptr && sprite->playbackSpeedType != 1) return sprite->playbackSpeed;
    return static_cast<float>(TimeSource_GetFPS(&GameTimeSource));
}

void Skeleton_SetOwner(CInstance* instance) {
    g_owner = instance;
}

CInstance* Skeleton_GetOwner() {
    return g_owner;
}

// A null or invalid sprite leaves the state empty, which is why the methods check for a null data,
// state or skeleton.
CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* sprite) {
    if (sprite != nullptr && sprite->IsValid()) Setup(sprite);
}

// Users go before what they point to: state was built on stateData, and the skeleton's slots can
// show attachments held in customAttachments, so those go last.
CSkeletonInstance::~CSkeletonInstance() {
    ReleaseCustomSkin();
    state.reset();
    stateData.reset();
    bounds.reset();
    skeleton.reset();
    customAttachments.clear();
}

// The order matters: the animation state takes a pointer to stateData, and the first animation and
// the skin can be chosen only once the skeleton and state exist. The state also keeps a pointer
// back to this object.
void CSkeletonInstance::Setup(const CSkeletonSprite* sprite) {
    spriteData = sprite;
    data = sprite->data.get();
    skeleton = std::make_unique<SkSkeleton>(data);
    stateData = std::make_unique<SkAnimationStateData>(data);
    state = std::make_unique<SkAnimationState>(stateData.get());
    state->userData = this;
    state->listener = Listen;
    if (!data->animations.empty()) SelectAnimation(nullptr, true, nullptr);
    SetSkinByName(nullptr);
    bounds = std::make_unique<SkBounds>();
}

bool CSkeletonInstance::SelectAnimation(const char* name, bool loop, CInstance* instance) {
    return SelectAnimationOnTrack(name, 0, loop, instance);
}

// Returns true only when a mix begins on track 0. False covers failure, any other track and an
// immediate switch, so it must not be read as an error. A null or empty name picks the first
// animation.
bool CSkeletonInstance::SelectAnimationOnTrack(const char* name, int32_t track, bool loop,
                                               CInstance* instance) {
    if (data == nullptr || state == nullptr) return false;
    SkAnimation* anim = nullptr;
    if (name == nullptr || *name == '\0')
        anim = data->animations.empty() ? nullptr : data->animations[0].get();
    else
        anim = data->FindAnimation(name);
    if (anim == nullptr) return false;
    const SkTrackEntry* current = state->GetCurrent(track);
    // With no mix time set between the two animations, the track is emptied before the new one
    // starts. An instance with image speed 0 does not advance its frame by itself, so the state
    // gets a small time step here.
    if (current != nullptr && stateData->GetMix(current->animation, anim) == 0) {
        state->SetEmptyAnimation(track, 0);
        if (instance != nullptr && instance->imageSpeed == 0) state->Update(0.001f);
    }
    SkTrackEntry* entry = state->SetAnimation(track, anim, loop);
    if (entry == nullptr) return false;
    // Only track 0 follows the instance's frame, so other tracks leave currentAnimation, lastFrame
    // and dirty alone.
    if (track != 0) return false;
    currentAnimation = anim;
    // A switch without a mix restarts the frame count and forces the next Pose to apply it. During
    // a mix lastFrame is kept, so stepping goes on from the frame already shown.
    if (entry->mixDuration == 0) {
        lastFrame = 0;
        dirty = true;
        return false;
    }
    return true;
}

// Order matters: SelectAnimationOnTrack looks the time up with the playing animation first and the
// new one second. If either name is unknown, nothing is set.
void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
    if (data == nullptr) return;
    const SkAnimation* a = data->FindAnimation(Text(from));
    const SkAnimation* b = data->FindAnimation(Text(to));
    if (a != nullptr && b != nullptr) stateData->SetMix(a, b, duration);
}

void CSkeletonInstance::ClearTrack(int32_t track) {
    if (state != nullptr && state->GetCurrent(track) != nullptr) state->ClearTrack(track);
}

std::string CSkeletonInstance::GetAnimationName(int32_t track) const {
    const SkTrackEntry* e = state != nullptr ? state->GetCurrent(track) : nullptr;
    return e != nullptr ? e->animation->name : "";
}

// A looping animation is never finished, nor is an empty track.
bool CSkeletonInstance::IsAnimationFinished(int32_t track) const {
    const SkTrackEntry* e = state != nullptr ? state->GetCurrent(track) : nullptr;
    return e != nullptr && !e->loop && e->trackTime >= e->animation->duration;
}

bool CSkeletonInstance::IsAnimationLooping(int32_t track) const {
    const SkTrackEntry* e = state != nullptr ? state->GetCurrent(track) : nullptr;
    return e != nullptr && e->loop;
}

// Length in frames at the sprite's speed: 2 seconds at 30 is 60. An empty track gives 0, which
// Pose takes to mean there is nothing to step.
float CSkeletonInstance::GetAnimationFrames(const CSprite* sprite, int32_t track) const {
    const SkTrackEntry* e = state != nullptr ? state->GetCurrent(track) : nullptr;
    if (e == nullptr) return 0;
    return Skeleton_FrameRate(sprite, true) * e->animation->duration;
}

// The track time grows past the animation's length while looping, so it is wrapped: at rate 30
// with a 2 second animation, time 2.5 is frame 75, which wraps to 15.
float CSkeletonInstance::GetAnimationFrame(int32_t track) const {
    const SkTrackEntry* e = state != nullptr ? state->GetCurrent(track) : nullptr;
    if (e == nullptr) return 0;
    const float rate = std::trunc(Skeleton_FrameRate(nullptr, false));
    if (rate <= 0) return 0;
    return fwrapf(rate * e->trackTime, rate * e->animation->duration);
}

// The reverse of GetAnimationFrame, with the same whole-number rate: frame 75 of 60 wraps to 15
// and sets 0.5 seconds at rate 30. The bones change at the next Pose, which dirty forces.
void CSkeletonInstance::SetAnimationFrame(int32_t track, float frame) {
    SkTrackEntry* e = state != nullptr ? state->GetCurrent(track) : nullptr;
    if (e == nullptr) return;
    const float rate = std::trunc(Skeleton_FrameRate(nullptr, false));
    if (rate <= 0) return;
    e->trackTime = fwrapf(frame, rate * e->animation->duration) / rate;
    dirty = true;
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
    const SkAnimation* a = data != nullptr ? data->FindAnimation(Text(name)) : nullptr;
    if (a == nullptr) {
        Console_Output().Output("WARNING: Could not find animation \"%s\"\n", Text(name));
        return 0;
    }
    return a->duration;
}

uint32_t CSkeletonInstance::GetAnimationDurationFrames(const char* name) const {
    const SkAnimation* a = data != nullptr ? data->FindAnimation(Text(name)) : nullptr;
    if (a == nullptr) {
        Console_Output().Output("WARNING: Could not find animation \"%s\"\n", Text(name));
        return 0;
    }
    const float rate = std::trunc(Skeleton_FrameRate(nullptr, false));
    const float frames = rate * a->duration + 0.5f;
    // Adding 0.5 before the cast rounds to the nearest frame: 1.25 seconds at 30 is 37.5, giving
    // 38. The range test keeps negative, NaN and oversized values from the cast, where they would
    // be undefined.
    return frames > 0 && frames < 4294967296.0f ? static_cast<uint32_t>(frames) : 0;
}

std::vector<float> CSkeletonInstance::GetEventFrames(const char* animation, const char* event) const {
    std::vector<float> out;
    const SkAnimation* a = data != nullptr ? data->FindAnimation(Text(animation)) : nullptr;
    if (a == nullptr) {
        Console_Debug().Output("WARNING: Could not find animation \"%s\"\n", Text(animation));
        return out;
    }
    if (a->timelines.empty()) {
        Console_Debug().Output("WARNING: Animation \"%s\" has no timelines\n", Text(animation));
        return out;
    }
    const SkTimeline* events = nullptr;
    // Keeps the first event timeline and ignores later ones.
    for (const SkTimeline& t : a->timelines)
        if (t.type == SK_TIMELINE_EVENT && events == nullptr) events = &t;
    if (events == nullptr) {
        Console_Debug().Output("WARNING: Could not find any events in animation \"%s\"\n", Text(animation));
        return out;
    }
    const float rate = Skeleton_FrameRate(nullptr, false);
    for (const SkKey& k : events->keys)
        if (k.event.data != nullptr && k.event.data->name == Text(event)) out.push_back(rate * k.time);
    if (out.empty())
        Console_Debug().Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
                               Text(event), Text(animation));
    return out;
}

// Turns the move from lastFrame to frame into a time step, allowing for the loop's ends. With 60
// frames over 2 seconds, going from 10 to 13 updates the state by 3 / 60 * 2 = 0.1 seconds. The
// caller must pass frames above 0.
void CSkeletonInstance::StepFrames(float frame, float frames) {
    float t = fwrapf(frame, frames);
    float c = fwrapf(lastFrame, frames);
    if (!dirty && c == t) return;
    // The direction comes from the wrapped frames before they are shifted. A jump of half the
    // animation or more could be either way round, so it counts as 0.
    const int8_t d = frames * 0.5f <= std::fabs(t - c) ? 0 : c < t ? 1 : c > t ? -1 : 0;
    // Uses the direction of the previous step to see a wrap. With 10 frames and backward play, 1
    // to 9 becomes 11 to 9, a step of -2; with forward play, 9 to 1 becomes 9 to 11, a step of +2.
    if (lastDirection < 0 && c < t) c += frames;
    if (lastDirection > 0 && c > t) t += frames;
    lastDirection = d;
    // Catches a wrap when the direction is not known: with 10 frames, going from 9 to 0 becomes 9
    // to 10, one frame forward instead of nine back.
    const float target = c - t >= frames - 1 ? t + frames : t;
    const float duration = currentAnimation != nullptr ? currentAnimation->duration : 0;
    state->Update((target - c) / frames * duration);
}

// Brings the skeleton to a frame and placement. A null instance means no Animation Update event,
// and then a call that changes nothing returns early with the old transforms and bounds.
void CSkeletonInstance::Pose(float frame, float x, float y, float xscale, float yscale, float angle,
                             CInstance* instance, const CSprite* sprite) {
    if (skeleton == nullptr) return;
    // Mirroring one axis reverses the sense of rotation, so the angle is negated; mirroring both
    // leaves it as it was.
    const float a = (xscale < 0) != (yscale < 0) ? -angle : angle;
    const bool stale = dirty || frame != lastFrame || x != skeleton->x || y != skeleton->y ||
                       xscale != skeleton->scaleX || yscale != skeleton->scaleY || a != lastAngle;
    if (stale) {
        // The instance's sprite supplies the playback speed only if the caller gave no sprite.
        if (sprite == nullptr && instance != nullptr) sprite = Sprite_Get(instance->spriteIndex);
        const float frames = GetAnimationFrames(sprite, 0);
        if (frames > 0)
            StepFrames(frame, frames);
        else if (dirty)
            state->Update(1);
        // Apply writes the animated values to the bones, so it must follow the time step and come
        // before the event below.
        state->Apply(skeleton.get());
        lastFrame = frame;
        skeleton->x = x, skeleton->y = y;
        skeleton->scaleX = xscale, skeleton->scaleY = yscale;
        lastAngle = a;
        dirty = false;
    }
    if (!stale && instance == nullptr) return;
    // Sent after the animation is applied and before the world transforms are made, so bone
    // changes from the handler override the animation and still count in this pose's drawing and
    // bounds.
    if (instance != nullptr)
        Instance_PerformEvent(instance, instance, EVENT_TYPE_OTHER, kEventAnimationUpdate);
    UpdateWorld(a);
}

// Puts the angle and the size of the scale on the root bone for the length of the update, leaving
// just the mirroring to the skeleton's own scale. An xscale of -2 doubles the root's scaleX and
// sets the skeleton's to -1.
void CSkeletonInstance::UpdateWorld(float angle) {
    SkSkeleton& s = *skeleton;
    // Without bones there is no root to carry the angle and scale, so the update runs on the
    // skeleton as it is.
    if (s.bones.empty()) {
        s.UpdateWorldTransform();
        bounds->Update(s, true);
        return;
    }
    SkBone& root = s.bones[0];
    // These five values are put back at the end. Otherwise the angle would pile up, with a root at
    // 10 and an angle of 30 giving 40 and then 70, and Pose would compare its next scale with the
    // bare signs.
    const float sx = s.scaleX, sy = s.scaleY, rx = root.scaleX, ry = root.scaleY, rr = root.rotation;
    root.rotation += angle;
    // Scale magnitudes act through the root bone, mirroring through the skeleton's sign.
    root.scaleX *= std::fabs(sx);
    root.scaleY *= std::fabs(sy);
    s.scaleX = sx >= 0 ? 1.0f : -1.0f;
    s.scaleY = sy >= 0 ? 1.0f : -1.0f;
    s.UpdateWorldTransform();
    // The bounds must be updated after the world transforms, whose results they use.
    bounds->Update(s, true);
    s.scaleX = sx, s.scaleY = sy;
    root.scaleX = rx, root.scaleY = ry, root.rotation = rr;
}
