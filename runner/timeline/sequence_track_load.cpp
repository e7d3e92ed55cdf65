// The track records of the SEQN chunk: type name, fields, tags, own curves, children and
// the keyframe section of the keyed types.
#include <cstring>
#include <string>

#include "timeline/anim_curve.h"
#include "timeline/anim_curve_chunk.h"
#include "timeline/keyframe_load.h"
#include "timeline/sequence_chunk.h"
#include "timeline/sequence_track.h"

namespace {

// Bytes of the smallest track record (its fixed words) and of a tag or own-curve entry.
constexpr uint64_t kTrackRecordSize = 32;
// Lower bound only: a link tag reads a second word and an own curve reads its record after the
// marker.
constexpr uint64_t kEntrySize = 4;

struct TrackTypeName {
    const char* name;
    int32_t type;
};

// Names stand here without the two-character prefix of the file's type names. A type missing from
// this table makes the load of its track fail.
const TrackTypeName kTrackTypeNames[] = {
    {"RealTrack", TRACK_REAL},
    {"GraphicTrack", TRACK_GRAPHIC},
    {"InstanceTrack", TRACK_INSTANCE},
    {"ParticleTrack", TRACK_PARTICLE},
    {"ColourTrack", TRACK_COLOUR},
    {"SpriteFramesTrack", TRACK_SPRITE_FRAMES},
    {"SequenceTrack", TRACK_SEQUENCE},
    {"AudioTrack", TRACK_AUDIO},
    {"TextTrack", TRACK_TEXT},
    {"GroupTrack", TRACK_GROUP},
    {"ClipMaskTrack", TRACK_CLIP_MASK},
    {"ClipMask_Mask", TRACK_CLIP_MASK_MASK},
    {"ClipMask_Subject", TRACK_CLIP_MASK_SUBJECT},
    {"StringTrack", TRACK_STRING},
    {"BoolTrack", TRACK_BOOL},
};

// The type of a type name (compared after its two-character prefix), or 0.
int32_t TrackTypeOf(const char* typeName) {
    // Tests both prefix characters in order, so typeName + 2 is at worst the terminator. A name of
    // exactly two characters compares as an empty string and matches no entry.
    if (typeName == nullptr || typeName[0] == '\0' || typeName[1] == '\0') return 0;
    for (const TrackTypeName& entry : kTrackTypeNames)
        if (std::strcmp(typeName + 2, entry.name) == 0) return entry.type;
    return 0;
}

// Reads the kind word of each tag, and for TAG_LINK one more word, which must be consumed to keep
// the cursor on the next tag. Other kinds add a plain tag or none at all, so the track can end up
// with fewer tags than count.
bool ReadTags(ImageCursor& c, CSequenceBaseTrack& track, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        if (!c.I32(&kind, "tag kind")) return false;
        if (kind == TAG_LINK) {
            int32_t linked = 0;
            if (!c.I32(&linked, "linked track id")) return false;
            track.AddTag(std::make_unique<TagLink>(linked));
        } else if (kind == TAG_INVISIBLE || kind == TAG_DISABLE) {
            track.AddTag(std::make_unique<TrackTag>(kind));
        }
    }
    return true;
}

// Each entry begins with a marker string. A null or different marker counts as an entry without a
// curve: nothing more is read for it and the loop goes on, so the track may get fewer curves than
// count.
bool ReadOwnCurves(ImageCursor& c, CSequenceBaseTrack& track, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const char* marker = nullptr;
        if (!c.Text(&marker, "own curve")) return false;
        if (marker == nullptr || std::strcmp(marker, "KWAnimCurve") != 0) continue;
        CAnimCurve* curve = AnimCurve_ReadRecord(c, true);
        // A failed curve record ends the whole track load, because the position of the next entry
        // depends on reading this one to its end.
        if (curve == nullptr) return false;
        track.AppendOwnCurve(curve);
    }
    return true;
}

// Recurses into SequenceTrack_Load, which reads a child with its own tags, curves, children and
// keyframes before the next sibling starts. Children are appended in file order, and one failed
// child fails the parent.
bool ReadChildren(ImageCursor& c, CSequenceBaseTrack& track, int32_t count, int32_t depth) {
    for (int32_t i = 0; i < count; ++i) {
        CSequenceBaseTrack* child = SequenceTrack_Load(c, depth + 1);
        if (child == nullptr) return false;
        track.AppendChild(child);
    }
    return true;
}

// The keyframe section of a keyed track (nothing for the others).
bool ReadKeyframeSection(ImageCursor& c, CSequenceBaseTrack& track) {
    // The casts rely on SequenceTrack_Create having built the class that belongs to track.type. A
    // new keyed type needs a case here, or its keyframes stay unread and the cursor is wrong for
    // whatever follows the track.
    switch (track.type) {
        case TRACK_GRAPHIC:
            return Track_LoadKeyframes(c, static_cast<CSequenceGraphicTrack&>(track), nullptr);
        case TRACK_AUDIO:
            return Track_LoadKeyframes(c, static_cast<CSequenceAudioTrack&>(track), nullptr);
        case TRACK_INSTANCE:
            return Track_LoadKeyframes(c, static_cast<CSequenceInstanceTrack&>(track), nullptr);
        case TRACK_PARTICLE:
            return Track_LoadKeyframes(c, static_cast<CSequenceParticleTrack&>(track), nullptr);
        case TRACK_SEQUENCE:
            return Track_LoadKeyframes(c, static_cast<CSequenceSequenceTrack&>(track), nullptr);
        case TRACK_SPRITE_FRAMES:
            return Track_LoadKeyframes(c, static_cast<CSequenceSpriteFramesTrack&>(track), nullptr);
        case TRACK_TEXT:
            return Track_LoadKeyframes(c, static_cast<CSequenceTextTrack&>(track), nullptr);
        case TRACK_BOOL:
            return Track_LoadKeyframes(c, static_cast<CSequenceBoolTrack&>(track), nullptr);
        case TRACK_STRING:
            return Track_LoadKeyframes(c, static_cast<CSequenceStringTrack&>(track), nullptr);
        // Real and colour tracks also hand over the address of their interpolation field; the
        // other keyed types pass null for it.
        case TRACK_REAL: {
            auto& real = static_cast<CSequenceRealTrack&>(track);
            return Track_LoadKeyframes(c, real, &real.interpolation);
        }
        case TRACK_COLOUR: {
            auto& colour = static_cast<CSequenceColorTrack&>(track);
            return Track_LoadKeyframes(c, colour, &colour.interpolation);
        }
        // Group and clip mask tracks come here: the cursor does not move and the load counts as
        // successful.
        default:
            return true;
    }
}

}  // namespace

// Reads one track record and, through ReadChildren, the whole tree below it. Returns null as soon
// as any part fails, and the null travels up through each enclosing track.
CSequenceBaseTrack* SequenceTrack_Load(ImageCursor& c, int32_t depth) {
    ImageReader& r = c.Reader();
    // Checked before anything is read, so the recursion has a fixed limit. Depth grows by one per
    // level, and the deepest level accepted is kMaxTrackDepth - 1.
    if (depth >= kMaxTrackDepth) {
        r.Fail("nest deeper than " + std::to_string(kMaxTrackDepth) + " levels", "tracks");
        return nullptr;
    }
    // The 32 bytes are the eight fixed fields read below, at four bytes each.
    if (!c.Fits(1, kTrackRecordSize, "track record")) return nullptr;
    const char* typeName = nullptr;
    const char* name = nullptr;
    int32_t subType = 0, traits = 0, yielding = 0, tagCount = 0, curveCount = 0, childCount = 0;
    // The reads follow the order of the record and stop at the first failure. Each count is passed
    // with the smallest size of its entries, for children a full track record.
    if (!c.Text(&typeName, "track type") || !c.Text(&name, "track name") || !c.I32(&subType, "sub type") ||
        !c.I32(&traits, "traits") || !c.I32(&yielding, "yielding") ||
        !c.Count(&tagCount, kEntrySize, "tag count") ||
        !c.Count(&curveCount, kEntrySize, "own curve count") ||
        !c.Count(&childCount, kTrackRecordSize, "child count"))
        return nullptr;
    const int32_t type = TrackTypeOf(typeName);
    // An unknown type cannot be skipped, since the type decides whether a keyframe section follows
    // and how it is read.
    if (type == 0) {
        r.Fail(std::string("\"") + (typeName != nullptr ? typeName : "") + "\" is not a known track type",
               "track type");
        return nullptr;
    }
    CSequenceBaseTrack* track = SequenceTrack_Create(type);
    if (name != nullptr) track->name = name;
    track->subType = subType;
    track->traits = traits;
    track->yielding = yielding != 0;
    // The sections have no offsets of their own: each begins where the one before left the cursor,
    // so these calls must keep the order tags, own curves, children, keyframes.
    if (!ReadTags(c, *track, tagCount)) return nullptr;
    if (!ReadOwnCurves(c, *track, curveCount) || !ReadChildren(c, *track, childCount, depth)) return nullptr;
    if (!ReadKeyframeSection(c, *track)) return nullptr;
    return track;
}
