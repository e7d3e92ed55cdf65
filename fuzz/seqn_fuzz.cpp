// Fuzz target for the SEQN chunk reader: the input follows a 16-byte file and chunk header,
// so the offsets it holds are file offsets of the image; the payload is the whole input (the
// texts may follow the records inside it). A refused chunk must leave the sequence table
// empty with the loader's message; a read one must give sequences whose stores are sorted
// with distinct frames and bounded in size, whose tracks nest no deeper than the limit, and
// whose keyframe searches, link resolution and curve evaluation stay defined. Any broken
// invariant ends the run (abort). The libFuzzer build is made by hand (fuzz/build.sh); the
// replay test in tests/sequence runs SeqnFuzz_Run over the seed corpus in fuzz/corpus/seqn.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/gc.h"
#include "fuzz_chunk_image.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_manager.h"
#include "timeline/keyframe_store.h"
#include "timeline/sequence.h"
#include "timeline/sequence_chunk.h"
#include "timeline/sequence_track.h"

namespace seqn_fuzz {

// Paths of SeqnFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum SeqnFuzzPath : unsigned {
    kSeqnFuzzLoaded = 1,     // the chunk was read
    kSeqnFuzzRefused = 2,    // the chunk was refused and the table left empty
    kSeqnFuzzTracks = 4,     // a track was read
    kSeqnFuzzKeys = 8,       // a store with keyframes was searched
    kSeqnFuzzCurves = 16,    // an own or embedded curve was evaluated
    kSeqnFuzzLinked = 32,    // a link tag resolved to another track
    kSeqnFuzzEmptySlot = 64  // an entry without a record was read
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

// Sorted, distinct frames, a count within the capacity; every search stays inside the store.
unsigned CheckStore(const IKeyframeStore* store, float length) {
    if (store == nullptr) return 0;
    const int32_t n = store->GetKeyCount();
    Require(n >= 0 && n <= store->Capacity());
    for (int32_t i = 1; i < n; ++i) Require(store->Key(i - 1)->frame < store->Key(i)->frame);
    if (n == 0) return 0;
    for (float t : {-1.0f, 0.0f, length * 0.5f, length, 1e9f}) {
        const int32_t k = store->FindKeyAt(t, length);
        Require(k >= -1 && k < n);
        store->GetKeyLength(k, length);
    }
    for (int32_t mode = 0; mode <= 2; ++mode) {
        for (float d : {1.0f, -1.0f}) {
            KeyRuns runs;
            store->FindKeysInRange(mode, 0.5f, length, length * 0.9f, length * 0.1f, d, &runs, true, true);
            for (int s = 0; s < 2; ++s) {
                Require(runs.starts[s] >= -1 && runs.starts[s] < n && runs.ends[s] >= -1 && runs.ends[s] < n);
            }
        }
    }
    return kSeqnFuzzKeys;
}

unsigned CheckCurve(CAnimCurve* curve) {
    if (curve == nullptr) return 0;
    for (CAnimCurveChannel* channel : curve->channels) {
        for (float x : {0.0f, 0.5f, 1.0f}) channel->Evaluate(x);
    }
    return kSeqnFuzzCurves;
}

unsigned CheckKeyCurves(const IKeyframeStore* store) {
    unsigned reached = 0;
    for (int32_t i = 0; store != nullptr && i < store->GetKeyCount(); ++i) {
        for (CTrackKeyBase* data : store->Key(i)->ChannelData()) {
            if (auto* key = dynamic_cast<CCurveTrackKey*>(data)) reached |= CheckCurve(key->embeddedCurve);
        }
    }
    return reached;
}

unsigned CheckTracks(CSequenceBaseTrack* last, float length, int32_t depth) {
    Require(depth < kMaxTrackDepth);
    unsigned reached = 0;
    for (CSequenceBaseTrack* t = last; t != nullptr; t = t->prev) {
        reached |= kSeqnFuzzTracks;
        if (Track_GetLinked(t) != t) reached |= kSeqnFuzzLinked;
        reached |= CheckStore(t->KeyframeStore(), length);
        reached |= CheckKeyCurves(t->KeyframeStore());
        for (CAnimCurve* curve : t->ownCurves) reached |= CheckCurve(curve);
        reached |= CheckTracks(t->lastChild, length, depth + 1);
    }
    return reached;
}

// Empties the tables, frees what they held and numbers tracks from 0, as in a new run.
void Reset() {
    Sequence_ResetTable();
    AnimCurve_ResetTable();
    GC_Collect(4);
    GC_WaitForThread();
    SequenceTrack_RestartIdsForTest();
}

}  // namespace

// Reads the input as a SEQN payload; returns the SeqnFuzzPath bits reached.
unsigned SeqnFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    const std::vector<uint8_t> image = FuzzChunkImage("SEQN", data, size);

    Reset();
    std::string error;
    if (!Sequence_Load(ImageSpan{image.data(), image.size()}, kFuzzChunkHeaderSize, size, &error)) {
        Require(Sequence_TableCapacity() == 0);
        Require(error.rfind("damaged data file: SEQN: ", 0) == 0);
        Reset();
        return kSeqnFuzzRefused;
    }
    unsigned reached = kSeqnFuzzLoaded;
    Sequence_BindEvents();
    for (int32_t i = 0; i < Sequence_TableCapacity(); ++i) {
        CSequence* s = Sequence_Get(i);
        if (s == nullptr) continue;
        Require(s->id == i && s->fromDataFile);
        if (!s->name && s->firstTrack == nullptr && s->messageEventKeyframes->GetKeyCount() == 0 &&
            s->eventBindingCount == 0)
            reached |= kSeqnFuzzEmptySlot;
        CheckStore(s->messageEventKeyframes, s->length);
        CheckStore(s->momentKeyframes, s->length);
        reached |= CheckTracks(s->lastTrack, s->length, 0);
    }
    Reset();
    return reached;
}

#ifndef SEQN_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SeqnFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace seqn_fuzz
