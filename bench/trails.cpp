// What sprite trails cost a frame: 50 instances moving across room 4, each with a trail at
// interval 1 (a fading copy every step, the default colours, opacities and decay), so that
// about 90 copies of each are alive at once once the trails have grown. A frame is the trail
// controller's End Step (a copy asked of every trail) and then the Draw of every copy (fade,
// tint, draw, and the removal of the faded ones), on the real GL device of the headless
// context at 1920 x 1080, and the one-pixel wait for the device, timed frame by frame over
// 600 frames after 200 frames to grow the trails. The instances' own movement is not part of
// the timing. Goal: the median frame under 1 ms.
//
// Beside it, in rounds that take turns, the floor: the same copies made, faded and drawn with
// hand-made GL (trail_copies_floor.h), timed the same way, and a check frame per round whose
// read-backs must hash the same (trail_floor_rounds.h).
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
//
// Profile a copy of the binary under valgrind: the linker rewrites an existing output in
// place, and a run that valgrind maps (rather than the system executing it) goes on in the
// rebuilt code after any relink, which crashes it at random places.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_bench_support.h"
#include "graphics/draw_pass.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "headless_device.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "objects.h"
#include "qvl.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_flow.h"
#include "run/step_events.h"
#include "trail_floor_rounds.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr int kTrails = 50;
constexpr int kFrames = 600, kRounds = 12, kGrowFrames = 200;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kPiece = game_asset::object_o_vfx_trail;
constexpr double kController = game_asset::object_o_Controller_trail;

std::vector<QBObjectBase*> g_movers;
std::vector<CInstance*> g_pieces;
CInstance* g_controller = nullptr;
int g_step = 0;

// Each mover goes on along its own slow circle (its previous place kept first, as the
// runner keeps it before the step).
void Move() {
    ++g_step;
    for (size_t i = 0; i < g_movers.size(); ++i) {
        QBObjectBase* mover = g_movers[i];
        Local x, y;
        Member_Get(mover, mv::x, x);
        Member_Get(mover, mv::y, y);
        Member_Set(mover, mv::xprevious, x);
        Member_Set(mover, mv::yprevious, y);
        const double angle = 0.05 * g_step + static_cast<double>(i);
        Member_Set(mover, mv::x, Local(60.0 + 22 * (i % 10) * 2 + 30 * std::cos(angle)));
        Member_Set(mover, mv::y, Local(80.0 + 60 * static_cast<double>(i / 10) + 30 * std::sin(angle)));
    }
}

// The copies alive now (the faded ones gone first).
void GatherPieces() {
    g_CurrentRoom->RemoveMarkedInstances(false);
    g_pieces.clear();
    for (CInstance* inst = g_CurrentRoom->activeList.first; inst != nullptr; inst = inst->next)
        if (inst->objectIndex == static_cast<int32_t>(kPiece)) g_pieces.push_back(inst);
}

// The controller's End Step, the copies' Draws and the batch's last draw; the wait for the
// device follows (bench::SyncScreen).
void TrailsFrame() {
    Instance_PerformEvent(g_controller, g_controller, EVENT_TYPE_STEP, STEP_EVENT_END);
    GatherPieces();
    for (CInstance* piece : g_pieces)
        if ((piece->instanceFlags & INSTANCE_FLAG_DELETED) == 0)
            Instance_PerformEvent(piece, piece, EVENT_TYPE_DRAW, DRAW_EVENT_DRAW);
    VertexBuilder_Flush();
}

std::vector<CInstance*> g_trailed;  // the trails' instances, in the controller's order

// One frame of the game: the moves (untimed, and what the controller sees of them kept in
// seen), then the timed frame and its wait.
bench::FrameTimes GameFrame(std::vector<bench::TrailSource>* seen) {
    Move();
    if (seen != nullptr) *seen = bench::SourcesOf(g_trailed);
    const bench::FrameTimes t = bench::TimeFrame(TrailsFrame, bench::SyncScreen);
    VertexBuilder_EndFrame();
    return t;
}

}  // namespace

int main() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_trails_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartHeadlessDevice(kWidth, kHeight)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    RoomChangeCode = -1;  // the start-up room's request to move on is dropped: the bench stays
    for (int i = 0; i < kTrails; ++i) {
        QBObjectBase* mover = bench::CreateInstance(60 + 44 * (i % 10), 80 + 60 * (i / 10), obj::o_Block);
        Member_Set(mover, mv::sprite_index, Local(static_cast<double>(game_asset::sprite_spr_player_slide)));
        g_movers.push_back(mover);
        // The instance's own id, as an instance's event hands it to trail_add.
        Local out, id;
        Member_Get(mover, mv::id, id);
        RValue* args[1] = {&id.v};
        qvl_Script_trail_add(mover, mover, &out.v, 1, args);
    }
    g_controller =
        static_cast<CInstance*>(Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kController)));
    if (g_controller == nullptr) {
        std::fprintf(stderr, "trail_add made no trail controller\n");
        return 1;
    }
    std::vector<bench::FloorTrail> trails;
    if (!bench::ReadFloorTrails(g_controller, &trails, &g_trailed) || trails.size() != kTrails) {
        std::fprintf(stderr, "the controller holds %zu trails, not %d\n", trails.size(), kTrails);
        return 1;
    }
    Start_Frame();
    std::vector<std::vector<bench::TrailSource>> growing(kGrowFrames);
    for (auto& seen : growing) GameFrame(&seen);  // the trails grown to their full length
    std::printf("%zu trail copies alive after %d frames\n", g_pieces.size(), kGrowFrames);
    bench::FloorSprite sprite;
    if (!bench::ReadFloorSprite(g_trailed[0]->spriteIndex, &sprite)) {
        std::fprintf(stderr, "the movers' sprite is not on one loaded page\n");
        return 1;
    }
    bench::TrailCopiesFloor floor(sprite, trails, bench::CurrentView(), MathEpsilon, kWidth, kHeight);
    const bench::RoundFigures figures =
        bench::GrowAndRunRounds(floor, growing, GameFrame, g_pieces, kRounds, kFrames / kRounds, kWidth, kHeight);
    GR_D3D_EndFrame();
    std::printf("Load average: %s", bench::LoadAverage().c_str());
    bench::PrintRounds(figures, "the End Step, the copies' Draws and the last draw; then the one-pixel wait");
    std::printf("goal: the game's median frame with the wait under 1000 us\n");
    std::fflush(stdout);
    bench::StopGameInFolder(previous, dir);
    if (!figures.AllSame()) {
        std::fprintf(stderr, "the floor's check frames differ from the game's: its figures are no floor\n");
        return 1;
    }
    return 0;
}
