// Fuzz target for the skeleton atlas reader. The bytes are an atlas text; when it is
// accepted, every region must lie on its page with texture coordinates inside 0..1. A
// region outside its page ends the run (abort). The libFuzzer build is made by hand (clang
// -fsanitize=fuzzer,address with runner_core); the replay test in tests/skeleton runs
// SkeletonAtlasFuzz_Run over the seed corpus in fuzz/corpus/skeleton_atlas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "skeleton/sk_atlas.h"

namespace skeleton_atlas_fuzz {

// Paths of SkeletonAtlasFuzz_Run that an input reached.
enum SkeletonAtlasFuzzPath : unsigned {
    kSkeletonAtlasFuzzAccepted = 1,  // the text was an atlas
    kSkeletonAtlasFuzzRefused = 2,   // the text was refused with a message
    kSkeletonAtlasFuzzRotated = 4,   // an accepted atlas held a turned region
};

unsigned SkeletonAtlasFuzz_Run(const uint8_t* data, size_t size) {
    std::string error;
    SkAtlasHooks hooks;
    hooks.createPage = [](SkAtlasPage* page, const std::string& path, void*) {
        // A page file never leaves the atlas's folder: no ".." part, not absolute.
        if (path.empty() || path[0] == '/' || path == ".." || path.rfind("../", 0) == 0 ||
            path.find("/../") != std::string::npos || path.find("/..", path.size() - 3) != std::string::npos)
            std::abort();
        page->rendererObject = page;
    };
    hooks.disposePage = [](SkAtlasPage* page, void*) {
        if (page->rendererObject != page) std::abort();
    };
    auto atlas = SkAtlas_Parse(reinterpret_cast<const char*>(data), size, "", hooks, &error);
    if (atlas == nullptr) {
        if (error.empty()) std::abort();
        return kSkeletonAtlasFuzzRefused;
    }
    unsigned reached = kSkeletonAtlasFuzzAccepted;
    for (const SkAtlasRegion& r : atlas->regions) {
        if (r.page < 0 || static_cast<size_t>(r.page) >= atlas->pages.size()) std::abort();
        if (r.u < 0 || r.v < 0 || r.u2 > 1 || r.v2 > 1 || r.u > r.u2 || r.v > r.v2) std::abort();
        if (r.degrees == 90) reached |= kSkeletonAtlasFuzzRotated;
    }
    return reached;
}

#ifndef SKELETON_ATLAS_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { SkeletonAtlasFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace skeleton_atlas_fuzz
