/*
 * Poses a skeleton from keyed animations and plays them on numbered tracks. Low-level helpers find
 * the keys around a time and interpolate them; the apply functions blend the results into bones,
 * slots, constraints and draw order, with alpha as the share of the new value. SkAnimationState
 * sits on top: SetAnimation fills a track, Update advances the clocks and Apply writes the pose,
 * so a frame calls Update and then Apply. A replaced entry may live on inside its successor as
 * mixingFrom until the crossfade ends. Events are gathered while tracks are applied and reported
 * after the last one.
 */
#include "skeleton/sk_animation.h"

#include <algorithm>
#include <cmath>

#include "skeleton/sk_skeleton.h"

namespace {

// Brings a into the range from 0 up to b. fmod keeps the sign of a, so negative remainders are
// lifted by b: Wrap(5, 2) is 1 and Wrap(-0.25, 1) is 0.75. A b of zero or less returns a
// unchanged, which avoids a division by zero.
float Wrap(float a, float b) {
    if (b <= 0) return a;
    const float r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

// The value at x along the cubic from (x0, y0) through the two controls to (x1, y1).
float Bezier(float x0, float y0, float cx1, float cy1, float cx2, float cy2, float x1, float y1, float x) {
    // Bisects for the curve parameter s whose x equals the wanted x, then evaluates y there. This
    // relies on x rising along the curve. 24 halvings narrow s to about 6e-8, near the precision
    // of a float.
    float lo = 0, hi = 1, s = 0.5f;
    for (int i = 0; i < 24; ++i) {
        s = (lo + hi) * 0.5f;
        const float u = 1 - s;
        const float bx = u * u * u * x0 + 3 * u * u * s * cx1 + 3 * u * s * s * cx2 + s * s * s * x1;
        if (bx < x)
            lo = s;
        else
            hi = s;
    }
    const float u = 1 - s;
    return u * u * u * y0 + 3 * u * u * s * cy1 + 3 * u * s * s * cy2 + s * s * s * y1;
}

// Index of the last key at or before time; -1 when time is before the first key.
int32_t KeyAt(const SkTimeline& t, float time) {
    // upper_bound finds the first key later than time, and the one before it is current. Keys at
    // 0, 0.5 and 1 with time 0.5 give position 2, so index 1. Keys must be sorted by time; of
    // several with the same time the last wins, and an empty list gives -1.
    const auto it = std::upper_bound(t.keys.begin(), t.keys.end(), time,
                                     [](float v, const SkKey& k) { return v < k.time; });
    return static_cast<int32_t>(it - t.keys.begin()) - 1;
}

// The timeline's values at time (valueCount of them); false before the first key.
bool Values(const SkTimeline& t, float time, float* out) {
    const int32_t i = KeyAt(t, time);
    if (i < 0) return false;
    const SkKey& k = t.keys[static_cast<size_t>(i)];
    // The last key has no successor to move towards, and a stepped key holds its values until the
    // next one begins.
    if (static_cast<size_t>(i) + 1 >= t.keys.size() || k.curve == SK_CURVE_STEPPED) {
        std::copy(k.values, k.values + t.valueCount, out);
        return true;
    }
    const SkKey& n = t.keys[static_cast<size_t>(i) + 1];
    const float span = n.time - k.time;
    // Keys at 1 and 3 with time 1.5 give p = 0.25, so linear values 10 and 20 become 12.5.
    const float p = span > 0 ? (time - k.time) / span : 0;
    for (int32_t v = 0; v < t.valueCount; ++v) {
        if (k.curve == SK_CURVE_BEZIER) {
            // Each value has its own four floats: time and value of the first control point, then
            // of the second. They are absolute, not relative to the key.
            const float* c = &k.bezier[static_cast<size_t>(v) * 4];
            out[v] = Bezier(k.time, k.values[v], c[0], c[1], c[2], c[3], n.time, n.values[v], time);
        } else {
            out[v] = k.values[v] + (n.values[v] - k.values[v]) * p;
        }
    }
    return true;
}

// Full alpha returns the target itself, so no rounding error from the blend remains.
float Mix(float from, float to, float alpha) {
    return alpha >= 1 ? to : from + (to - from) * alpha;
}

// Blends along the shorter way round by taking whole turns out of the difference. From 350 to 10
// the difference -340 becomes 20, so half alpha gives 360 rather than 180. The result is not
// brought back into 0 to 360, and full alpha returns the target with its turns intact.
float MixAngle(float from, float to, float alpha) {
    if (alpha >= 1) return to;
    float diff = to - from;
    diff -= std::round(diff / 360) * 360;
    return from + diff * alpha;
}

// Takes keys after last up to and including time, so consecutive ranges neither repeat nor skip a
// key. A negative last marks a fresh start and lets a key at exactly 0 through. The collected
// pointers refer into the timeline's keys, so the animation must outlive them.
void Events(const SkTimeline& t, float last, float time, std::vector<const SkEvent*>* events) {
    for (const SkKey& k : t.keys)
        if ((last < 0 ? k.time >= 0 : k.time > last) && k.time <= time) events->push_back(&k.event);
}

// Key values are relative to the setup pose: rotation, translation and shear are added to it,
// scale multiplies it. The blend starts from the bone's current value, not from setup. With a
// setup scale of 2, a key of 1.5 aims at 3; a bone now at 2 reaches 2.5 at alpha 0.5.
void ApplyBone(const SkTimeline& t, SkBone& bone, const float* v, float alpha) {
    const SkBoneData& s = *bone.data;
    switch (t.type) {
        case SK_TIMELINE_ROTATE:
            bone.rotation = MixAngle(bone.rotation, s.rotation + v[0], alpha);
            break;
        case SK_TIMELINE_TRANSLATE:
            bone.x = Mix(bone.x, s.x + v[0], alpha);
            bone.y = Mix(bone.y, s.y + v[1], alpha);
            break;
        case SK_TIMELINE_TRANSLATE_X:
            bone.x = Mix(bone.x, s.x + v[0], alpha);
            break;
        case SK_TIMELINE_TRANSLATE_Y:
            bone.y = Mix(bone.y, s.y + v[0], alpha);
            break;
        case SK_TIMELINE_SCALE:
            bone.scaleX = Mix(bone.scaleX, s.scaleX * v[0], alpha);
            bone.scaleY = Mix(bone.scaleY, s.scaleY * v[1], alpha);
            break;
        case SK_TIMELINE_SCALE_X:
            bone.scaleX = Mix(bone.scaleX, s.scaleX * v[0], alpha);
            break;
        case SK_TIMELINE_SCALE_Y:
            bone.scaleY = Mix(bone.scaleY, s.scaleY * v[0], alpha);
            break;
        case SK_TIMELINE_SHEAR:
            bone.shearX = Mix(bone.shearX, s.shearX + v[0], alpha);
            bone.shearY = Mix(bone.shearY, s.shearY + v[1], alpha);
            break;
        default:
            break;
    }
}

void ApplySlot(const SkTimeline& t, SkSkeleton* skeleton, float time, float alpha) {
    SkSlot& slot = skeleton->slots[static_cast<size_t>(t.target)];
    if (t.type == SK_TIMELINE_ATTACHMENT) {
        const int32_t i = KeyAt(t, time);
        // An attachment cannot be blended, so it switches once alpha reaches one half. Before the
        // first key the slot keeps what it has.
        if (i < 0 || alpha < 0.5f) return;
        const std::string& name = t.keys[static_cast<size_t>(i)].name;
        // A key with an empty name takes the attachment off the slot.
        slot.SetAttachment(name.empty() ? nullptr : skeleton->GetAttachment(t.target, name));
        return;
    }
    // Room for the largest colour timeline: four values for the light colour and three for the
    // dark one, which has no alpha. Values writes valueCount floats, so that count must not exceed
    // 7.
    float v[7];
    if (!Values(t, time, v)) return;
    SkColor& c = slot.color;
    c.r = Mix(c.r, v[0], alpha), c.g = Mix(c.g, v[1], alpha), c.b = Mix(c.b, v[2], alpha);
    c.a = Mix(c.a, v[3], alpha);
    if (t.type == SK_TIMELINE_RGBA2) {
        SkColor& d = slot.dark;
        d.r = Mix(d.r, v[4], alpha), d.g = Mix(d.g, v[5], alpha), d.b = Mix(d.b, v[6], alpha);
    }
}

// The share of the way from key i to the next at time (the key's curve eases it).
float Percent(const SkTimeline& t, int32_t i, float time) {
    // Works like Values on an imaginary value running from 0 to 1, for keys whose data is a whole
    // list of floats. One curve, the first four bezier floats, eases the entire list. A result of
    // 0 also stands for a stepped or last key.
    const SkKey& k = t.keys[static_cast<size_t>(i)];
    if (static_cast<size_t>(i) + 1 >= t.keys.size() || k.curve == SK_CURVE_STEPPED) return 0;
    const SkKey& n = t.keys[static_cast<size_t>(i) + 1];
    if (k.curve == SK_CURVE_BEZIER) {
        const float* c = k.bezier.data();
        return Bezier(k.time, 0, c[0], c[1], c[2], c[3], n.time, 1, time);
    }
    const float span = n.time - k.time;
    return span > 0 ? (time - k.time) / span : 0;
}

void ApplyDeform(const SkTimeline& t, SkSkeleton* skeleton, float time, float alpha) {
    SkSlot& slot = skeleton->slots[static_cast<size_t>(t.target)];
    // The offsets fit one particular mesh, so nothing is applied while the slot shows an
    // attachment that answers with a different timeline attachment.
    if (slot.attachment == nullptr || slot.attachment->TimelineAttachment() != t.attachment) return;
    const int32_t i = KeyAt(t, time);
    if (i < 0) return;
    const std::vector<float>& from = t.keys[static_cast<size_t>(i)].deform;
    const size_t n = from.size();
    const float p = Percent(t, i, time);
    // Percent gives 0 on the last key, so the next key is read only where one exists. Both lists
    // need the same length, as the loop below indexes them together.
    const std::vector<float>& to = p > 0 ? t.keys[static_cast<size_t>(i) + 1].deform : from;
    // What a partial apply blends from: the current deform, else the setup shape.
    const SkAttachment& a = *slot.attachment;
    // A weighted attachment stores deforms as offsets, so its neutral state is all zeros. An
    // unweighted one stores complete vertex positions, so its neutral state is the vertices
    // themselves.
    const bool weighted = !a.bones.empty();
    // A size that differs means the slot holds no deform yet or one for another shape, neither of
    // which can be blended from.
    if (slot.deform.size() != n) {
        if (weighted || a.vertices.size() != n)
            slot.deform.assign(n, 0.0f);
        else
            slot.deform = a.vertices;
    }
    for (size_t v = 0; v < n; ++v) slot.deform[v] = Mix(slot.deform[v], from[v] + (to[v] - from[v]) * p, alpha);
}

void ApplyIk(const SkTimeline& t, SkSkeleton* skeleton, float time, float alpha) {
    // Only the mix is interpolated, so valueCount must be 1 here. The bend, compress and stretch
    // settings follow it in the key's values and are read from there directly.
    float v[1];
    if (!Values(t, time, v)) return;
    SkIkConstraint& c = skeleton->ikConstraints[static_cast<size_t>(t.target)];
    const SkKey& k = t.keys[static_cast<size_t>(KeyAt(t, time))];
    c.mix = Mix(c.mix, v[0], alpha);
    // These settings are either on or off, so they switch at half alpha with the current key's
    // values and are never interpolated.
    if (alpha >= 0.5f) {
        c.bendDirection = k.values[1] < 0 ? -1 : 1;
        c.compress = k.values[2] != 0;
        c.stretch = k.values[3] != 0;
    }
}

void ApplyTransformMixes(const SkTimeline& t, SkSkeleton* skeleton, float time, float alpha) {
    float v[6];
    if (!Values(t, time, v)) return;
    SkTransformConstraint& c = skeleton->transformConstraints[static_cast<size_t>(t.target)];
    // The order must match the order of the six values in the timeline's keys.
    float* mixes[6] = {&c.mixRotate, &c.mixX, &c.mixY, &c.mixScaleX, &c.mixScaleY, &c.mixShearY};
    for (int i = 0; i < 6; ++i) *mixes[i] = Mix(*mixes[i], v[i], alpha);
}

void ApplyPath(const SkTimeline& t, SkSkeleton* skeleton, float time, float alpha) {
    // Position and spacing timelines fill one value; the mix timeline, handled by the default
    // case, fills three.
    float v[3];
    if (!Values(t, time, v)) return;
    SkPathConstraint& c = skeleton->pathConstraints[static_cast<size_t>(t.target)];
    switch (t.type) {
        case SK_TIMELINE_PATH_POSITION:
            c.position = Mix(c.position, v[0], alpha);
            break;
        case SK_TIMELINE_PATH_SPACING:
            c.spacing = Mix(c.spacing, v[0], alpha);
            break;
        default:
            c.mixRotate = Mix(c.mixRotate, v[0], alpha);
            c.mixX = Mix(c.mixX, v[1], alpha);
            c.mixY = Mix(c.mixY, v[2], alpha);
            break;
    }
}

void ApplyDrawOrder(const SkTimeline& t, SkSkeleton* skeleton, float time) {
    const int32_t i = KeyAt(t, time);
    if (i < 0) return;
    const std::vector<int32_t>& order = t.keys[static_cast<size_t>(i)].drawOrder;
    // order[s] is the index of the slot drawn at position s: {2, 0, 1} puts slot 2 first. An empty
    // list restores the slots' own order. A list that is not empty must cover every draw position.
    for (size_t s = 0; s < skeleton->drawOrder.size(); ++s)
        skeleton->drawOrder[s] = &skeleton->slots[order.empty() ? s : static_cast<size_t>(order[s])];
}

}  // namespace

void SkAnimation_CollectEvents(const SkAnimation& animation, float lastTime, float time,
                               std::vector<const SkEvent*>* events) {
    // Events come out grouped by timeline, in key order within each; they are not sorted across
    // timelines.
    for (const SkTimeline& t : animation.timelines)
        if (t.type == SK_TIMELINE_EVENT) Events(t, lastTime, time, events);
}

// Timelines run in stored order and blend over whatever the skeleton holds, so a later one keyed
// to the same property works on the earlier one's result. A timeline whose first key is still
// ahead changes nothing. Going back to the setup pose is the caller's task.
void SkAnimation_Apply(const SkAnimation& animation, SkSkeleton* skeleton, float time, float alpha) {
    float v[7];
    for (const SkTimeline& t : animation.timelines) {
        switch (t.type) {
            case SK_TIMELINE_EVENT:
                break;
            case SK_TIMELINE_ATTACHMENT:
            case SK_TIMELINE_RGBA:
            case SK_TIMELINE_RGBA2:
                ApplySlot(t, skeleton, time, alpha);
                break;
            case SK_TIMELINE_DRAW_ORDER:
                // A draw order cannot be half applied, so it follows the same threshold as
                // attachments.
                if (alpha >= 0.5f) ApplyDrawOrder(t, skeleton, time);
                break;
            case SK_TIMELINE_DEFORM:
                ApplyDeform(t, skeleton, time, alpha);
                break;
            case SK_TIMELINE_IK:
                ApplyIk(t, skeleton, time, alpha);
                break;
            case SK_TIMELINE_TRANSFORM:
                ApplyTransformMixes(t, skeleton, time, alpha);
                break;
            case SK_TIMELINE_PATH_POSITION:
            case SK_TIMELINE_PATH_SPACING:
            case SK_TIMELINE_PATH_MIX:
                ApplyPath(t, skeleton, time, alpha);
                break;
            default:
                // All remaining types are treated as bone timelines, with target as the bone
                // index.
                if (Values(t, time, v))
                    ApplyBone(t, skeleton->bones[static_cast<size_t>(t.target)], v, alpha);
                break;
        }
    }
}

// Returns what the animation keys to its setup values, so that a crossfade starts from a known
// pose instead of last frame's blend. Without this a partial alpha would creep towards its target
// frame by frame. Timelines for attachments and draw order request no reset of their own, since
// those switch rather than blend.
void SkAnimation_ResetKeyed(const SkAnimation& animation, SkSkeleton* skeleton) {
    for (const SkTimeline& t : animation.timelines) {
        switch (t.type) {
            case SK_TIMELINE_EVENT:
            case SK_TIMELINE_ATTACHMENT:
            case SK_TIMELINE_DRAW_ORDER:
                break;
            case SK_TIMELINE_RGBA:
            case SK_TIMELINE_RGBA2: {
                // Colours only: a deform keyed by another timeline stays.
                SkSlot& slot = skeleton->slots[static_cast<size_t>(t.target)];
                std::vector<float> deform = std::move(slot.deform);
                slot.SetToSetupPose();
                slot.deform = std::move(deform);
                break;
            }
            case SK_TIMELINE_DEFORM:
                skeleton->slots[static_cast<size_t>(t.target)].deform.clear();
                break;
            case SK_TIMELINE_IK:
                skeleton->ikConstraints[static_cast<size_t>(t.target)].SetToSetupPose();
                break;
            case SK_TIMELINE_TRANSFORM:
                skeleton->transformConstraints[static_cast<size_t>(t.target)].SetToSetupPose();
                break;
            case SK_TIMELINE_PATH_POSITION:
            case SK_TIMELINE_PATH_SPACING:
            case SK_TIMELINE_PATH_MIX:
                skeleton->pathConstraints[static_cast<size_t>(t.target)].SetToSetupPose();
                break;
            default:
                skeleton->bones[static_cast<size_t>(t.target)].SetToSetupPose();
                break;
        }
    }
}

// One shared instance serves all callers and must not be freed. Having no timelines is what Apply
// recognises when it fades a track out.
SkAnimation* SkAnimation_Empty() {
    static SkAnimation empty{"<empty>", 0, {}};
    return &empty;
}

void SkAnimationStateData::SetMix(const SkAnimation* from, const SkAnimation* to, float duration) {
    // The pair is ordered: a duration set from walk to run says nothing about run to walk. Setting
    // the same pair again replaces the value.
    mixes[{from, to}] = duration;
}

float SkAnimationStateData::GetMix(const SkAnimation* from, const SkAnimation* to) const {
    auto it = mixes.find({from, to});
    return it == mixes.end() ? defaultMix : it->second;
}

// Turns the track's running clock into a position within the animation. With a duration of 2 and a
// track time of 5, a looping entry is at 1 and any other stays at the end, 2. A loop that reaches
// exactly 2 is back at 0.
float SkTrackEntry::AnimationTime() const {
    const float d = animation->duration;
    if (loop && d > 0) return Wrap(trackTime, d);
    return std::clamp(trackTime, 0.0f, d);
}

SkTrackEntry* SkAnimationState::Put(int32_t track, std::unique_ptr<SkTrackEntry> entry) {
    // Tracks skipped by the growth stay null, and the loops over the tracks pass over them.
    if (tracks.size() <= static_cast<size_t>(track)) tracks.resize(static_cast<size_t>(track) + 1);
    std::unique_ptr<SkTrackEntry>& slot = tracks[static_cast<size_t>(track)];
    if (slot != nullptr && entry->mixDuration > 0) {
        slot->mixingFrom.reset();  // one level of mixing is enough
        // The old entry must be moved out before the assignment below, which would otherwise
        // destroy it. Without a mix duration that destruction is intended, and pointers to the old
        // entry end there.
        entry->mixingFrom = std::move(slot);
    }
    slot = std::move(entry);
    return slot.get();
}

SkTrackEntry* SkAnimationState::SetAnimation(int32_t track, SkAnimation* animation, bool loop) {
    // The range check also bounds how far a track number can make the vector grow.
    if (track < 0 || track > kSkMaxTrack || animation == nullptr) return nullptr;
    auto entry = std::make_unique<SkTrackEntry>();
    entry->animation = animation;
    entry->trackIndex = track;
    entry->loop = loop;
    const SkTrackEntry* current = GetCurrent(track);
    // Looked up before Put, while the outgoing animation is still current. An empty track has
    // nothing to fade from, so the new animation starts at full strength.
    entry->mixDuration = current != nullptr ? data->GetMix(current->animation, animation) : 0;
    return Put(track, std::move(entry));
}

SkTrackEntry* SkAnimationState::SetEmptyAnimation(int32_t track, float mixDuration) {
    if (track < 0 || track > kSkMaxTrack) return nullptr;
    auto entry = std::make_unique<SkTrackEntry>();
    entry->animation = SkAnimation_Empty();
    entry->trackIndex = track;
    // Given by the caller instead of the mix table. It has an effect only if the track holds an
    // entry to fade out; afterwards the empty entry remains current.
    entry->mixDuration = mixDuration;
    return Put(track, std::move(entry));
}

void SkAnimationState::ClearTrack(int32_t track) {
    // Also destroys an entry still fading out inside the current one. The skeleton keeps its last
    // pose, as nothing is reset here.
    if (track >= 0 && static_cast<size_t>(track) < tracks.size()) tracks[static_cast<size_t>(track)].reset();
}

SkTrackEntry* SkAnimationState::GetCurrent(int32_t track) const {
    if (track < 0 || static_cast<size_t>(track) >= tracks.size()) return nullptr;
    return tracks[static_cast<size_t>(track)].get();
}

void SkAnimationState::Update(float delta) {
    for (auto& entry : tracks) {
        if (entry == nullptr) continue;
        // Only clocks move here; the skeleton changes in Apply. The outgoing animation keeps
        // playing during the fade, so its motion does not freeze.
        entry->trackTime += delta;
        if (entry->mixingFrom == nullptr) continue;
        entry->mixingFrom->trackTime += delta;
        entry->mixTime += delta;
        // With a mix duration of 0.5 and steps of 0.25, the outgoing entry is freed in the second
        // update, and the next Apply uses the new animation alone.
        if (entry->mixTime >= entry->mixDuration) entry->mixingFrom.reset();
    }
}

void SkAnimationState::Apply(SkSkeleton* skeleton) {
    // Events are queued with their track index until all tracks are done. The event pointers refer
    // into the animations, not the entries, so replacing an entry does not invalidate them.
    std::vector<std::pair<int32_t, const SkEvent*>> fired;
    std::vector<const SkEvent*> events;
    for (auto& owned : tracks) {
        SkTrackEntry* entry = owned.get();
        if (entry == nullptr) continue;
        const SkAnimation& anim = *entry->animation;
        const float time = entry->AnimationTime();
        // Stays -1 on the entry's first apply, which makes a key at time 0 count as passed.
        float last = -1;
        if (entry->trackLast >= 0) {
            // A temporary entry converts the previous track time with the same looping and
            // clamping rules as the current one.
            SkTrackEntry before = {};
            before.animation = entry->animation;
            before.loop = entry->loop;
            before.trackTime = entry->trackLast;
            last = before.AnimationTime();
        }
        events.clear();
        if (SkTrackEntry* from = entry->mixingFrom.get(); from != nullptr && entry->mixDuration > 0) {
            const float mix = std::min(1.0f, entry->mixTime / entry->mixDuration);
            // Both animations are reset, so a property keyed by just one of them blends from or
            // towards its setup value.
            SkAnimation_ResetKeyed(*from->animation, skeleton);
            SkAnimation_ResetKeyed(anim, skeleton);
            const bool toEmpty = anim.timelines.empty();
            // Towards the empty animation the old one fades over the setup pose. Otherwise it is
            // applied in full and the new one is blended on top. A mix time of 0.1 out of 0.4
            // gives 0.25, so a rotation of 40 heading for 80 stands at 50.
            SkAnimation_Apply(*from->animation, skeleton, from->AnimationTime(), toEmpty ? 1 - mix : 1);
            if (!toEmpty) SkAnimation_Apply(anim, skeleton, time, mix);
        } else {
            SkAnimation_Apply(anim, skeleton, time, 1);
        }
        // Events passed since the last apply, across the loop point when the track wrapped.
        const float d = anim.duration;
        if (entry->trackLast < 0) {
            SkAnimation_CollectEvents(anim, -1, time, &events);
        } else if (entry->trackTime > entry->trackLast) {
            // Comparing completed rounds detects the loop point. With a duration of 1, going from
            // 0.9 to 1.2 passes from round 0 to round 1, so events after 0.9 up to 1 are taken
            // first, then those from 0 to 0.2.
            const bool wrapped =
                entry->loop && d > 0 && std::floor(entry->trackTime / d) > std::floor(entry->trackLast / d);
            if (wrapped) {
                SkAnimation_CollectEvents(anim, last, d, &events);
                SkAnimation_CollectEvents(anim, -1, time, &events);
            } else {
                SkAnimation_CollectEvents(anim, last, time, &events);
            }
        }
        // Set only after the events are collected. Applying again without an update in between
        // finds no time passed and reports nothing twice.
        entry->trackLast = entry->trackTime;
        for (const SkEvent* e : events) fired.emplace_back(entry->trackIndex, e);
    }
    // Even without a listener the loop above has advanced trackLast, so a listener installed later
    // does not receive events already passed.
    if (listener == nullptr) return;
    // The listener may change the tracks: it is told the track index, not the entry.
    for (auto& [track, event] : fired) listener(this, SK_NOTIFY_EVENT, track, event);
}
