/*
 * Keeps the table that maps sequence ids to objects and tells the garbage collector what sequences
 * and their instances refer to. An id is a slot number, so instances store the id and reach their
 * sequence through Sequence_Get. Slots may be null after a removal or a growth, and code that
 * walks the table has to skip them. Entering the table keeps a sequence object, and leaving it
 * releases that hold.
 */
#include "timeline/sequence.h"

#include <cstring>
#include <vector>

#include "code/gc.h"
#include "timeline/eval_node.h"
#include "timeline/sequence_setup.h"
#include "timeline/sequence_properties.h"

const char* const kSequenceEventMembers[SEQUENCE_EVENT_KIND_COUNT] = {
    "event_create",     "event_destroy",  "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system",
};

CSequence::CSequence()
    : messageEventKeyframes(new CKeyFrameStore<CMessageEventKey>()),
      momentKeyframes(new CKeyFrameStore<CMomentEventKey>()) {
    objectKind = OBJECT_KIND_SEQUENCE;
    className = "Sequence";
    for (const char* member : kSequenceEventMembers) AddReal(member, -1.0, 0);
    AddReal("event_broadcast_message", -1.0, 0);
    GC_WriteBarrier(this, messageEventKeyframes);
    GC_WriteBarrier(this, momentKeyframes);
    SequenceProperties_Setup(this);
}

void CSequence::AppendTrack(CSequenceBaseTrack* track) {
    TrackList_Append(&firstTrack, &lastTrack, track);
    GC_WriteBarrier(this, track);
}

// When the base class returns false, the references are not followed. Otherwise the tracks are
// walked backwards from lastTrack, so the prev links must be intact.
bool CSequence::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    GC_MarkObject(messageEventKeyframes, false);
    GC_MarkObject(momentKeyframes, false);
    for (CSequenceBaseTrack* track = lastTrack; track != nullptr; track = track->prev)
        GC_MarkObject(track, false);
    return true;
}

CSequenceInstance::CSequenceInstance() {
    objectKind = OBJECT_KIND_SEQUENCE_INSTANCE;
    className = "SequenceInstance";
    SequenceInstanceProperties_Setup(this);
}

bool CSequenceInstance::Mark(uint32_t* bitmap, int32_t capacity) {
    if (!QBObjectBase::Mark(bitmap, capacity)) return false;
    // The instance holds only an index, so its sequence is looked up in the table at each marking.
    GC_MarkObject(Sequence_Get(sequence), false);
    GC_MarkObject(activeTracks, false);
    return true;
}

void CSequenceInstance::ClearWeakRefs() {
    SequenceInstance_ReleaseAudio(this);
    CSequenceBaseClass::ClearWeakRefs();
}

// ---- The sequence table --------------------------------------------------------------------

static std::vector<CSequence*>& SequenceTable() {
    static std::vector<CSequence*> table;
    return table;
}

int32_t Sequence_AddToTable(CSequence* sequence) {
    std::vector<CSequence*>& t = SequenceTable();
    size_t slot = 0;
    while (slot < t.size() && t[slot] != nullptr) ++slot;
    // The first free slot is reused; only a full table grows. With 4 slots taken, it grows to 8
    // and the new sequence gets id 4.
    if (slot == t.size()) t.resize(t.empty() ? 1 : t.size() * 2, nullptr);
    t[slot] = sequence;
    sequence->id = static_cast<int32_t>(slot);
    SequenceObject_Keep(sequence);
    return sequence->id;
}

void Sequence_RemoveFromTable(CSequence* sequence) {
    for (CSequence*& slot : SequenceTable()) {
        if (slot == nullptr || slot != sequence) continue;
        slot = nullptr;
        // Undoes the SequenceObject_Keep of Sequence_AddToTable; a sequence not found in the table
        // is not released.
        SequenceObject_Release(sequence);
        return;
    }
}

CSequence* Sequence_Get(int32_t index) {
    const std::vector<CSequence*>& t = SequenceTable();
    if (index < 0 || static_cast<size_t>(index) >= t.size()) return nullptr;
    return t[static_cast<size_t>(index)];
}

int32_t Sequence_TableCapacity() {
    // Counts empty slots too, so it bounds the ids and is not the number of sequences.
    return static_cast<int32_t>(SequenceTable().size());
}

bool Sequence_Exists(int32_t index) {
    return Sequence_Get(index) != nullptr;
}

int32_t Sequence_FindByName(const char* text) {
    if (text == nullptr) return -1;
    // The match is case-sensitive, and among equal names the lowest slot wins.
    for (const CSequence* sequence : SequenceTable())
        if (sequence != nullptr && sequence->name && std::strcmp(sequence->name->c_str(), text) == 0)
            return sequence->id;
    return -1;
}

const char* Sequence_GetName(int32_t index) {
    const CSequence* sequence = Sequence_Get(index);
    return sequence != nullptr && sequence->name ? sequence->name->c_str() : nullptr;
}

void Sequence_ResetTable() {
    for (CSequence*& slot : SequenceTable()) {
        if (slot != nullptr) SequenceObject_Release(slot);
        slot = nullptr;
    }
    // The size drops to 0, so ids start again from 0.
    SequenceTable().clear();
}
