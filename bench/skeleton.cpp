// Skeleton posing and rendering: pose (animation step, world transforms, bounds) per bone,
// pose plus render into the vertex batch per vertex, and the same triangles written to the
// batch as plain prebuilt vertices, each drawn on the GL device.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "headless_device.h"
#include "graphics_api/vertex_builder.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/texture_table.h"

namespace {

// The poses below are placed at 400, 225, the middle of this size.
constexpr int kWidth = 800, kHeight = 450;

// One 64 x 64 page with a 16 x 16 region; the region's name, part, is what the meshes in ChainJson
// give as their path, so the two must stay the same.
const char kAtlas[] = "page.png\nsize: 64, 64\npart\n  bounds: 0, 0, 16, 16\n";

// A chain of bones, each rotating over the loop, each showing a mesh of side x side vertices;
// with constraints, that many constraints on the chain, alternately a two-bone IK (bones
// 2k + 1 and 2k + 2 reaching for a target bone under the first bone) and a transform
// constraint (bone 2k + 1 following such a target).
std::string ChainJson(int bones, int side, int constraints = 0) {
    // side must be at least 2: the grid divides by side - 1, and a smaller grid has no triangles
    // for the pop_back below to trim.
    std::string uvs, vertices, triangles;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // u and v run from 0 to 1 and scale to a 16 x 16 square centred on the bone's axis (y
            // from -8 to 8). Bones are 12 apart, so neighbouring meshes overlap.
            const float u = static_cast<float>(x) / static_cast<float>(side - 1);
            const float v = static_cast<float>(y) / static_cast<float>(side - 1);
            uvs += std::to_string(u) + "," + std::to_string(v) + ",";
            vertices += std::to_string(u * 16) + "," + std::to_string(v * 16 - 8) + ",";
            // Each grid cell gives two triangles; the last column and row start no cell. With side
            // 2 the one cell gives 0,1,2 and 1,3,2; with side 8 there are 7 x 7 cells, 294
            // indices.
            if (x + 1 < side && y + 1 < side) {
                const int i = y * side + x;
                triangles +=
                    std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + side) + ",";
                triangles += std::to_string(i + 1) + "," + std::to_string(i + side + 1) + "," +
                             std::to_string(i + side) + ",";
            }
        }
    }
    // Each list ends in a comma, which JSON does not allow before a closing bracket.
    uvs.pop_back(), vertices.pop_back(), triangles.pop_back();
    // The text is gathered per section: b for bones, s for slots, a for attachments, r for the
    // rotate timelines. Bones are written parent first.
    std::string b = R"({"name":"b0"})", s, a, r;
    for (int i = 1; i < bones; ++i)
        b += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"b)" + std::to_string(i - 1) +
             R"(","x":12})";
    std::string ik, transform;
    // Stops early when the chain is too short for both bones of a pair, so fewer constraints than
    // asked for may come out: 64 bones have room for 31 (k = 30 uses bones 61 and 62).
    for (int k = 0; k < constraints && 2 * k + 2 < bones; ++k) {
        const std::string n = std::to_string(k), b1 = std::to_string(2 * k + 1), b2 = std::to_string(2 * k + 2);
        // Targets hang from b0, outside the constrained part of the chain, so bending the chain
        // does not move them.
        b += R"(,{"name":"t)" + n + R"(","parent":"b0","x":)" + std::to_string(10 * k) + R"(,"y":30})";
        // Both kinds share one order count, k, so they interleave down the chain: 8 constraints
        // make 4 of each, with IK at 0, 2, 4, 6.
        if (k % 2 == 0)
            ik += std::string(ik.empty() ? "" : ",") + R"({"name":"ik)" + n + R"(","order":)" + n +
                  R"(,"bones":["b)" + b1 + R"(","b)" + b2 + R"("],"target":"t)" + n + R"("})";
        else
            transform += std::string(transform.empty() ? "" : ",") + R"({"name":"tc)" + n + R"(","order":)" + n +
                         R"(,"bones":["b)" + b1 + R"("],"target":"t)" + n + R"(","mixRotate":0.5,"mixX":0.5})";
    }
    for (int i = 0; i < bones; ++i) {
        const std::string n = std::to_string(i);
        // Every bone gets its own slot and its own copy of the mesh, so mesh work grows with the
        // bone count.
        s +=
            std::string(i ? "," : "") + R"({"name":"s)" + n + R"(","bone":"b)" + n + R"(","attachment":"m"})";
        a += std::string(i ? "," : "") + R"("s)" + n + R"(":{"m":{"type":"mesh","path":"part","uvs":[)" +
             uvs + R"(],"vertices":[)" + vertices + R"(],"triangles":[)" + triangles + "]}}";
        r += std::string(i ? "," : "") + R"("b)" + n + R"(":{"rotate":[{"value":0},{"time":1,"value":30}]})";
    }
    return R"({"bones":[)" + b + R"(],"ik":[)" + ik + R"(],"transform":[)" + transform + R"(],"slots":[)" + s +
           R"(],"skins":[{"name":"default","attachments":{)" +
           a + R"(}}],"animations":{"wave":{"bones":{)" + r + "}}}}";
}

// Member order matters: state is built from a pointer to sprite and is declared after it, so it is
// destroyed first. The page hook likewise takes the address of entry, which outlives both.
struct Scene {
    TexturePageEntry entry{};
    CSkeletonSprite sprite;
    std::unique_ptr<CSkeletonInstance> state;

    Scene(int bones, int side, int constraints = 0) {
        const std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
        const int32_t page =
            Texture_CreateFromPixels(64, 64, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
        entry = TexturePageEntry{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, static_cast<int16_t>(page)};
        // The page is handed over before the load, since the atlas text only names page.png. The
        // size given here matches the atlas's size line.
        Skeleton_SetPendingPages({SkeletonPageHook{&entry, -1, false}}, {64, 64});
        sprite.LoadFromTexts(ChainJson(bones, side, constraints), kAtlas, "");
        state = std::make_unique<CSkeletonInstance>(&sprite);
        Sk_SetYDown(true);
    }
};

void BM_SkeletonPose(benchmark::State& state) {
    // Side 2 keeps each mesh to 4 vertices, so the bones weigh most in the time.
    Scene scene(static_cast<int>(state.range(0)), 2);
    if (!scene.sprite.IsValid()) return state.SkipWithError(scene.sprite.error.c_str());
    float frame = 0;
    for (auto _ : state) {
        // The frame moves on every iteration, so no step repeats the pose before it.
        scene.state->Pose(frame, 400, 225, 1, 1, 0, nullptr, nullptr);
        frame += 1;
    }
    state.counters["bones"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkeletonPose)->Arg(8)->Arg(64)->Arg(256);

// A 64-bone chain posed with 0, 8 or 16 constraints: the cost of the constraints and of
// making the bones below each constrained bone again.
void BM_SkeletonPoseConstraints(benchmark::State& state) {
    Scene scene(64, 2, static_cast<int>(state.range(0)));
    if (!scene.sprite.IsValid()) return state.SkipWithError(scene.sprite.error.c_str());
    // ChainJson drops constraints that do not fit without saying so; this keeps a shorter rig from
    // being timed under the wrong count.
    if (scene.sprite.data->ikConstraints.size() + scene.sprite.data->transformConstraints.size() !=
        static_cast<size_t>(state.range(0)))
        return state.SkipWithError("the rig does not have the constraints asked for");
    float frame = 0;
    for (auto _ : state) {
        scene.state->Pose(frame, 400, 225, 1, 1, 0, nullptr, nullptr);
        frame += 1;
    }
    // A plain number that labels the run, not a rate; the run with 0 is the baseline for the other
    // two.
    state.counters["constraints"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_SkeletonPoseConstraints)->Arg(0)->Arg(8)->Arg(16);

// Bones of 8 x 8-vertex meshes: pose plus render, per vertex drawn.
void BM_SkeletonPoseRender(benchmark::State& state) {
    // The device comes first because Scene creates a texture and the loop draws with it.
    if (!bench::StartHeadlessDevice(kWidth, kHeight)) return state.SkipWithError("no GL context");
    Scene scene(static_cast<int>(state.range(0)), 8);
    if (!scene.sprite.IsValid()) return state.SkipWithError(scene.sprite.error.c_str());
    Start_Frame();
    float frame = 0;
    for (auto _ : state) {
        scene.state->Pose(frame, 400, 225, 1, 1, 0, nullptr, nullptr);
        scene.sprite.RenderSkeleton(*scene.state->skeleton, 0xFFFFFF, 1);
        // Flush and sync are inside the timed loop here and in BM_PlainVertexBuffer, so both
        // figures carry the same drawing cost and differ by how the vertices are made.
        VertexBuilder_Flush();
        bench::SyncScreen();
        frame += 1;
    }
    // Vertices are counted as drawn, not as stored: 49 cells of 6 indices are 294 per bone, so 8
    // bones make 2352 although each mesh holds only 64 points.
    const double vertices = static_cast<double>(state.range(0)) * 7 * 7 * 6;
    state.counters["vertices"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * vertices, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkeletonPoseRender)->Arg(8)->Arg(64);

// The same triangles, captured once, copied into the batch as a plain vertex buffer.
void BM_PlainVertexBuffer(benchmark::State& state) {
    if (!bench::StartHeadlessDevice(kWidth, kHeight)) return state.SkipWithError("no GL context");
    Scene scene(static_cast<int>(state.range(0)), 8);
    if (!scene.sprite.IsValid()) return state.SkipWithError(scene.sprite.error.c_str());
    Start_Frame();
    // One pose is enough: the world vertices are read from it below, before timing starts.
    scene.state->Pose(0, 400, 225, 1, 1, 0, nullptr, nullptr);
    // The triangles the skeleton draws, built once from its posed meshes.
    const TextureEntry* texture = Texture_Get(scene.entry.texturePage, false, false, false, true);
    std::vector<VertexTextured> captured;
    std::vector<float> world;
    const SkSkeleton& skeleton = *scene.state->skeleton;
    // The attachment is used without a null check, which holds because ChainJson gives each slot
    // the mesh m.
    for (const SkSlot* slot : skeleton.drawOrder) {
        const SkAttachment& a = *slot->attachment;
        // Sized in floats, two per vertex, which is why index k reads 2 * k and 2 * k + 1 below.
        // The buffer is reused from slot to slot.
        world.resize(static_cast<size_t>(a.worldVerticesLength));
        SkVertices_ComputeWorldVertices(a, skeleton, *slot, world.data());
        // Indices are expanded into a plain triangle list, so a point shared by several triangles
        // is written once for each of them.
        for (uint16_t k : a.triangles)
            captured.push_back(VertexTextured{a.meshUVs[2 * k], a.meshUVs[2 * k + 1], 0xFFFFFFFFu,
                                              world[2 * k], world[2 * k + 1], 0});
    }
    const size_t count = captured.size();
    for (auto _ : state) {
        // Space is asked for again on each iteration because the flush ends the batch; all count
        // vertices must be filled in before that flush.
        auto* v = static_cast<VertexTextured*>(
            VertexBuilder_Alloc(PRIMITIVE_TRIANGLE_LIST, texture->deviceTexture, VERTEX_FORMAT_TEXTURED,
                                static_cast<int32_t>(count)));
        std::memcpy(v, captured.data(), count * sizeof(VertexTextured));
        VertexBuilder_Flush();
        bench::SyncScreen();
    }
    // Same counter name and unit as BM_SkeletonPoseRender, so the two rates can be compared
    // directly for equal bone counts.
    state.counters["vertices"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainVertexBuffer)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
