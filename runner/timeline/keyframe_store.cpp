/*
 * Keeps keyframes in a sorted array and answers which key covers a position and which keys a head
 * move crossed. Insertion keeps the order by frame, and the searches bisect on it through
 * LastKeyBefore or their own loop. FindKeysInRange splits a move at the loop or turning point and
 * hands each piece to ScanRange. Change stamps rise from key data and curves to keyframes and then
 * to the store, so that a reader can tell when cached samples are stale.
 */
#include "timeline/keyframe_store.h"

#include <algorithm>

#include "timeline/anim_curve.h"
#include "timeline/sequence_properties.h"

// ---- Keyframes ----------------------------------------------------------------------------

CKeyframeBase::CKeyframeBase() {
    objectKind = OBJECT_KIND_KEYFRAME;
    className = "SequenceKeyframe";
    // This runs before the Keyframe part of the object is built, so the setup must not call the
    // key-class virtuals, which are still pure here.
    KeyframeProperties_Setup(this);
}

// The header declares this specialization, and that declaration has to stay: without it other
// files would instantiate the generic body, which ignores curves.
template <>
void Keyframe<CRealTrackKey>::RefreshChangeStamp() {
    const int32_t old = changeStamp;
    // The key data itself, its named curve and its embedded curve: a value or a curve
    // point changed by a script must reach the sample tables of the track.
    const auto raise = [&](CSequenceBaseClass* object) {
        // Objects are compared with the stamp from before the walk, not the one being raised, so
        // the order of the channels does not matter.
        if (object != nullptr && object->ChangedSince(old)) changeStamp = std::max(changeStamp, object->changeStamp);
    };
    for (const auto& entry : channels.Entries()) {
        if (entry.second == nullptr) continue;
        raise(entry.second);
        raise(entry.second->NamedCurve());
        raise(entry.second->embeddedCurve);
    }
}

template <>
bool Keyframe<CRealTrackKey>::FollowsCurves() const {
    // A curve id of -1 names no curve.
    for (const auto& entry : channels.Entries())
        if (entry.second != nullptr && (entry.second->curve != -1 || entry.second->embeddedCurve != nullptr))
            return true;
    return false;
}

// ---- Store --------------------------------------------------------------------------------

IKeyframeStore::IKeyframeStore() {
    objectKind = OBJECT_KIND_KEYFRAME_STORE;
    className = "SequenceKeyframeStore";
    KeyframeStoreProperties_Setup(this);
}

// Frees the pointer array only; the keyframes are left to the garbage collector.
IKeyframeStore::~IKeyframeStore() = default;

bool IKeyframeStore::HasFrame(float frame) const {
    // With sorted keys, the last one at or before the frame is the only one that can match. The
    // comparison is exact, so 10 and 10.001 are different frames.
    const int32_t at = LastKeyBefore(frame, true);
    return at >= 0 && keys_[at]->frame == frame;
}

void IKeyframeStore::ReplaceKeys(const std::vector<CKeyframeBase*>& keys) {
    const auto n = static_cast<int32_t>(keys.size());
    if (n > capacity_) {
        // Takes the smallest power of two that holds n, so 5 keys get 8 slots. The old array is
        // not copied, as every used slot is overwritten below. A shorter list keeps the larger
        // array.
        int32_t grown = 1;
        while (grown < n) grown *= 2;
        keys_ = std::make_unique<CKeyframeBase*[]>(static_cast<size_t>(grown));
        capacity_ = grown;
    }
    std::copy(keys.begin(), keys.end(), keys_.get());
    count_ = n;
    for (CKeyframeBase* key : keys) GC_WriteBarrier(this, key);
    MarkChanged();
}

bool IKeyframeStore::Insert(CKeyframeBase* keyframe) {
    // Growth must come before the shift, which writes one slot past the current last key. Capacity
    // goes 1, 2, 4, 8.
    if (count_ == capacity_) {
        const int32_t grown = capacity_ == 0 ? 1 : capacity_ * 2;
        auto larger = std::make_unique<CKeyframeBase*[]>(static_cast<size_t>(grown));
        std::copy(keys_.get(), keys_.get() + count_, larger.get());
        keys_ = std::move(larger);
        capacity_ = grown;
    }
    // The first key whose frame is greater than the new one (the keys are sorted).
    const int32_t at = LastKeyBefore(keyframe->frame, true) + 1;
    // Copies from the back because source and target overlap; a forward copy would overwrite keys
    // not yet moved.
    std::copy_backward(keys_.get() + at, keys_.get() + count_, keys_.get() + count_ + 1);
    keys_[at] = keyframe;
    ++count_;
    GC_WriteBarrier(this, keyframe);
    keyframe->MarkChanged();
    MarkChanged();
    return true;
}

bool IKeyframeStore::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    // Stops at count_, since slots beyond it may still hold pointers from a longer, replaced list.
    for (int32_t i = 0; i < count_; ++i) GC_MarkObject(keys_[i], false);
    return true;
}

void IKeyframeStore::RefreshChangeStamp() {
    // refreshStamp is still the counter value of the last refresh: a change since took a
    // stamp at least as great.
    const bool keysChanged = SequenceChange_LastKeyChange() >= refreshStamp;
    // Curve changes are ignored while no key follows a curve, which spares the walk for the other
    // key classes.
    const bool curvesChanged = keysFollowCurves_ && SequenceChange_LastCurveChange() >= refreshStamp;
    if (!keysChanged && !curvesChanged) return;
    const int32_t old = changeStamp;
    bool followCurves = false;
    // The stamp test is a statement of its own, so it runs for every key even after followCurves
    // has become true.
    for (int32_t i = 0; i < count_; ++i) {
        if (keys_[i]->ChangedSince(old)) changeStamp = std::max(changeStamp, keys_[i]->changeStamp);
        followCurves = followCurves || keys_[i]->FollowsCurves();
    }
    keysFollowCurves_ = followCurves;
}

// ---- Searches -----------------------------------------------------------------------------

float IKeyframeStore::GetKeyLength(int32_t index, float E) const {
    if (index < 0 || index >= count_) return 0.0f;
    const CKeyframeBase* key = keys_[index];
    if (!key->stretch) return key->length;
    const float next = index + 1 < count_ ? keys_[index + 1]->frame : E;
    // A stretched key at 10 with the next at 20 lasts 9 frames. If the next key is less than one
    // frame away the result is negative, and such a span contains no position.
    return next - key->frame - 1.0f;
}

int32_t IKeyframeStore::FindKeyAt(float t, float E) const {
    if (count_ == 0) return -1;
    const auto inSpan = [&](int32_t i) {
        return t >= keys_[i]->frame && t < keys_[i]->frame + GetKeyLength(i, E);
    };
    int32_t lo = 0, hi = count_, mid = count_ / 2;
    // Each probe tests the key's whole span, not just its frame, and may return early. When mid
    // meets lo, one candidate is left, and the test after the loop decides whether t lies in it or
    // in a gap.
    while (mid != lo) {
        if (inSpan(mid)) return mid;
        if (t < keys_[mid]->frame) {
            hi = mid;
        } else {
            lo = mid;
        }
        mid = (lo + hi) / 2;
    }
    if (inSpan(mid)) return mid;
    // Spans exclude their end, so a last key at 50 with length 10 would miss t = 60 in a sequence
    // of length 60; this line lets it match.
    if (mid == count_ - 1 && t == E && t == keys_[mid]->frame + GetKeyLength(mid, E)) return mid;
    return -1;
}

int32_t IKeyframeStore::LastKeyBefore(float x, bool inclusive) const {
    int32_t lo = 0, hi = count_;  // the answer + 1 lies in [lo, hi]
    // Keys below lo pass the test and keys from hi on fail it, until both meet. For frames 0, 10,
    // 20 and x = 10 the answer is 1 when inclusive and 0 when not; x = -1 gives -1.
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const bool before = inclusive ? keys_[mid]->frame <= x : keys_[mid]->frame < x;
        if (before) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo - 1;
}

bool IKeyframeStore::ScanRange(float from, float to, int32_t* startOut, int32_t* endOut, float direction,
                               bool endInclusive, float length) const {
    if (count_ == 0) return false;
    const float lo = std::min(from, to), hi = std::max(from, to);
    const bool reversed = from > to;
    // The side the head leaves is inclusive and the side it reaches is not, so moves 0 to 5 and 5
    // to 8 report a zero-length key at 5 once, in the second. The reached side counts only at the
    // sequence's own end, with endInclusive set.
    const bool loInclusive = direction > 0 ? true : endInclusive && lo == 0.0f;
    const bool hiInclusive = direction > 0 ? endInclusive && hi == length : true;
    const CKeyframeBase* first = keys_[0];
    if (first->frame > hi || (first->frame == hi && !hiInclusive)) return false;
    const CKeyframeBase* last = keys_[count_ - 1];
    const float lastEnd = last->frame + last->length;
    if (!last->stretch && (lastEnd < lo || (lastEnd == lo && !loInclusive))) return false;
    // Starts from the last key at or before lo, because its span may reach into the range; with no
    // such key, from key 0.
    int32_t f = std::max(LastKeyBefore(lo, true), 0);
    const float fEnd = keys_[f]->frame + keys_[f]->length;
    // Passes over that key when its span ended before the range: one at 2 with length 3 ends at 5
    // and is dropped for a move from 6 to 8. The frame test protects a key 0 that lies beyond lo.
    if (keys_[f]->frame <= lo && (fEnd < lo || (fEnd == lo && !loInclusive))) ++f;
    const int32_t l = LastKeyBefore(hi, hiInclusive);
    // The range fell into a gap between keys. The outputs stay untouched, so the slot in KeyRuns
    // keeps its -1.
    if (l < f) return false;
    *startOut = reversed ? l : f;
    *endOut = reversed ? f : l;
    return true;
}

bool IKeyframeStore::FindKeysInRange(int32_t loopMode, float invSpeed, float length, float previousHead,
                                     float head, float direction, KeyRuns* runs, bool endInclusive,
                                     bool wrapped) const {
    *runs = KeyRuns{};
    const float L = length, p = previousHead, h = head, d = direction;
    bool any = false;
    // One run into slot with the given direction, end rule and length.
    const auto scan = [&](int slot, float from, float to, float dir, bool inclusive, float len) {
        // The scan stands left of || so that it runs even when an earlier slot already found keys.
        any = ScanRange(from, to, &runs->starts[slot], &runs->ends[slot], dir, inclusive, len) || any;
    };
    if (loopMode == 0) {
        scan(0, p, h, d, endInclusive, L);
    } else if (loopMode == 1) {
        if (d > 0) {
            if (!wrapped && p <= h) {
                scan(0, p, h, d, endInclusive, L);
            } else {
                // With length 60, a move from 55 to 5 becomes 55 to 60 and 0 to 5. A head already
                // resting on the end skips the first piece, as the move that arrived there
                // included the end.
                if (!(endInclusive && p == L)) scan(0, p, L, d, endInclusive, L);
                scan(1, 0.0f, h, d, endInclusive, L);
            }
        } else if (!wrapped && h <= p) {
            scan(0, p, h, d, endInclusive, L);
        } else {
            if (!(endInclusive && p == 0.0f)) scan(0, p, 0.0f, d, endInclusive, L);
            scan(1, L, h, d, endInclusive, L);
        }
    } else if (loopMode == 2) {
        // The distance the head covers in one step. A ping-pong move that is shorter must have
        // turned: with a step of 2, going from 0.5 to 1.5 means 0.5 down to 0 and up to 1.5.
        const float step = invSpeed > 0 ? 1.0f / invSpeed : 0.0f;
        if (d > 0) {
            if (!wrapped && p <= h && h - p >= 0.99f * step) {
                scan(0, p, h, d, false, -1.0f);
            } else {
                // The piece before the turn runs in the opposite direction and leaves out the
                // turning point, which the second piece includes, so a zero-length key at 0 is
                // reported once.
                if (!(endInclusive && p <= 0.0f)) scan(0, p, 0.0f, -d, false, -1.0f);
                scan(1, 0.0f, h, d, endInclusive, L);
            }
        } else if (!wrapped && h <= p && p - h >= 0.99f * step) {
            scan(0, p, h, d, false, -1.0f);
        } else {
            if (!(endInclusive && p >= L)) scan(0, p, L, -d, false, -1.0f);
            scan(1, L, h, d, endInclusive, L);
        }
    }
    return any;
}

// ---- Sprite frames ------------------------------------------------------------------------

float SpriteFramesStore_GetFrameAt(const CKeyFrameStore<CSpriteFramesTrackKey>& store, float position,
                                   float E) {
    const int32_t k = store.FindKeyAt(position, E);
    if (k < 0) return -1.0f;
    const Keyframe<CSpriteFramesTrackKey>* key = store.TypedKey(k);
    const Keyframe<CSpriteFramesTrackKey>* next =
        k + 1 < store.GetKeyCount() ? store.TypedKey(k + 1) : nullptr;
    const CSpriteFramesTrackKey* a = key->channels.First();
    const CSpriteFramesTrackKey* b = next != nullptr ? next->channels.First() : nullptr;
    if (a != nullptr && b != nullptr) {
        // Interpolates over the distance between the two frames, not the key's length: image 2 at
        // frame 10 and image 6 at frame 20 give 4 at position 15.
        return static_cast<float>(a->imageIndex) + (position - key->frame) / (next->frame - key->frame) *
                                                       static_cast<float>(b->imageIndex - a->imageIndex);
    }
    if (a != nullptr) {
        // Without a next image the value climbs by one image over the key's length, so image 2 at
        // 10 with length 5 gives 2.5 at 12.5. A zero length counts as one frame to avoid dividing
        // by zero.
        const float e = key->length != 0.0f ? key->frame + key->length : key->frame + 1.0f;
        return static_cast<float>(a->imageIndex) + (position - key->frame) / (e - key->frame);
    }
    if (b != nullptr) return static_cast<float>(b->imageIndex);
    return -1.0f;
}
