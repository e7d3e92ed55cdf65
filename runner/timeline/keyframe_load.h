// The keyframe sections of the SEQN chunk, one routine for every key class: per keyframe a
// header {frame, length, stretch, disabled, channel count} and its channel records, whose
// words depend on the key class. Used for track keyframes and for a sequence's message and
// moment keyframes. Every count is checked against the image and the limits of
// sequence_chunk.h before anything is made for it.
#pragma once

#include <cstdint>
#include <string>

#include "timeline/image_cursor.h"
#include "timeline/keyframe_store.h"
#include "timeline/sequence_chunk.h"
#include "timeline/sequence_track.h"

// The fields of one channel record after its channel word, one overload per key class.
bool KeyChannel_Read(ImageCursor& c, CGraphicTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CAudioTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CRealTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CColorTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CBoolTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CStringTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CSequenceTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CSpriteFramesTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CInstanceTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CTextTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CParticleTrackKey& key);
bool KeyChannel_Read(ImageCursor& c, CMessageEventKey& key);
bool KeyChannel_Read(ImageCursor& c, CMomentEventKey& key);

struct KeyframeHeader {
    float frame = 0.0f;
    float length = 0.0f;
    int32_t stretch = 0;
    int32_t disabled = 0;
    int32_t channelCount = 0;
};

// Reads a header; refuses a negative or too large channel count.
bool KeyframeHeader_Read(ImageCursor& c, KeyframeHeader* header);
// Reads a section's keyframe count; refuses a negative or too large one, or one whose
// headers the image cannot hold.
bool KeyframeCount_Read(ImageCursor& c, int32_t* count);

// The event keyframes of a sequence (messages, moments) end at the sequence's length: a
// frame within 0.0002 below it is taken as the end itself, and their lengths are 0.
struct EventFrameRule {
    bool apply = false;
    float sequenceLength = 0.0f;
};

// Reads count keyframes into store.
template <class T>
bool Keyframes_Read(ImageCursor& c, CKeyFrameStore<T>& store, int32_t count, EventFrameRule rule) {
    for (int32_t k = 0; k < count; ++k) {
        KeyframeHeader header;
        if (!KeyframeHeader_Read(c, &header)) return false;
        if (rule.apply) {
            const float end = rule.sequenceLength;
            if (end > header.frame && header.frame > end - 0.0002f) header.frame = end;
            header.length = 0.0f;
        }
        KeyChannelMap<T> channels;
        for (int32_t i = 0; i < header.channelCount; ++i) {
            int32_t channel = 0;
            if (!c.I32(&channel, "channel")) return false;
            auto* key = new T();
            key->channel = channel;
            if (!KeyChannel_Read(c, *key)) return false;
            channels.Insert(channel, key);
        }
        // A keyframe at the frame of an earlier one is dropped; reading goes on.
        store.AddKeyframe(header.frame, header.length, header.stretch != 0, header.disabled != 0,
                          std::move(channels));
    }
    return true;
}

// The keyframe section of a keyed track: aligned to 4 bytes, the interpolation word of a
// parameter track (when interpolation is given), the count and the keyframes. They go to
// the store of the track's link target when that resolves to a track with a store of the
// same key class, else to the track's own store.
template <class T>
bool Track_LoadKeyframes(ImageCursor& c, CSequenceKeyedTrack<T>& track, int32_t* interpolation) {
    c.AlignTo4();
    CKeyFrameStore<T>* store = track.keyframeStore;
    if (auto* linked = dynamic_cast<CSequenceKeyedTrack<T>*>(Track_GetLinked(&track)))
        store = linked->keyframeStore;
    if (interpolation != nullptr && !c.I32(interpolation, "interpolation")) return false;
    int32_t count = 0;
    return KeyframeCount_Read(c, &count) && Keyframes_Read(c, *store, count, EventFrameRule{});
}
