/*
 * Turns the keys of real and colour tracks into per-channel point tables and reads values, packed
 * colours and areas out of them. A request enters through Track_EvaluateParameters or one of the
 * samplers, passes the enabled and key checks, and reaches ParameterTrack_Lookup, which rebuilds
 * stale tables key by key before it bisects one. The tables and the change stamp live on the track
 * itself, even when its keys come from a linked track. A rebuild has to come before a row is read,
 * which is why the integration does a lookup first.
 */
#include "timeline/parameter_track.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "code/console.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/eval_node.h"
#include "timeline/sequence_track.h"

namespace {

bool IsReal(const CSequenceBaseTrack* t) {
    return t->type == TRACK_REAL;
}
bool IsColour(const CSequenceBaseTrack* t) {
    return t->type == TRACK_COLOUR;
}

// Whatever is not a real track is cast to a colour track, so callers must have checked IsReal or
// IsColour first; InterpolationOf relies on the same check.
ParameterSamples& SamplesOf(CSequenceBaseTrack* t) {
    if (IsReal(t)) return static_cast<CSequenceRealTrack*>(t)->samples;
    return static_cast<CSequenceColorTrack*>(t)->samples;
}
int32_t InterpolationOf(const CSequenceBaseTrack* t) {
    if (IsReal(t)) return static_cast<const CSequenceRealTrack*>(t)->interpolation;
    return static_cast<const CSequenceColorTrack*>(t)->interpolation;
}

// The store the track's keys come from: the end of its link chain when that track is of
// the same type (a link to another key class keeps the track's own keys).
IKeyframeStore* EffectiveStore(CSequenceBaseTrack* t) {
    CSequenceBaseTrack* linked = Track_GetLinked(t);
    if (linked == nullptr || linked->type != t->type) linked = t;
    return linked->KeyframeStore();
}

// The key data of a keyframe for a channel: the channel's own, else the first one when it
// carries a curve.
const CCurveTrackKey* DataFor(const CKeyframeBase* key, bool real, int32_t channel) {
    const CCurveTrackKey* data;
    const CCurveTrackKey* first;
    if (real) {
        const auto* k = static_cast<const Keyframe<CRealTrackKey>*>(key);
        data = k->channels.Find(channel);
        first = k->channels.First();
    } else {
        const auto* k = static_cast<const Keyframe<CColorTrackKey>*>(key);
        data = k->channels.Find(channel);
        first = k->channels.First();
    }
    if (data != nullptr) return data;
    // A first entry with only a plain value is not shared, so a channel missing from every key
    // gets no points and ParameterTrack_SampleColour takes it as 1. A first entry with a curve
    // serves the other channels too, each reading its own curve channel in AppendKey.
    if (first != nullptr && (first->curve != -1 || first->embeddedCurve != nullptr)) return first;
    return nullptr;
}

bool HasCurve(const CCurveTrackKey* d) {
    return d->embeddedCurve != nullptr || d->curve != -1;
}

// Component c of a packed colour in the channel order alpha, red, green, blue, 0 to 1.
float ColourComponent(int32_t colour, int32_t c) {
    // For 0x80FF0040, component 0 is 0x80 (128 / 255, about 0.502), component 1 is 0x40 and
    // component 3 is 0xFF. A channel outside 0 to 3 takes the nearest end.
    static const int kShift[4] = {24, 0, 8, 16};
    const auto u = static_cast<uint32_t>(colour);
    return static_cast<float>((u >> kShift[std::clamp(c, 0, 3)]) & 0xFFu) / 255.0f;
}

// The row's count, not the size of its vector, says how many points are valid: a rebuild only sets
// count to 0, and the first append cuts the old points away. The count must be 0 or more here,
// never the -1 of an unrequested row.
void Append(ParameterRow& row, float time, float value) {
    row.points.resize(static_cast<size_t>(row.count) + 1);
    row.points[static_cast<size_t>(row.count)] = {time, value};
    ++row.count;
}

// The duration a curve key spans.
float CurveKeyDuration(const IKeyframeStore* store, int32_t i, float L) {
    const CKeyframeBase* key = store->Key(i);
    if (!key->stretch) return key->length;
    if (i + 1 < store->GetKeyCount()) {
        // A stretched key runs to the next one: frames 10 and 30 give 20. If both keys share a
        // frame the gap is 0 and the key's own length is used instead.
        const float gap = store->Key(i + 1)->frame - key->frame;
        return gap > 0.0f ? gap : key->length;
    }
    // L is the sequence length plus one, so a stretched last key at frame 40 in a sequence of
    // length 60 spans 61 - 40 = 21.
    return L - key->frame;
}

// Maps curve samples onto the timeline: with the key at frame 10 and a duration of 20, a sample at
// x 0.5 lands at time 20. A null channel adds nothing.
void AppendCurve(CAnimCurve* curve, int32_t curveChannel, ParameterRow& row, float keyFrame, float duration,
                 float scale) {
    CAnimCurveChannel* ch = curve->channels[static_cast<size_t>(curveChannel)];
    if (ch == nullptr) return;
    // The table keeps copies of the samples, so they must be current before the loop reads them.
    if (ch->NeedsResample()) ch->Resample();
    for (const CurveSample& s : ch->samples) Append(row, duration * s.x + keyFrame, scale * s.y);
}

void AppendKey(const IKeyframeStore* store, int32_t i, bool real, int32_t channel, float L, ParameterRow& row) {
    const CKeyframeBase* key = store->Key(i);
    const CCurveTrackKey* data = DataFor(key, real, channel);
    if (data == nullptr) return;
    const float frame = key->frame;
    const bool last = i + 1 >= store->GetKeyCount();
    const float nextFrame = last ? 0.0f : store->Key(i + 1)->frame;
    if (HasCurve(data)) {
        if (key->stretch && last && L <= 0.0f) return;
        const float d = CurveKeyDuration(store, i, L);
        CAnimCurve* curve = data->embeddedCurve != nullptr ? data->embeddedCurve : data->NamedCurve();
        if (curve == nullptr) {
            OutputConsole_Printf("Could not find anim curve.\n");
            return;
        }
        if (curve->channels.empty()) return;
        const int32_t count = static_cast<int32_t>(curve->channels.size());
        // A channel the curve does not have falls back to its last one: channel 3 of a one-channel
        // curve reads channel 0.
        const int32_t c = count > channel && channel >= 0 ? channel : count - 1;
        // Colour curves are scaled by 1/255 so that their points share the 0 to 1 range
        // ColourComponent gives plain values; a curve value of 255 becomes 1.
        AppendCurve(curve, c, row, frame, d, real ? 1.0f : 1.0f / 255.0f);
        return;
    }
    const float value = real ? static_cast<const CRealTrackKey*>(data)->value
                             : ColourComponent(static_cast<const CColorTrackKey*>(data)->colour, channel);
    Append(row, frame, value);
    // A plain value holds until the key's end; colours end one frame earlier.
    const float shorten = real ? 0.0f : 1.0f;
    // A real key at frame 10 with length 5 gives points at 10 and 15, a colour key points at 10
    // and 14. With a length of 1 or less the starting point stands alone.
    if (!key->stretch) {
        if (key->length > 1.0f) Append(row, frame + key->length - shorten, value);
    } else if (!last) {
        // With plain keys at 10 and 20, a real value ends at 20, where the next key also puts its
        // first point; the search takes the later of equal times, so the new value applies from 20
        // on. A colour ends at 19 and, when interpolated, blends between 19 and 20.
        if (nextFrame > frame + 1.0f) Append(row, nextFrame - shorten, value);
    } else if (L - frame > 1.0f) {
        Append(row, L, value);
    }
}

// The last point with time <= head, by the halving the tables are searched with.
float TableValue(const ParameterRow& row, float head, bool interpolate) {
    const int32_t n = row.count;
    const ParameterPoint* p = row.points.data();
    if (head < p[0].time) return p[0].value;
    if (head > p[n - 1].time) return p[n - 1].value;
    // Keeps p[lo].time <= head and stops when the halving no longer moves. For times 0, 10, 20 and
    // head 12, mid goes 1, 2, 1 and stops at the point at 10; interpolation then uses g = 2 / 10 =
    // 0.2.
    int32_t lo = 0, hi = n, mid = n / 2;
    while (mid != lo) {
        if (head >= p[mid].time)
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    if (interpolate && mid + 1 < n) {
        const float span = p[mid + 1].time - p[mid].time;
        const float g = span > 0.0f ? (head - p[mid].time) / span : 0.0f;
        return (1.0f - g) * p[mid].value + g * p[mid + 1].value;
    }
    return p[mid].value;
}

// ParameterTrack_Lookup does not look at the enabled state, so the samplers and the integration
// ask here first.
bool Usable(CSequenceBaseTrack* track) {
    if (track == nullptr || !(IsReal(track) || IsColour(track)) || !track->IsEnabled()) return false;
    const IKeyframeStore* store = EffectiveStore(track);
    return store != nullptr && store->GetKeyCount() > 0;
}

}  // namespace

bool Track_IsParameter(const CSequenceBaseTrack* track) {
    // Relies on the parameter types being adjacent in the enum, with TRACK_REAL first and
    // TRACK_STRING last.
    return track != nullptr && track->type >= TRACK_REAL && track->type <= TRACK_STRING;
}

int32_t ParameterTrack_KindFromName(const char* name) {
    // Several spellings share a kind. The comparison ignores case but not underscores, so
    // camel-case and underscored names need an entry each.
    static const struct {
        const char* name;
        int32_t kind;
    } kNames[] = {
        {"position", PARAM_POSITION},
        {"scale", PARAM_SCALE},
        {"gain", PARAM_GAIN},
        {"pitch", PARAM_PITCH},
        {"falloff", PARAM_FALLOFF},
        {"rotation", PARAM_ROTATION},
        {"image_angle", PARAM_ROTATION},
        {"blend_add", PARAM_BLEND_ADD},
        {"blend_multiply", PARAM_BLEND_MULTIPLY},
        {"image_blend", PARAM_BLEND_MULTIPLY},
        {"mask", PARAM_MASK},
        {"subject", PARAM_SUBJECT},
        {"origin", PARAM_ORIGIN},
        {"image_speed", PARAM_IMAGE_SPEED},
        {"image_index", PARAM_IMAGE_INDEX},
        {"frameSize", PARAM_FRAME_SIZE},
        {"frame_size", PARAM_FRAME_SIZE},
        {"characterSpacing", PARAM_CHARACTER_SPACING},
        {"character_spacing", PARAM_CHARACTER_SPACING},
        {"lineSpacing", PARAM_LINE_SPACING},
        {"line_spacing", PARAM_LINE_SPACING},
        {"paragraphSpacing", PARAM_PARAGRAPH_SPACING},
        {"paragraph_spacing", PARAM_PARAGRAPH_SPACING},
    };
    if (name == nullptr) return PARAM_NONE;
    for (const auto& entry : kNames)
        if (strcasecmp(entry.name, name) == 0) return entry.kind;
    return PARAM_NONE;
}

void ParameterTrack_SetKindFromName(CSequenceBaseTrack* track) {
    if (track == nullptr) return;
    track->subType = ParameterTrack_KindFromName(track->name ? track->name->c_str() : nullptr);
}

void ParameterTrack_RebuildChannel(CSequenceBaseTrack* track, int32_t channel, float length) {
    if (track == nullptr || channel < 0 || !(IsReal(track) || IsColour(track))) return;
    ParameterSamples& samples = SamplesOf(track);
    // Rows added on the way to a higher channel keep a count of -1, so ParameterTrack_Lookup does
    // not rebuild them until they are asked for.
    if (static_cast<size_t>(channel) >= samples.rows.size()) samples.rows.resize(static_cast<size_t>(channel) + 1);
    ParameterRow& row = samples.rows[static_cast<size_t>(channel)];
    // Cleared before the store is checked, so a track without a store is left with an empty row
    // and not with old points.
    row.count = 0;
    const IKeyframeStore* store = EffectiveStore(track);
    if (store == nullptr) return;
    const float L = length + 1.0f;
    const bool real = IsReal(track);
    for (int32_t i = 0; i < store->GetKeyCount(); ++i) AppendKey(store, i, real, channel, L, row);
}

bool ParameterTrack_Lookup(CSequenceBaseTrack* track, int32_t channel, float head, float length, float* out) {
    if (track == nullptr || channel < 0 || !(IsReal(track) || IsColour(track))) return false;
    ParameterSamples& samples = SamplesOf(track);
    IKeyframeStore* store = EffectiveStore(track);
    const bool beyond = static_cast<size_t>(channel) >= samples.rows.size();
    const bool empty = beyond || samples.rows[static_cast<size_t>(channel)].count <= 0;
    // One stamp covers all rows of the track. Every row requested before is therefore rebuilt
    // along with this one; otherwise the others would pass as current once the stamp moves on.
    if (empty || (store != nullptr && store->ChangedSince(track->changeStamp))) {
        for (size_t c = 0; c < samples.rows.size(); ++c)
            if (samples.rows[c].count != -1 && static_cast<int32_t>(c) != channel)
                ParameterTrack_RebuildChannel(track, static_cast<int32_t>(c), length);
        ParameterTrack_RebuildChannel(track, channel, length);
        // The stamp never moves back, even if the track now reads a store with an older one.
        if (store != nullptr) track->changeStamp = std::max(track->changeStamp, store->changeStamp);
    }
    const ParameterRow& row = samples.rows[static_cast<size_t>(channel)];
    if (row.count <= 0) return false;
    *out = TableValue(row, head, InterpolationOf(track) != 0);
    return true;
}

bool ParameterTrack_SampleReal(CSequenceBaseTrack* track, int32_t channel, float head, float length, float* out) {
    if (!Usable(track) || !IsReal(track)) return false;
    return ParameterTrack_Lookup(track, channel, head, length, out);
}

bool ParameterTrack_SampleColour(CSequenceBaseTrack* track, float head, float length, uint32_t* out) {
    if (!Usable(track) || !IsColour(track)) return false;
    static const int kShift[4] = {24, 0, 8, 16};  // channel order alpha, red, green, blue
    uint32_t colour = 0;
    for (int32_t c = 0; c < 4; ++c) {
        float v = 1.0f;
        if (!ParameterTrack_Lookup(track, c, head, length, &v)) v = 1.0f;
        // The cast drops the fraction: 0.5 gives 127.5 and is packed as 127.
        auto byte = static_cast<int32_t>(v * 255.0f);
        // Negative values and values of 255 or more saturate (read as unsigned).
        if (static_cast<uint32_t>(byte) >= 255u) byte = 255;
        colour |= static_cast<uint32_t>(byte) << kShift[c];
    }
    *out = colour;
    return true;
}

bool ParameterTrack_Integrate(CSequenceBaseTrack* track, int32_t channel, float from, float to, float length,
                              float* out) {
    float probe = 0.0f;
    // The looked-up value is not used; the call makes sure the row exists, is current and has a
    // point before it is read below.
    if (!Usable(track) || !IsReal(track) || !ParameterTrack_Lookup(track, channel, from, length, &probe))
        return false;
    const ParameterRow& row = SamplesOf(track).rows[static_cast<size_t>(channel)];
    const float span = to - from;
    if (span <= 0.0f) {
        *out = 0.0f;
        return true;
    }
    const ParameterPoint* p = row.points.data();
    const int32_t n = row.count;
    if (n == 1) {
        *out = span * p[0].value;
        return true;
    }
    const bool linear = InterpolationOf(track) == 1;
    double area = 0.0;
    // Before the first point and after the last the ends hold.
    if (from < p[0].time) area += (std::min(to, p[0].time) - from) * static_cast<double>(p[0].value);
    // With the last point at 15, a range from 12 to 20 adds (20 - 15) times the last value here,
    // and the loop covers the rest.
    if (to > p[n - 1].time) area += (to - std::max(from, p[n - 1].time)) * static_cast<double>(p[n - 1].value);
    for (int32_t i = 0; i + 1 < n; ++i) {
        const float t0 = p[i].time, t1 = p[i + 1].time;
        // Cuts the segment to the requested range. Segments outside it and segments of zero width
        // are skipped, which also keeps the division in the lambda below away from zero.
        const float a = std::max(from, t0), b = std::min(to, t1);
        if (b <= a || t1 <= t0) continue;
        if (!linear) {
            area += (b - a) * static_cast<double>(p[i].value);
            continue;
        }
        const auto at = [&](float t) { return p[i].value + (p[i + 1].value - p[i].value) * (t - t0) / (t1 - t0); };
        // Trapezoid rule: for points (0, 2) and (10, 4) and a range of 5 to 10, the ends are 3 and
        // 4 and the area is 5 * 0.5 * 7 = 17.5. Without interpolation the same range adds 5 * 2 =
        // 10.
        area += (b - a) * 0.5 * (static_cast<double>(at(a)) + at(b));
    }
    *out = static_cast<float>(std::max(0.0, area));
    return true;
}

namespace {

// Red goes to index 0 and alpha to index 3, unlike the track channels, where alpha is channel 0.
void UnpackColour(uint32_t colour, float* rgba) {
    for (int32_t i = 0; i < 4; ++i) rgba[i] = static_cast<float>((colour >> (8 * i)) & 0xFFu) / 255.0f;
}

// Writes one child's parameter into the node; false when the child's kind writes nothing.
bool WriteParameter(CSequenceBaseTrack* parent, CSequenceBaseTrack* child, float head, float length,
                    TrackEvalNode* node) {
    const int32_t kind = child->subType;
    const bool real = IsReal(child);
    // A failed sample leaves the target untouched, so the node keeps the value it had; the case
    // still returns true and the parameter counts as written.
    const auto one = [&](float* target) {
        if (real) ParameterTrack_SampleReal(child, 0, head, length, target);
    };
    const auto pair = [&](float* x, float* y) {
        if (!real) return;
        ParameterTrack_SampleReal(child, 0, head, length, x);
        ParameterTrack_SampleReal(child, 1, head, length, y);
    };
    switch (kind) {
        case PARAM_GAIN: one(&node->gain); return true;
        case PARAM_PITCH: one(&node->pitch); return true;
        case PARAM_FALLOFF: one(&node->falloff); return true;
        case PARAM_ROTATION: one(&node->rotation); return true;
        case PARAM_BLEND_ADD:
        case PARAM_BLEND_MULTIPLY: {
            // Used when the child gives no colour: all zeros for the add, all ones for the
            // multiply.
            uint32_t colour = kind == PARAM_BLEND_ADD ? 0u : 0xFFFFFFFFu;
            if (IsColour(child)) ParameterTrack_SampleColour(child, head, length, &colour);
            UnpackColour(colour, kind == PARAM_BLEND_ADD ? node->coloradd : node->colormultiply);
            return true;
        }
        case PARAM_POSITION: pair(&node->posx, &node->posy); return true;
        case PARAM_SCALE: pair(&node->scalex, &node->scaley); return true;
        case PARAM_ORIGIN: pair(&node->xorigin, &node->yorigin); return true;
        case PARAM_IMAGE_SPEED: {
            one(&node->imagespeed);
            node->localFlags |= NODE_HAS_IMAGE_SPEED;
            // Stays -1 unless an area can be computed below.
            node->imagePosition = -1.0f;
            if (!real || (parent->type != TRACK_GRAPHIC && parent->type != TRACK_INSTANCE)) return true;
            IKeyframeStore* store = EffectiveStore(parent);
            const int32_t key = store != nullptr ? store->FindKeyAt(head, length) : -1;
            float area = 0.0f;
            // Sums the speed from the start of the parent's current key to the head: a constant
            // 0.5 from a key at frame 10 gives 10 at head 30.
            if (key >= 0 && ParameterTrack_Integrate(child, 0, store->Key(key)->frame, head, length, &area))
                node->imagePosition = area;
            return true;
        }
        case PARAM_IMAGE_INDEX:
            one(&node->imageindex);
            node->localFlags |= NODE_HAS_IMAGE_INDEX;
            return true;
        case PARAM_FRAME_SIZE: pair(&node->frameSizeX, &node->frameSizeY); return true;
        case PARAM_CHARACTER_SPACING: one(&node->characterSpacing); return true;
        case PARAM_LINE_SPACING: one(&node->lineSpacing); return true;
        case PARAM_PARAGRAPH_SPACING: one(&node->paragraphSpacing); return true;
        default: return false;
    }
}

}  // namespace

// Walks the children from last to first, so among tracks of one kind that do not yield, the one
// earliest in the list writes last and prevails. The claim starts from the node's incoming
// inheritMask, which must be set before the call.
void Track_EvaluateParameters(CSequenceBaseTrack* parentTrack, float head, float length, TrackEvalNode* node,
                              uint32_t mask) {
    constexpr uint32_t kOrigin = 0x10000;
    uint32_t claim = node->inheritMask & mask & ~kOrigin;
    node->xorigin = node->yorigin = 0.0f;
    node->paramFlags = 0;
    node->localFlags = 0;
    node->inheritMask = claim;
    for (CSequenceBaseTrack* child = parentTrack->lastChild; child != nullptr; child = child->prev) {
        if (!Track_IsParameter(child) || !child->IsEnabled()) continue;
        const uint32_t bit = ParamBit(child->subType);
        if (!child->yielding) {
            // Clearing the bit also takes back a claim made by a yielding track visited earlier,
            // whose value is then overwritten if this one's sample succeeds.
            claim &= ~bit;
        } else {
            // A yielding track writes only what no other track claimed, and the first one
            // visited wins among yielding tracks.
            if ((claim & bit) != 0) continue;
            if ((node->paramFlags & bit) != 0) continue;
            claim |= bit;
        }
        if (WriteParameter(parentTrack, child, head, length, node)) node->paramFlags |= bit;
    }
    node->inheritMask = mask & claim & ~kOrigin;
}
