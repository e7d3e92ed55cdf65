// Playing animations on a skeleton: timelines applied at a time, and an animation state of
// numbered tracks, each playing one animation (looping or not) and cross-fading from the
// previous one over the mix duration that the state data holds for the pair. Events
// keyed in an animation reach the state's listener when their time is passed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "skeleton/sk_data.h"

class SkSkeleton;

// Applies an animation's timelines at time to the skeleton: alpha 1 sets the keyed values,
// less blends from the current values towards them.
void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton* skeleton, float time, float alpha);
// Appends the event keys in (lastTime, time] (lastTime < 0: from the start, inclusive).
void SkAnimation_CollectEvents(const SkAnimation& animation, float lastTime, float time,
                               std::vector<const SkEvent*>* events);
// Puts every bone and slot value that the animation keys back to the setup pose.
void SkAnimation_ResetKeyed(const SkAnimation& animation, SkSkeleton* skeleton);
// The animation with no timelines that a track mixes to when it fades out.
SkAnimation* SkAnimation_Empty();

class SkAnimationStateData {
public:
    explicit SkAnimationStateData(const SkSkeletonData* data) : skeletonData(data) {}
    void SetMix(const SkAnimation* from, const SkAnimation* to, float duration);
    // The stored duration for the pair, else the default mix.
    float GetMix(const SkAnimation* from, const SkAnimation* to) const;

    const SkSkeletonData* skeletonData;
    float defaultMix = 0;
    std::map<std::pair<const SkAnimation*, const SkAnimation*>, float> mixes;
};

struct SkTrackEntry {
    SkAnimation* animation = nullptr;
    int32_t trackIndex = 0;
    bool loop = false;
    float trackTime = 0;
    float trackLast = -1;  // the track time of the last apply, -1 before the first
    float mixTime = 0;
    float mixDuration = 0;
    std::unique_ptr<SkTrackEntry> mixingFrom;
    // The time within the animation: wrapped when looping, else held at the ends.
    float AnimationTime() const;
};

// Listener notifications (only events are sent).
constexpr int32_t SK_NOTIFY_EVENT = 5;

class SkAnimationState;
using SkAnimationListener = void (*)(SkAnimationState* state, int32_t type, int32_t track,
                                     const SkEvent* event);

// Highest track index a state accepts.
constexpr int32_t kSkMaxTrack = 1023;

class SkAnimationState {
public:
    explicit SkAnimationState(SkAnimationStateData* data) : data(data) {}

    // Plays the animation on the track, mixing from what was there; null for a bad track.
    SkTrackEntry* SetAnimation(int32_t track, SkAnimation* animation, bool loop);
    // Fades the track out to the setup pose over mixDuration.
    SkTrackEntry* SetEmptyAnimation(int32_t track, float mixDuration);
    void ClearTrack(int32_t track);
    // The entry playing on the track, or null.
    SkTrackEntry* GetCurrent(int32_t track) const;
    // Advances every track (negative steps run backwards).
    void Update(float delta);
    // Poses the skeleton from every track and sends the passed events to the listener.
    void Apply(SkSkeleton* skeleton);

    SkAnimationStateData* data;
    std::vector<std::unique_ptr<SkTrackEntry>> tracks;
    SkAnimationListener listener = nullptr;
    void* userData = nullptr;

private:
    SkTrackEntry* Put(int32_t track, std::unique_ptr<SkTrackEntry> entry);
};
