/*
 * Turns the sequence chunk of a data file into table entries, one slot per record in file order.
 * Sequence_Load enters a fresh sequence in the table, then hands a cursor on its record to
 * Sequence_LoadRecord. The parts of a record follow one another without offsets, so the read order
 * there is the file format and cannot be rearranged. Each reader returns false at the first
 * failure, and SequencesRefused then empties the table and passes on the reader's message.
 */
#include "timeline/sequence_chunk.h"

#include <string>

#include "function/function_registry.h"
#include "timeline/keyframe_load.h"
#include "timeline/sequence.h"

namespace {

// Bytes of the fixed words of a sequence record and of an event binding.
constexpr uint64_t kRecordHeadSize = 36;
// An event kind and a function text reference, four bytes each.
constexpr uint64_t kBindingSize = 8;
// Bytes of the smallest track record.
constexpr uint64_t kTrackRecordSize = 32;

bool ReadFields(ImageCursor& c, CSequence& s) {
    const char* name = nullptr;
    int32_t xorigin = 0, yorigin = 0;
    if (!c.Fits(1, kRecordHeadSize, "sequence record") || !c.Text(&name, "name") ||
        !c.I32(&s.loopmode, "loop mode") || !c.F32(&s.playbackSpeed, "playback speed") ||
        !c.I32(&s.playbackSpeedType, "playback speed type") || !c.F32(&s.length, "length") ||
        !c.I32(&xorigin, "x origin") || !c.I32(&yorigin, "y origin") || !c.F32(&s.volume, "volume"))
        return false;
    // A null reference leaves the name unset, which differs from an empty name.
    if (name != nullptr) s.name = name;
    s.xorigin = static_cast<float>(xorigin);
    s.yorigin = static_cast<float>(yorigin);
    return true;
}

bool ReadTracks(ImageCursor& c, CSequence& s) {
    int32_t count = 0;
    if (!c.Count(&count, kTrackRecordSize, "track count")) return false;
    for (int32_t i = 0; i < count; ++i) {
        CSequenceBaseTrack* track = SequenceTrack_Load(c, 0);
        if (track == nullptr) return false;
        s.AppendTrack(track);
    }
    return true;
}

bool ReadBindings(ImageCursor& c, CSequence& s) {
    int32_t count = 0;
    if (!c.Count(&count, kBindingSize, "event binding count")) return false;
    s.eventBindingCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0;
        const char* function = nullptr;
        if (!c.I32(&kind, "event kind") || !c.Text(&function, "event function")) return false;
        // A nameless binding is not counted, while one whose function is unknown is counted but
        // not stored. Of three bindings, one nameless and one unknown, the count is 2 and the map
        // holds at most 1. A repeated kind keeps the last function found.
        if (function == nullptr || function[0] == '\0') continue;
        ++s.eventBindingCount;
        int32_t index = -1;
        if (kind != -1 && Function_Find(function, &index)) s.eventBindings[kind] = index;
    }
    return true;
}

bool SequencesRefused(ImageReader& r, std::string* error) {
    Sequence_ResetTable();
    if (error != nullptr) *error = "damaged data file: " + r.Error();
    return false;
}

}  // namespace

bool Sequence_LoadRecord(CSequence* sequence, ImageCursor& c) {
    if (sequence == nullptr) return true;
    CSequence& s = *sequence;
    if (!ReadFields(c, s)) return false;
    // Needs the length, so it follows ReadFields; the same rule serves the message and the moment
    // keys.
    const EventFrameRule events{true, s.length};
    int32_t messages = 0, moments = 0;
    if (!KeyframeCount_Read(c, &messages) || !Keyframes_Read(c, *s.messageEventKeyframes, messages, events))
        return false;
    if (!ReadTracks(c, s) || !ReadBindings(c, s)) return false;
    return KeyframeCount_Read(c, &moments) && Keyframes_Read(c, *s.momentKeyframes, moments, events);
}

bool Sequence_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Sequence_ResetTable();
    ImageReader r(image, payloadOffset, payloadSize, "SEQN");
    // An empty payload inside the image holds no sequences.
    if (payloadSize == 0 && !r.Failed()) return true;
    uint32_t count = 0;
    if (!ChunkEntries_Count(r, payloadSize, &count, "sequence count")) return SequencesRefused(r, error);
    for (uint32_t i = 0; i < count; ++i) {
        r.SetContext("sequence " + std::to_string(i));
        uint32_t entry = 0;
        if (!ChunkEntries_Offset(r, i, &entry)) return SequencesRefused(r, error);
        auto* sequence = new CSequence();
        // Entered before its record is read, so the container already keeps it alive while tracks
        // and keyframes are loaded into it.
        Sequence_AddToTable(sequence);
        if (entry != 0) {
            ImageCursor c(r, entry);
            if (!Sequence_LoadRecord(sequence, c)) return SequencesRefused(r, error);
        }
        sequence->id = static_cast<int32_t>(i);
        sequence->fromDataFile = true;
    }
    return true;
}
