// Keyframes and keyframe stores. A keyframe (object kind 15) sits at a frame for a length
// and holds one key data object per channel; a store (object kind 14) keeps its keyframes
// in one array sorted by frame, no two at the same frame, so that the searches can bisect:
// the key covering a position, and the keys a play head crossed between two positions for
// every loop mode (as at most two index runs, never a list).
//
// A key's span starts at its frame and lasts its length; a stretched key lasts until one
// frame before the next key (the last one until one frame before the end E). Spans are
// half-open.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "code/gc.h"
#include "timeline/sequence_base.h"
#include "timeline/track_keys.h"

// A keyframe's key data by channel, in insertion order; inserting a channel already present
// replaces its data.
template <class T>
class KeyChannelMap {
public:
    void Insert(int32_t channel, T* data) {
        for (auto& entry : entries_)
            if (entry.first == channel) {
                entry.second = data;
                return;
            }
        entries_.emplace_back(channel, data);
    }
    // The data of channel, or null.
    T* Find(int32_t channel) const {
        for (const auto& entry : entries_)
            if (entry.first == channel) return entry.second;
        return nullptr;
    }
    // The first entry's data (the map's first filled slot), or null.
    T* First() const { return entries_.empty() ? nullptr : entries_.front().second; }
    void Clear() { entries_.clear(); }
    size_t Size() const { return entries_.size(); }
    const std::vector<std::pair<int32_t, T*>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<int32_t, T*>> entries_;
};

// What every keyframe holds, whatever its key class.
struct CKeyframeBase : CSequenceBaseClass {
    float frame = 0.0f;
    float length = 0.0f;
    bool stretch = false;   // lasts until the next keyframe
    bool disabled = false;  // read and written by scripts; playback does not consult it

    CKeyframeBase();
    // The key data of every channel, in map order.
    virtual std::vector<CTrackKeyBase*> ChannelData() const = 0;
    // The first channel's data, or null.
    virtual CTrackKeyBase* FirstData() const = 0;
    // True when data is of this keyframe's key class.
    virtual bool AcceptsData(CTrackKeyBase* data) const = 0;
    // True when the keyframe's stamp also follows curves (real keys naming or embedding one).
    virtual bool FollowsCurves() const = 0;
    // Empties the channel map and enters each data under its own channel number, in order
    // (a later one replaces an earlier one); every data must be accepted.
    virtual void SetChannels(const std::vector<CTrackKeyBase*>& data) = 0;
};

template <class T>
struct Keyframe : CKeyframeBase {
    KeyChannelMap<T> channels;

    std::vector<CTrackKeyBase*> ChannelData() const override {
        std::vector<CTrackKeyBase*> out;
        for (const auto& entry : channels.Entries()) out.push_back(entry.second);
        return out;
    }
    CTrackKeyBase* FirstData() const override { return channels.First(); }
    bool AcceptsData(CTrackKeyBase* data) const override { return dynamic_cast<T*>(data) != nullptr; }
    void SetChannels(const std::vector<CTrackKeyBase*>& data) override {
        channels.Clear();
        for (CTrackKeyBase* d : data) {
            channels.Insert(d->channel, static_cast<T*>(d));
            GC_WriteBarrier(this, d);
        }
        MarkChanged();
    }
    bool Mark(uint32_t* bitmap, int32_t capacity) override {
        if (!QBObjectBase::Mark(bitmap, capacity)) return false;
        for (const auto& entry : channels.Entries()) GC_MarkObject(entry.second, false);
        return true;
    }
    // Raises the stamp to that of any key data changed since.
    void RefreshChangeStamp() override;
    bool FollowsCurves() const override { return false; }
};
// Keyframes of real keys follow the curves their keys name instead.
template <>
void Keyframe<CRealTrackKey>::RefreshChangeStamp();
template <>
bool Keyframe<CRealTrackKey>::FollowsCurves() const;

// The two index runs of keys a head move crossed: slot 0, then slot 1, each walked from its
// start to its end inclusive; a slot whose start is -1 holds nothing.
struct KeyRuns {
    int32_t starts[2] = {-1, -1};
    int32_t ends[2] = {-1, -1};
};

// The store of one track (or of a sequence's messages or moments), whatever its key class.
struct IKeyframeStore : CSequenceBaseClass {
    IKeyframeStore();
    ~IKeyframeStore() override;

    int32_t GetKeyCount() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    // Keyframe i (0 <= i < count).
    CKeyframeBase* Key(int32_t i) const { return keys_[i]; }

    // The key whose span holds t, or -1; the last key also at t == E when its span ends
    // there (so the very end of a play-once sequence still shows it).
    int32_t FindKeyAt(float t, float E) const;
    // The span of key index: its length, or for a stretched key up to one frame before the
    // next key (the last: before E). 0 for an index that names no key.
    float GetKeyLength(int32_t index, float E) const;
    // One run of keys crossed moving from from to to; false when none.
    bool ScanRange(float from, float to, int32_t* startOut, int32_t* endOut, float direction,
                   bool endInclusive, float length) const;
    // The runs crossed by a head move from previousHead to head under the loop mode (0 play
    // once, 1 loop, 2 ping-pong); true when any run is non-empty.
    bool FindKeysInRange(int32_t loopMode, float invSpeed, float length, float previousHead, float head,
                         float direction, KeyRuns* runs, bool endInclusive, bool wrapped) const;

    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    // Raises the stamp to that of any keyframe changed since. The keys are walked only when
    // a store, keyframe or key data changed since the last refresh, or a curve did and some
    // key follows curves.
    void RefreshChangeStamp() override;
    // True when keyframe is of this store's key class.
    virtual bool AcceptsKey(const CKeyframeBase* keyframe) const = 0;
    // The keys become these, in this order (a script's keyframes write: not re-sorted);
    // the store is marked changed so cached samples are rebuilt.
    void ReplaceKeys(const std::vector<CKeyframeBase*>& keys);

protected:
    // Puts a keyframe whose frame no other has in frame order; true.
    bool Insert(CKeyframeBase* keyframe);
    // True when a keyframe sits at exactly frame.
    bool HasFrame(float frame) const;

private:
    // Index of the last key with frame <= x (inclusive) or < x, or -1.
    int32_t LastKeyBefore(float x, bool inclusive) const;

    std::unique_ptr<CKeyframeBase*[]> keys_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    bool keysFollowCurves_ = true;  // as of the last walk; true until the first
};

template <class T>
struct CKeyFrameStore : IKeyframeStore {
    // Adds a keyframe in frame order holding channels (each data written with the keyframe
    // as holder); false, nothing changed, when a keyframe sits at exactly that frame, or for a
    // NaN frame, which has no place in the order the searches bisect.
    bool AddKeyframe(float frame, float length, bool stretch, bool disabled, KeyChannelMap<T> channels) {
        if (frame != frame || HasFrame(frame)) return false;
        auto* keyframe = new Keyframe<T>();
        keyframe->frame = frame;
        keyframe->length = length;
        keyframe->stretch = stretch;
        keyframe->disabled = disabled;
        keyframe->channels = std::move(channels);
        for (const auto& entry : keyframe->channels.Entries()) GC_WriteBarrier(keyframe, entry.second);
        return Insert(keyframe);
    }
    // Keyframe i with its key class.
    Keyframe<T>* TypedKey(int32_t i) const { return static_cast<Keyframe<T>*>(Key(i)); }
    bool AcceptsKey(const CKeyframeBase* keyframe) const override {
        return dynamic_cast<const Keyframe<T>*>(keyframe) != nullptr;
    }
};

template <class T>
void Keyframe<T>::RefreshChangeStamp() {
    const int32_t old = changeStamp;
    for (const auto& entry : channels.Entries())
        if (entry.second != nullptr && entry.second->ChangedSince(old))
            changeStamp = std::max(changeStamp, entry.second->changeStamp);
}

// The fractional image a sprite-frames store shows at position of a sequence of length E:
// the images of the key there and the next one interpolated, or -1 when no key holds data.
float SpriteFramesStore_GetFrameAt(const CKeyFrameStore<CSpriteFramesTrackKey>& store, float position,
                                   float E);
