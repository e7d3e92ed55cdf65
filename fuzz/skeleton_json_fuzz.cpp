// Fuzz target for the skeleton JSON reader. The bytes are a skeleton text read against a
// fixed one-page atlas; when it is accepted, a skeleton is made and every animation is
// played on an animation state with mixing (forwards, backwards, across the loop point),
// world transforms (with constraints), every attachment's world vertices (cut by clipping
// attachments) and the bounds are computed, so every index the reader let through is used. The libFuzzer build is made by hand (clang
// -fsanitize=fuzzer,address with runner_core); the replay test in tests/skeleton runs
// SkeletonJsonFuzz_Run over the seed corpus in fuzz/corpus/skeleton_json.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "skeleton/sk_animation.h"
#include "skeleton/sk_atlas.h"
#include "skeleton/sk_bounds.h"
#include "skeleton/sk_clipping.h"
#include "skeleton/sk_json.h"
#include "skeleton/sk_skeleton.h"

namespace skeleton_json_fuzz {

// Paths of SkeletonJsonFuzz_Run that an input reached.
enum SkeletonJsonFuzzPath : unsigned {
    kSkeletonJsonFuzzAccepted = 1,  // the text was a skeleton
    kSkeletonJsonFuzzRefused = 2,   // the text was refused with a message
    kSkeletonJsonFuzzAnimated = 4,  // an accepted skeleton had an animation
    kSkeletonJsonFuzzMesh = 8,      // an accepted skeleton showed a mesh
    kSkeletonJsonFuzzConstrained = 16,  // an accepted skeleton had IK, transform or path constraints
    kSkeletonJsonFuzzClipped = 32,      // triangles were cut by a clipping attachment
};

namespace {

const char kAtlas[] =
    "page.png\nsize: 64, 64\nbody\n  bounds: 0, 0, 32, 64\nhead\n  bounds: 32, 0, 32, 32\n"
    "arm\n  bounds: 32, 32, 16, 32\n  rotate: 90\n";

void Touch(const SkSkeleton& s, unsigned* reached) {
    std::vector<float> scratch;
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};
    SkClipper clipper;
    for (const SkSlot* slot : s.drawOrder) {
        const SkAttachment* a = slot->attachment;
        if (a == nullptr) continue;
        if (a->type == SK_ATTACHMENT_REGION) {
            float corners[8];
            SkRegion_ComputeWorldVertices(*a, s.bones[static_cast<size_t>(slot->data->bone)], corners);
            if (clipper.IsClipping()) {
                clipper.ClipTriangles(corners, a->uvs, kQuad, 6);
                *reached |= kSkeletonJsonFuzzClipped;
            }
        } else if (a->type != SK_ATTACHMENT_POINT) {
            scratch.resize(static_cast<size_t>(a->worldVerticesLength));
            SkVertices_ComputeWorldVertices(*a, s, *slot, scratch.data());
            if (a->type == SK_ATTACHMENT_CLIPPING) clipper.ClipStart(s, *slot, *a);
            if (a->type == SK_ATTACHMENT_MESH) {
                *reached |= kSkeletonJsonFuzzMesh;
                for (uint16_t t : a->triangles)
                    if (static_cast<size_t>(t) * 2 + 1 >= scratch.size()) std::abort();
                if (a->meshUVs.size() != scratch.size()) std::abort();
                if (clipper.IsClipping()) {
                    clipper.ClipTriangles(scratch.data(), a->meshUVs.data(), a->triangles.data(), a->triangles.size());
                    *reached |= kSkeletonJsonFuzzClipped;
                }
            }
        }
        clipper.ClipEnd(*slot);
    }
}

}  // namespace

unsigned SkeletonJsonFuzz_Run(const uint8_t* data, size_t size) {
    std::string error;
    auto atlas = SkAtlas_Parse(kAtlas, std::strlen(kAtlas), "", SkAtlasHooks{}, &error);
    if (atlas == nullptr) std::abort();
    auto skeletonData =
        SkJson_ReadSkeletonData(reinterpret_cast<const char*>(data), size, atlas.get(), &error);
    if (skeletonData == nullptr) {
        if (error.empty()) std::abort();
        return kSkeletonJsonFuzzRefused;
    }
    unsigned reached = kSkeletonJsonFuzzAccepted;
    if (!skeletonData->ikConstraints.empty() || !skeletonData->transformConstraints.empty() ||
        !skeletonData->pathConstraints.empty())
        reached |= kSkeletonJsonFuzzConstrained;
    SkSkeleton skeleton(skeletonData.get());
    for (const auto& skin : skeletonData->skins) skeleton.SetSkin(skin.get());
    skeleton.SetSlotsToSetupPose();
    SkAnimationStateData stateData(skeletonData.get());
    stateData.defaultMix = 0.1f;
    SkAnimationState state(&stateData);
    state.listener = [](SkAnimationState*, int32_t, int32_t, const SkEvent* e) {
        if (e == nullptr || e->data == nullptr) std::abort();
    };
    SkBounds bounds;
    for (const auto& animation : skeletonData->animations) {
        reached |= kSkeletonJsonFuzzAnimated;
        state.SetAnimation(0, animation.get(), true);
        for (float step : {0.0f, 0.05f, 0.3f, -0.2f, 1.7f}) {
            state.Update(step);
            state.Apply(&skeleton);
            skeleton.UpdateWorldTransform();
            Touch(skeleton, &reached);
            bounds.Update(skeleton, true);
        }
    }
    skeleton.UpdateWorldTransform();
    Touch(skeleton, &reached);
    bounds.Update(skeleton, true);
    (void)bounds.ContainsPoint(0, 0);
    (void)bounds.IntersectsSegment(-100, -100, 100, 100);
    return reached;
}

#ifndef SKELETON_JSON_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { SkeletonJsonFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace skeleton_json_fuzz
