// Image animation of instances (CInstance::UpdateImageIndex and CInstance::SetSequenceHead,
// declared in object/instance.h): an ordinary sprite's image_index advances by image_speed
// and wraps once per step; a sprite made from a sequence follows the sequence's playhead.
//
// Everything the playhead rule needs to know about a sequence is asked through the hook
// table below, which the sequence player installs (timeline/sequence_sprite_hooks.cpp).
// While no hooks are installed a sequence-made sprite's image does not move.
//
// Main thread only.
#pragma once

#include <cstdint>

class CInstance;
struct CSequence;

// Other-event subtype sent when an animation wraps.
constexpr int32_t OTHER_EVENT_ANIMATION_END = 7;

// Sequence loop modes.
constexpr int32_t SEQUENCE_LOOP_STOP = 0;
constexpr int32_t SEQUENCE_LOOP_WRAP = 1;
constexpr int32_t SEQUENCE_LOOP_PINGPONG = 2;

// Sequence playback speed types (note: the opposite numbering of a sprite's speed type).
constexpr int32_t SEQUENCE_SPEED_FRAMES_PER_SECOND = 0;
constexpr int32_t SEQUENCE_SPEED_FRAMES_PER_GAME_FRAME = 1;

// What the playhead rule reads of a sequence.
struct SequenceTiming {
    float length = 0.0f;  // in sequence frames
    int32_t loopMode = SEQUENCE_LOOP_WRAP;
    float playbackSpeed = 0.0f;
    int32_t playbackSpeedType = SEQUENCE_SPEED_FRAMES_PER_SECOND;
    bool firstTrackIsSpriteFrames = false;
    bool hasMessageKeys = false;
};

// The sequence system's side of the playhead rule. A null entry means the sequence system
// has nothing to say (no timing: the image stays where it is).
struct SequenceAnimationHooks {
    // Fills the sequence's timing; false when it cannot (the rule then does nothing).
    bool (*timing)(const CSequence* sequence, SequenceTiming* out) = nullptr;
    // Number of keys of the sequence's sprite-frames track; 0 without such a track.
    int32_t (*frameKeyCount)(const CSequence* sequence) = nullptr;
    // Start and length of key k of the sprite-frames track; false outside.
    bool (*frameKey)(const CSequence* sequence, int32_t k, float* start, float* length) = nullptr;
    // The image shown at a head position by the sprite-frames track.
    float (*frameAt)(const CSequence* sequence, float head) = nullptr;
    // The id of the room element that shows the instance, or -1 when none.
    int32_t (*elementOfInstance)(const CInstance* instance) = nullptr;
    // Queues the message keys crossed by a head move from previous to head for broadcast.
    void (*queueCrossedMessages)(const CSequence* sequence, int32_t elementId, double fps, float speed,
                                 float move, float previous, float head) = nullptr;
};
// Installs the hooks (a copy is kept); an empty table removes them.
void Instance_SetSequenceAnimationHooks(const SequenceAnimationHooks& hooks);
const SequenceAnimationHooks& Instance_GetSequenceAnimationHooks();

// Applies a loop mode to a playhead moved by move: wrap (floating remainder into
// 0..length), ping-pong (reflected at the ends, *direction reversed) or stop (clamped to an
// end). True when the head wrapped, reflected or stopped at an end.
bool Sequence_WrapHead(float* head, float length, int32_t loopMode, float move, float* direction);
