// Fuzz target for the ACRV chunk reader: the input follows a 16-byte file and chunk header,
// so the offsets it holds are file offsets of the image; the payload is the whole input. A
// refused chunk must leave the curve table empty with the loader's message; a read one
// must give curves whose channels sample within the sample limit and evaluate anywhere.
// Any broken invariant ends the run (abort). The libFuzzer build is made by hand
// (fuzz/build.sh); the replay test in tests/sequence runs AcrvFuzz_Run over the seed corpus
// in fuzz/corpus/acrv.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code/gc.h"
#include "fuzz_chunk_image.h"
#include "timeline/anim_curve.h"
#include "timeline/anim_curve_chunk.h"
#include "timeline/anim_curve_manager.h"

namespace acrv_fuzz {

// Paths of AcrvFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum AcrvFuzzPath : unsigned {
    kAcrvFuzzLoaded = 1,   // the chunk was read
    kAcrvFuzzRefused = 2,  // the chunk was refused and the table left empty
    kAcrvFuzzCurved = 4,   // a catmull-rom or bezier channel made samples
    kAcrvFuzzTooFew = 8,   // a curved channel had too few points to sample
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;

void Require(bool condition) {
    if (!condition) std::abort();
}

unsigned CheckChannel(CAnimCurveChannel* channel) {
    for (float x : {-1.0f, 0.0f, 0.25f, 1.0f, 3.0f}) channel->Evaluate(x);
    Require(channel->samples.size() <= kMaxCurveSamples);
    const bool curved = channel->type == ANIMCURVE_CATMULL_ROM || channel->type == ANIMCURVE_BEZIER;
    if (!curved) {
        Require(channel->samples.size() == channel->points.size());
        return 0;
    }
    if (channel->points.size() < 2) {
        Require(channel->samples.empty());
        return kAcrvFuzzTooFew;
    }
    return kAcrvFuzzCurved;
}

void Reset() {
    AnimCurve_ResetTable();
    GC_Collect(4);
    GC_WaitForThread();
}

}  // namespace

// Reads the input as an ACRV payload; returns the AcrvFuzzPath bits reached.
unsigned AcrvFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    const std::vector<uint8_t> image = FuzzChunkImage("ACRV", data, size);

    Reset();
    std::string error;
    if (!AnimCurve_Load(ImageSpan{image.data(), image.size()}, kFuzzChunkHeaderSize, size, &error)) {
        Require(AnimCurveManager::Count() == 0);
        Require(error.rfind("damaged data file: ACRV: ", 0) == 0);
        Reset();
        return kAcrvFuzzRefused;
    }
    unsigned reached = kAcrvFuzzLoaded;
    for (int32_t i = 0; i < AnimCurveManager::Capacity(); ++i) {
        CAnimCurve* curve = AnimCurveManager::GetCurve(i);
        if (curve == nullptr) continue;
        Require(curve->fromDataFile);
        for (CAnimCurveChannel* channel : curve->channels) reached |= CheckChannel(channel);
    }
    Reset();
    return reached;
}

#ifndef ACRV_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AcrvFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace acrv_fuzz
