// The first paint of the world's largest room (r_Rodezere_HQ_00, 1920 x 1512 pixels): the game
// starts in its start-up room as at launch, then the room is entered afresh ten times; each
// time its five autotile layers are made and the room painter paints it (blocks, decorations,
// platforms, slopes), as the room-start tile work does when the room is not in its cache.
// The painter alone and the whole painting road (layers, painter and the background layers'
// back copy, edges and variants) are timed. Goal: the painter's median under 50 ms.
//
// The game runs in a folder of its own (its start-up deletes and writes files in the working
// directory and the save area).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench_support.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "function/function_camera.h"
#include "function/function_display.h"
#include "game.h"
#include "game_bench_support.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "object/event_lists.h"
#include "object/object_table.h"
#include "qvl.h"
#include "room/layer.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "run/command_line.h"
#include "run/room_flow.h"
#include "script/script_execute.h"
#include "support/load_save.h"
#include "variable/builtin_variable.h"

namespace {

constexpr int32_t kLargestRoom = 5;     // r_Rodezere_HQ_00
constexpr int32_t kOtherRoom = 3;       // a small room to leave it for
constexpr double kControllerMain = 34;  // o_Controller_main

QBObjectBase* Controller() {
    return Instance_GetFirst(nullptr, nullptr, static_cast<int32_t>(kControllerMain));
}

template <typename... A>
void AsController(CompiledFunction fn, A&&... a) {
    QBObjectBase* self = Controller();
    Local out;
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    fn(self, self, &out.v, static_cast<int>(sizeof...(A)), pack.Pointers());
}

// Every slot's layer made (or found) as the room-start tile work makes them: by the name and
// depth the layer table gives the slot, with the slot's tile set.
void MakeLayers() {
    Local state, layers, names, depths, name, depth;
    Member_Get(Controller(), mv::room_autotile, state);
    Member_Get(Struct_Of(state), mv::layers, layers);
    Member_Get(Struct_Of(layers), mv::name, names);
    Member_Get(Struct_Of(layers), mv::depth, depths);
    for (int32_t i = 0; i < names.v.arr->length; ++i) {
        Element_Get(names, i, name);
        Element_Get(depths, i, depth);
        AsController(qvl_Script_autotile_set_layer, static_cast<double>(i), name, depth);
    }
}

void Backgrounds() {
    Local bg, back;
    Value_SetString(&bg.v, "TILES_BG");
    Value_SetString(&back.v, "TILES_BG_BACK");
    AsController(qvl_Script_autotile_layer_background_create_blur);
    AsController(qvl_Script_autotile_layer_background_randomize_borders, bg);
    AsController(qvl_Script_autotile_layer_background_randomize, bg);
    AsController(qvl_Script_autotile_layer_background_randomize_borders, back);
    AsController(qvl_Script_autotile_layer_background_randomize, back);
}

// The tiles the last paint left in the room's main layer (0 when it has none).
int64_t MainTiles() {
    const CLayer* layer = g_CurrentRoom != nullptr ? Layer_GetFromName(g_CurrentRoom, "TILES_MAIN") : nullptr;
    const CLayerElement* map = layer != nullptr ? layer->elements.first : nullptr;
    if (map == nullptr || map->kind != LAYER_ELEMENT_TILEMAP || map->cells == nullptr) return 0;
    int64_t filled = 0;
    for (int64_t i = 0; i < int64_t{map->width} * map->height; ++i)
        filled += (map->cells[i] & TILE_INDEX_MASK) != 0;
    return filled;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The room entered afresh: built from its definition, its set-up object's Room Start run.
void EnterAfresh() {
    SwitchRoom(kOtherRoom);
    SwitchRoom(kLargestRoom);
}

void BM_Painter(benchmark::State& state) {
    for (auto _ : state) {
        EnterAfresh();
        MakeLayers();
        const auto start = std::chrono::steady_clock::now();
        AsController(qvl_Script_autotile_room_paint);
        state.SetIterationTime(Seconds(start));
    }
}

void BM_PaintingRoad(benchmark::State& state) {
    for (auto _ : state) {
        EnterAfresh();
        const auto start = std::chrono::steady_clock::now();
        MakeLayers();
        AsController(qvl_Script_autotile_room_paint);
        Backgrounds();
        state.SetIterationTime(Seconds(start));
    }
}

BENCHMARK(BM_Painter)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintingRoad)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_room_paint_" + std::to_string(::getpid()));
    const std::filesystem::path previous = std::filesystem::current_path();
    if (!bench::StartGameInFolder(dir)) return 1;
    if (Controller() == nullptr || !Room_Exists(kLargestRoom)) {
        std::fprintf(stderr, "the start-up made no main controller, or room %d is missing\n", kLargestRoom);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A painter that painted nothing would be fast for nothing.
    const int64_t tiles = MainTiles();
    std::printf(
        "%s: %lld tiles in TILES_MAIN after the last paint (goal: the painter's median under 50 ms)\n",
        Room_GetName(kLargestRoom), static_cast<long long>(tiles));
    std::fflush(stdout);
    benchmark::Shutdown();
    bench::EndGameInFolder(previous, dir);
    return 0;
}
