// Tracks of sequences (object kind 10). Every track takes the next id of a global track
// counter (never reset during the run) and is entered in the global track map under it,
// where link tags find their targets. Tracks form doubly linked sibling lists under their
// sequence or parent track; every walk starts at the last one and follows prev. Keyed
// tracks own one keyframe store of their key class; real and colour tracks are parameter
// tracks with an interpolation word.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "timeline/keyframe_store.h"
#include "timeline/parameter_samples.h"
#include "timeline/sequence_base.h"

struct CAnimCurve;
struct CSequenceBaseTrack;

// Track types.
enum SequenceTrackType : int32_t {
    TRACK_GRAPHIC = 1,
    TRACK_AUDIO = 2,
    TRACK_REAL = 3,
    TRACK_COLOUR = 4,
    TRACK_BOOL = 5,
    TRACK_STRING = 6,
    TRACK_SEQUENCE = 7,
    TRACK_CLIP_MASK = 8,
    TRACK_CLIP_MASK_MASK = 9,
    TRACK_CLIP_MASK_SUBJECT = 10,
    TRACK_GROUP = 11,
    TRACK_SPRITE_FRAMES = 13,
    TRACK_INSTANCE = 14,
    TRACK_TEXT = 17,
    TRACK_PARTICLE = 18,
};

// Tag kinds.
enum TrackTagKind : int32_t {
    TAG_LINK = 0,
    TAG_INVISIBLE = 1,
    TAG_DISABLE = 2,
};

// A tag attached to a track: plain storage owned by the track.
struct TrackTag {
    int32_t kind;
    explicit TrackTag(int32_t tagKind) : kind(tagKind) {}
    virtual ~TrackTag() = default;
};

// The track takes its keyframes from the track with linkedId.
struct TagLink : TrackTag {
    int32_t linkedId;
    CSequenceBaseTrack* resolved = nullptr;  // null until first resolved
    explicit TagLink(int32_t id) : TrackTag(TAG_LINK), linkedId(id) {}
    ~TagLink() override { resolved = nullptr; }
};

struct CSequenceBaseTrack : CSequenceBaseClass {
    int32_t id;  // from the global track counter
    int32_t type = 0;
    std::optional<std::string> name;
    int32_t subType = 0;
    int32_t traits = 0;
    bool yielding = false;
    std::vector<CAnimCurve*> ownCurves;  // embedded curves, also in the curve table
    CSequenceBaseTrack* parent = nullptr;
    CSequenceBaseTrack* lastChild = nullptr;
    CSequenceBaseTrack* firstChild = nullptr;
    // Tags by kind; made only for a track that has tags.
    std::unique_ptr<std::map<int32_t, std::unique_ptr<TrackTag>>> tags;
    CSequenceBaseTrack* prev = nullptr;  // toward the first sibling
    CSequenceBaseTrack* next = nullptr;  // toward the last sibling

    // Takes the next track id and enters the track map.
    CSequenceBaseTrack();

    // The keyframe store of a keyed track; null for group, clip-mask, mask and subject tracks.
    virtual IKeyframeStore* KeyframeStore() const { return nullptr; }

    // Attaches a tag (replacing one of its kind), making the tag map when needed.
    void AddTag(std::unique_ptr<TrackTag> tag);
    // True when no disable tag is attached; true when no invisible tag is attached.
    bool IsEnabled() const;
    bool IsVisible() const;
    // The link tag, or null.
    TagLink* Link() const;
    // Appends an own curve (write barrier).
    void AppendOwnCurve(CAnimCurve* curve);
    // Appends child as the last child, its parent set (write barriers).
    void AppendChild(CSequenceBaseTrack* child);

    bool Mark(uint32_t* bitmap, int32_t capacity) override;
    // Both release paths first take the own curves out of the curve table and the track out
    // of the track map.
    void Free(bool keepMap) override;
    void ClearWeakRefs() override;

private:
    void LeaveTables();
};

// A track of a keyed type: one store of key class T.
template <class T>
struct CSequenceKeyedTrack : CSequenceBaseTrack {
    CKeyFrameStore<T>* keyframeStore;

    CSequenceKeyedTrack() : keyframeStore(new CKeyFrameStore<T>()) { GC_WriteBarrier(this, keyframeStore); }
    IKeyframeStore* KeyframeStore() const override { return keyframeStore; }
};

struct CSequenceGraphicTrack : CSequenceKeyedTrack<CGraphicTrackKey> {};
struct CSequenceAudioTrack : CSequenceKeyedTrack<CAudioTrackKey> {};
struct CSequenceInstanceTrack : CSequenceKeyedTrack<CInstanceTrackKey> {};
struct CSequenceParticleTrack : CSequenceKeyedTrack<CParticleTrackKey> {};
struct CSequenceSequenceTrack : CSequenceKeyedTrack<CSequenceTrackKey> {};
struct CSequenceSpriteFramesTrack : CSequenceKeyedTrack<CSpriteFramesTrackKey> {};
struct CSequenceTextTrack : CSequenceKeyedTrack<CTextTrackKey> {};
struct CSequenceBoolTrack : CSequenceKeyedTrack<CBoolTrackKey> {};
struct CSequenceStringTrack : CSequenceKeyedTrack<CStringTrackKey> {};
// Parameter tracks: the keyed store and the interpolation word.
template <class T>
struct CSequenceParameterTrack : CSequenceKeyedTrack<T> {
    int32_t interpolation = 0;
    ParameterSamples samples;  // per channel, rebuilt when the keys change
};
struct CSequenceRealTrack : CSequenceParameterTrack<CRealTrackKey> {};
struct CSequenceColorTrack : CSequenceParameterTrack<CColorTrackKey> {};
struct CSequenceGroupTrack : CSequenceBaseTrack {};
struct CSequenceClipMask_MaskTrack : CSequenceBaseTrack {};
struct CSequenceClipMask_SubjectTrack : CSequenceBaseTrack {};
// Its mask and subject tracks come as its children; the two pointers stay null when read
// from the data file.
struct CSequenceClipMaskTrack : CSequenceBaseTrack {
    CSequenceBaseTrack* mask = nullptr;
    CSequenceBaseTrack* subject = nullptr;
    bool Mark(uint32_t* bitmap, int32_t capacity) override;
};

// A new track of the type (its type set), or null for a number no track class has.
CSequenceBaseTrack* SequenceTrack_Create(int32_t type);
// The track with that id in the track map, or null.
CSequenceBaseTrack* SequenceTrack_Find(int32_t id);
// The id the next track will take.
int32_t SequenceTrack_NextId();
// Test seam: numbers tracks from 0 again, as in a new run, when no track is alive (the
// fuzz targets read each input as the first data file of a run); false otherwise.
bool SequenceTrack_RestartIdsForTest();
// The track a track takes its keyframes from: the end of its chain of link tags (each
// resolved through the track map), or the track itself without a link. A link naming no
// track, or a chain that loops, ends at the last track reached.
CSequenceBaseTrack* Track_GetLinked(CSequenceBaseTrack* track);

// Appends track to a sibling list whose ends are *first and *last.
void TrackList_Append(CSequenceBaseTrack** first, CSequenceBaseTrack** last, CSequenceBaseTrack* track);
