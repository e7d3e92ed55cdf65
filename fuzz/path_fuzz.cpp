// Fuzz target for the PATH chunk reader: the input is the chunk's payload, placed after an
// 8-byte chunk header so that the entry offsets it holds are file offsets of the image. A
// refused payload must leave the table empty with a message; a read one must give paths
// whose precision is bounded, whose computed points are as many as their kind allows, and
// which can be sampled, edited and drawn. Any broken invariant ends the run (abort). The
// libFuzzer build is made by hand (clang -fsanitize=fuzzer,address with runner_core); the
// replay test in tests/path runs PathFuzz_Run over the seed corpus in fuzz/corpus/path.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "graphics_api/vertex_builder.h"
#include "path/path.h"
#include "path/path_chunk.h"
#include "path/path_table.h"

namespace path_fuzz {

// Paths of PathFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum PathFuzzPath : unsigned {
    kPathFuzzLoaded = 1,      // the chunk was read
    kPathFuzzRefused = 2,     // the chunk was refused and the table left empty
    kPathFuzzSmooth = 4,      // a smooth path with computed points was read
    kPathFuzzClosed = 8,      // a closed path was read
    kPathFuzzClamped = 16,    // a stored precision above the largest was bounded
    kPathFuzzEmptySlot = 32,  // an index without a path was read
    kPathFuzzDrawn = 64       // a path drew vertices
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 16;
constexpr size_t kHeaderSize = 8;

void Require(bool condition) {
    if (!condition) std::abort();
}

uint32_t WordAt(const std::vector<uint8_t>& image, size_t at) {
    uint32_t w = 0;
    if (at + 4 <= image.size()) std::memcpy(&w, image.data() + at, 4);
    return w;
}

// The most computed points a path of count control points can have.
uint64_t MostComputed(const CPath& path) {
    const auto n = static_cast<uint64_t>(path.GetCount());
    if (path.GetKind() != PATH_KIND_SMOOTH) return n + 1;
    const uint64_t segments = path.GetClosed() ? n : (n >= 2 ? n - 2 : 0);
    return segments * ((1u << PATH_MAX_PRECISION) - 1) + 2;
}

// The checks on one read path; returns the path bits it reaches.
unsigned CheckPath(CPath* path) {
    unsigned reached = 0;
    Require(path->GetPrecision() <= PATH_MAX_PRECISION);
    const auto& computed = path->GetComputed();
    Require(computed.size() <= MostComputed(*path));
    if (path->GetKind() == PATH_KIND_SMOOTH && !computed.empty()) reached |= kPathFuzzSmooth;
    if (path->GetClosed()) reached |= kPathFuzzClosed;
    // Sampling anywhere stays defined; the ends are the end points.
    for (float f : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f}) path->GetPosition(f);
    if (!computed.empty() && path->GetLength() > 0.0f) {
        const PathPosition first = path->GetPosition(0.0f);
        Require(first.x == computed.front().x || std::isnan(first.x));
    }
    VertexBuilder_EndFrame();
    path->Draw(0.0f, 0.0f, false);
    // A path draws one strip, the batch still pending (no device draws it here).
    const VertexBuilderStats batch = VertexBuilder_Stats();
    if (batch.type != -1) {
        Require(batch.count > 0 && batch.count <= PATH_MAX_DRAW_VERTICES + 1);
        reached |= kPathFuzzDrawn;
    }
    VertexBuilder_EndFrame();
    // Editing keeps the computed points current and bounded.
    path->Reverse();
    path->Rotate(33.0f);
    path->SetKind(1);
    Require(path->GetComputed().size() <= MostComputed(*path));
    return reached;
}

}  // namespace

// Reads the input as a PATH payload; returns the PathFuzzPath bits reached.
unsigned PathFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    std::vector<uint8_t> image(kHeaderSize + size);
    std::memcpy(image.data(), "PATH", 4);
    const auto payloadSize = static_cast<uint32_t>(size);
    std::memcpy(image.data() + 4, &payloadSize, 4);
    if (size > 0) std::memcpy(image.data() + kHeaderSize, data, size);

    Path_FreeAll();
    std::string error;
    unsigned reached = 0;
    if (!PATH_Load(ImageSpan{image.data(), image.size()}, kHeaderSize, size, &error)) {
        Require(Path_GetLength() == 0 && Path_Count() == 0);
        Require(error.rfind("damaged data file: PATH: ", 0) == 0);
        Path_FreeAll();
        return kPathFuzzRefused;
    }
    reached |= kPathFuzzLoaded;
    const uint32_t count = size >= 4 ? WordAt(image, kHeaderSize) : 0;
    Require(static_cast<uint32_t>(Path_GetLength()) == count);
    for (int32_t i = 0; i < Path_GetLength(); ++i) {
        CPath* path = Path_Find(i);
        if (path == nullptr) {
            reached |= kPathFuzzEmptySlot;
            continue;
        }
        const uint32_t entry = WordAt(image, kHeaderSize + 4 + 4 * static_cast<size_t>(i));
        if (WordAt(image, size_t{entry} + 12) > PATH_MAX_PRECISION) reached |= kPathFuzzClamped;
        reached |= CheckPath(path);
    }
    Path_FreeAll();
    return reached;
}

#ifndef PATH_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { PathFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace path_fuzz
