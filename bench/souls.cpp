// What 200 souls flying into the player cost a frame, in room 4 (rm_sandbox) at the particle
// setting 2, where each soul's trail leaves a copy every frame: the souls' Step events (homing
// on the player), the trail controller's End Step (one copy for each soul that moved) and the
// Draw events of the copies alive (about 20 frames each, so some 4,000), drawn on the real GL
// device of the headless context. The souls start on a ring 300 pixels around the player and
// one that comes within 24 pixels goes back out to the ring, so all 200 stay homing. The
// built-in motion and the start-of-step positions are applied between the timed parts, as the
// frame applies them, and are not timed; the one-pixel wait for the device follows the timed
// parts, and the frame ends, as the runner's tick does, with a step of the collector (not
// timed; its median is printed beside). Goal: the median timed region under 1 ms.
//
// Beside it, in rounds that take turns, the floor: the same copies made, faded and drawn with
// hand-made GL (trail_copies_floor.h), timed the same way, and a check frame per round whose
// read-backs must hash the same (trail_floor_rounds.h). The view is the device's 384 x 216 at
// the room's origin, so most of the ring lies outside it and few pixels are drawn.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game_assets.h"
#include "game_bench_support.h"
#include "graphics/draw_layer.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "headless_device.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "qvl.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/room_flow.h"
#include "run/step_events.h"
#include "run/tick.h"
#include "trail_floor_rounds.h"

namespace {

constexpr int32_t kSandbox = 4;  // rm_sandbox
constexpr double kPlayer = game_asset::object_o_Player_Rora;
constexpr double kSoul = game_asset::object_o_vfx_soul_stamina;
constexpr double kCopy = game_asset::object_o_vfx_trail;
constexpr double kController = game_asset::object_o_Controller_trail;
constexpr int kSouls = 200;
constexpr int kFrames = 600, kRounds = 12, kSettleFrames = 60;
constexpr int kWidth = 384, kHeight = 216;
constexpr double kRing = 300, kBackOut = 24;
constexpr double kPlayerX = 600, kPlayerY = 300;

std::vector<CInstance*> g_souls, g_copies;
CInstance* g_controller = nullptr;

// The live instances of the object, in the room's order: one walk of the active list (a
// search by position per instance would cost the square of the 4,000 copies every frame).
void Collect(double object, std::vector<CInstance*>& out) {
    out.clear();
    for (CInstance* inst = g_CurrentRoom->activeList.first; inst != nullptr; inst = inst->next)
        if (inst->objectIndex == static_cast<int32_t>(object) &&
            (inst->instanceFlags & INSTANCE_FLAG_DELETED) == 0)
            out.push_back(inst);
}

void SetMember(QBObjectBase* o, const SlotRef& var, double value) {
    Member_Set(o, var, Local(value));
}

// The soul at angle a of the ring.
void Place(CInstance* soul, double a) {
    soul->SetPosition(static_cast<float>(kPlayerX + kRing * std::cos(a)),
                      static_cast<float>(kPlayerY + kRing * std::sin(a)));
}

// The soul at angle a of the ring, homing.
void OnTheRing(CInstance* soul, double a) {
    Place(soul, a);
    Local five;
    Value_SetInt64(&five.v, 5);
    Member_Set(soul, mv::state, five);
    SetMember(soul, mv::image_alpha, 0.75);
}

// Untimed, before the Steps: the destroyed copies leave, a soul near the player goes back to
// the ring, and every soul's start-of-step position is taken.
void BeforeStep(int frame) {
    g_CurrentRoom->RemoveMarkedInstances(false);
    for (size_t i = 0; i < g_souls.size(); ++i) {
        CInstance* soul = g_souls[i];
        if (std::hypot(soul->x - kPlayerX, soul->y - kPlayerY) < kBackOut)
            OnTheRing(soul, 2 * M_PI * (static_cast<double>(i) / kSouls + frame * 0.001));
        soul->xprevious = soul->x;
        soul->yprevious = soul->y;
    }
}

// Untimed, between the Steps and the End Step: the motion move_towards_point asked for.
void Motion() {
    for (CInstance* soul : g_souls) soul->SetPosition(soul->x + soul->hspeed, soul->y + soul->vspeed);
}

// The timed parts stay out of line, so a profiler can name and toggle on them.
[[gnu::noinline]] void SoulsStep() {
    for (CInstance* soul : g_souls) Instance_PerformEvent(soul, soul, EVENT_TYPE_STEP, STEP_EVENT_NORMAL);
}

[[gnu::noinline]] void ControllerEndStep() {
    Instance_PerformEvent(g_controller, g_controller, EVENT_TYPE_STEP, STEP_EVENT_END);
}

// The copies' layer (their depth is their owner's plus one; no other instance stands on it),
// drawn as the room's draw walks every layer: with its read-ahead over the elements.
CLayer* CopiesLayer() {
    return g_copies.empty() ? nullptr : Layer_GetFromID(g_CurrentRoom, g_copies.front()->layerId);
}

[[gnu::noinline]] void CopiesDraw() {
    Layer_Draw(GR_Get_View_Rect(), CopiesLayer());
    VertexBuilder_Flush();
}

// True when the copies' layer holds the copies the last Draw walk met and nothing else, so
// its walk draws exactly them (checked outside the timed parts: the walk would warm the
// cache). Those the walk's Draws removed are still on it until the next frame's start.
bool CopiesAloneOnTheirLayer() {
    const CLayer* layer = CopiesLayer();
    if (layer == nullptr) return false;
    size_t copies = 0;
    for (const CLayerElement* e = layer->elements.first; e != nullptr; e = e->next, ++copies)
        if (e->kind != LAYER_ELEMENT_INSTANCE || e->instance == nullptr ||
            e->instance->objectIndex != static_cast<int32_t>(kCopy))
            return false;
    return copies == g_copies.size();
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::vector<CInstance*> g_trailed;  // the trails' instances, in the controller's order
std::vector<double> g_collectSeconds;  // each game frame's collector step

// One frame: the timed parts' seconds, those and the wait for the device, and the main
// thread's CPU seconds over both; what the controller saw of the souls' moves goes to seen.
bench::FrameTimes Frame(int frame, std::vector<bench::TrailSource>* seen) {
    bench::FrameTimes t;
    int index = 0;
    auto timed = [&t, &index](void (*part)()) {
        const double cpu = bench::ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        part();
        t.parts[index] = Seconds(start);
        t.timed += t.parts[index++];
        t.cpu += bench::ThreadCpuSeconds() - cpu;
    };
    BeforeStep(frame);
    timed(SoulsStep);
    Motion();
    if (seen != nullptr) *seen = bench::SourcesOf(g_trailed);
    timed(ControllerEndStep);
    Collect(kCopy, g_copies);
    timed(CopiesDraw);
    const double cpu = bench::ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    bench::SyncScreen();
    t.waited = t.timed + Seconds(start);
    t.cpu += bench::ThreadCpuSeconds() - cpu;
    VertexBuilder_EndFrame();
    // The runner's tick ends with a step of the collector (Run_Tick): without it the copies
    // destroyed are never freed and every frame's copies take fresh memory. Not timed (no
    // part of the goal); its figure is printed beside.
    const auto collect = std::chrono::steady_clock::now();
    Run_TickCollect();
    g_collectSeconds.push_back(Seconds(collect));
    return t;
}

int g_frame = 0;

bench::FrameTimes GameFrame(std::vector<bench::TrailSource>* seen) {
    return Frame(g_frame++, seen);
}

}  // namespace

int main() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_souls_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartHeadlessDevice(kWidth, kHeight)) {
        std::fprintf(stderr, "no GL context\n");
        return 1;
    }
    if (!bench::StartGameInFolder(dir)) return 1;
    SwitchRoom(kSandbox);
    // The start-up room asks to move on when it starts; the benchmark stays in room 4.
    RoomChangeCode = -1;
    Local visual, two(2.0), settings;
    Variable_GetGlobalValue(Variable_FindSlotId("Settings"), &settings.v);
    Member_Get(settings.v.obj, mv::VISUAL, visual);
    Member_Set(visual.v.obj, mv::particles, two);
    bench::CreateInstance(kPlayerX, kPlayerY, kPlayer);
    for (int i = 0; i < kSouls; ++i) {
        CInstance* soul = static_cast<CInstance*>(bench::CreateInstance(kPlayerX, kPlayerY, kSoul));
        Place(soul, 2 * M_PI * i / kSouls);
    }
    Collect(kSoul, g_souls);
    // The souls register their trails on their first Step (the controller exists from then),
    // then all fly home.
    BeforeStep(0);
    SoulsStep();
    for (int i = 0; i < kSouls; ++i) OnTheRing(g_souls[i], 2 * M_PI * i / kSouls);
    std::vector<CInstance*> controllers;
    Collect(kController, controllers);
    if (g_souls.size() != kSouls || controllers.size() != 1) {
        std::fprintf(stderr, "expected %d souls and one trail controller, found %zu and %zu\n", kSouls,
                     g_souls.size(), controllers.size());
        return 1;
    }
    g_controller = controllers[0];
    std::vector<bench::FloorTrail> trails;
    if (!bench::ReadFloorTrails(g_controller, &trails, &g_trailed) || trails.size() < kSouls) {
        std::fprintf(stderr, "the controller holds %zu trails, fewer than %d\n", trails.size(), kSouls);
        return 1;
    }
    Start_Frame();
    std::vector<std::vector<bench::TrailSource>> settling(kSettleFrames);
    for (auto& seen : settling) GameFrame(&seen);
    if (!CopiesAloneOnTheirLayer()) {
        std::fprintf(stderr, "the copies' layer holds more than the %zu copies drawn\n", g_copies.size());
        return 1;
    }
    bench::FloorSprite sprite;
    if (!bench::ReadFloorSprite(g_souls[0]->spriteIndex, &sprite)) {
        std::fprintf(stderr, "the souls' sprite is not on one loaded page\n");
        return 1;
    }
    // The copies made before the first frame (the souls' first Step registers the trails;
    // the controller has not run yet) are none, so the floor starts from the same place.
    bench::TrailCopiesFloor floor(sprite, trails, bench::CurrentView(), MathEpsilon, kWidth, kHeight);
    const bench::RoundFigures figures =
        bench::GrowAndRunRounds(floor, settling, GameFrame, g_copies, kRounds, kFrames / kRounds, kWidth, kHeight);
    const bool alone = CopiesAloneOnTheirLayer();
    GR_D3D_EndFrame();
    std::printf("Load average: %s", bench::LoadAverage().c_str());
    bench::PrintRounds(figures,
                       "the timed region is the souls' Steps, the controller's End Step and the copies' "
                       "Draws with the last draw; the one-pixel wait follows it");
    std::printf("the collector's step at the end of each game frame (not timed): median %.1f us, slowest %.1f us\n",
                bench::Median(g_collectSeconds) * 1e6,
                *std::max_element(g_collectSeconds.begin(), g_collectSeconds.end()) * 1e6);
    // Which part a slower minute slows most (the parts' medians need not add up to the
    // region's).
    double parts[bench::FrameTimes::kParts];
    for (int p = 0; p < bench::FrameTimes::kParts; ++p) {
        std::vector<double> seconds;
        for (const bench::FrameTimes& t : figures.game) seconds.push_back(t.parts[p]);
        parts[p] = bench::Median(seconds) * 1e6;
    }
    std::printf("the timed parts' medians: souls' Steps %.1f us, controller's End Step %.1f us, copies' Draws %.1f us\n",
                parts[0], parts[1], parts[2]);
    std::printf("%zu souls; goal: the game's median timed region under 1000 us\n", g_souls.size());
    std::fflush(stdout);
    bench::StopGameInFolder(previous, dir);
    if (!alone) {
        std::fprintf(stderr, "the copies' layer came to hold more than the copies\n");
        return 1;
    }
    if (!figures.AllSame()) {
        std::fprintf(stderr, "the floor's check frames differ from the game's: its figures are no floor\n");
        return 1;
    }
    return 0;
}
