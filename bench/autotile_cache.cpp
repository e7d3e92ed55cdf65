// What a cached room start costs: the world's largest room (by area) loaded from its room tile
// cache, autotile_load_room over the five autotile layers and autotile_load_props, as every
// start of a room after its first painting in a run does. The game's data file is loaded as
// at start; the room's five layers have tilemaps of the size the autotiler makes, and the
// cache was saved from them with every cell filled (the most a load writes: tile indices 1 to
// 41, every fifth one mirrored) and 100 props. Each timed load starts from empty tilemaps and
// no props. The goal is under 10 ms. Beside it, the two parts of a load that the file's size
// alone decides: reading the cache file's text (each loader does) and parsing it (the tile
// loader does; the prop loader after it reuses what it read when the text is the same).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "autotile_cache.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "function/function_camera.h"
#include "game.h"
#include "game_bench_support.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "object/event_lists.h"
#include "objects.h"
#include "qvl.h"
#include "room/room.h"
#include "room/room_state.h"
#include "room/room_table.h"
#include "script/script_execute.h"
#include "support/load_save.h"
#include "variable/builtin_variable.h"

namespace {

constexpr const char* kLayers[] = {"TILES_MAIN", "TILES_FG_DECORATION", "TILES_BG_DECORATION", "TILES_BG",
                                   "TILES_BG_BACK"};
constexpr int32_t kProps = 100;
constexpr uint32_t kMirror = 1u << 28;

// The game's data file loaded and its script assets' bodies run, as at start (the built-in
// variables and the camera built-ins are registered first, as the runner's early start does).

// Built-in name with the arguments: out := its result (ids looked up once: the set-up makes
// tens of thousands of calls).
template <typename... A>
void Call(const char* name, Local& out, A&&... a) {
    static std::unordered_map<std::string, int32_t> ids;
    auto known = ids.find(name);
    if (known == ids.end()) {
        int32_t id = -1;
        Function_Find(name, &id);
        known = ids.emplace(name, id).first;
    }
    const int32_t id = known->second;
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int>(sizeof...(A)), id, pack.Pointers());
}

// The room, its layers and its cache, kept for the process.
struct Scene {
    CRoom room;
    int32_t index = -1;
    std::vector<double> tilemaps;
    Local names;
    std::filesystem::path folder;

    // The largest room of the world made current, with its five layers filled.
    bool Make() {
        for (int32_t i = 0; i < Room_GetCount(); ++i) {
            const CRoom* r = Room_Find(i);
            if (r != nullptr &&
                (index < 0 || int64_t{r->width} * r->height > int64_t{room.width} * room.height)) {
                index = i;
                room.width = r->width;
                room.height = r->height;
            }
        }
        if (index < 0) return false;
        g_CurrentRoom = &room;
        g_CurrentRoomIndex = index;
        Object_BuildEventLists();
        folder =
            std::filesystem::temp_directory_path() / ("bench_autotile_cache_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "save");
        LoadSave_SetDataFilePath((folder / "game.win").c_str());
        LoadSave_SetSaveDirectory((folder / "save").c_str());
        const int32_t columns = (room.width + 15) / 16 + 1, rows = (room.height + 15) / 16 + 1;
        std::vector<RValue*> pointers;
        std::vector<Local> texts(5);
        for (int32_t slot = 0; slot < 5; ++slot) {
            Local layer, tilemap, name, out;
            Value_SetString(&texts[slot].v, kLayers[slot]);
            pointers.push_back(&texts[slot].v);
            Call("layer_create", layer, static_cast<double>(-50 + 25 * slot), texts[slot]);
            Call("layer_tilemap_create", tilemap, layer, 0.0, 0.0, 7.0, static_cast<double>(columns),
                 static_cast<double>(rows));
            tilemaps.push_back(tilemap.Real());
            for (int32_t x = 0; x < columns; ++x) {
                for (int32_t y = 0; y < rows; ++y) {
                    const uint32_t tile = 1 + static_cast<uint32_t>(x * 7 + y * 3 + slot) % 41;
                    Call("tilemap_set", out, tilemap.Real(),
                         static_cast<double>(tile | ((x + y) % 5 ? 0 : kMirror)), static_cast<double>(x),
                         static_cast<double>(y));
                }
            }
        }
        Builtin_CallByIndex(nullptr, nullptr, &names.v, 5, g_NewQVLArrayRef.id, pointers.data());
        Local out, room(static_cast<double>(index)), prop(obj::parent_Prop);
        qvl_Script_autotile_save_room(nullptr, nullptr, &out.v, 2,
                                      std::vector<RValue*>{&room.v, &names.v}.data());
        for (int32_t i = 0; i < kProps; ++i) {
            Local made;
            Call("instance_create_depth", made, 16.0 * i, 32.0, -10.0, obj::parent_Prop);
        }
        qvl_Script_autotile_save_props(nullptr, nullptr, &out.v, 2,
                                       std::vector<RValue*>{&room.v, &prop.v}.data());
        Reset();
        return true;
    }
    // Empty tilemaps and no props, as a room starts before its cache is loaded.
    void Reset() {
        Local out;
        for (double tilemap : tilemaps) Call("tilemap_clear", out, tilemap, 0.0);
        Call("instance_destroy", out, obj::parent_Prop);
        room.RemoveMarkedInstances(false);
    }
    void Free() {
        Reset();
        g_CurrentRoom = nullptr;
        std::filesystem::remove_all(folder);
    }
};

Scene* g_scene = nullptr;

void BM_CachedRoomLoad(benchmark::State& state) {
    Local loaded, out, room(static_cast<double>(g_scene->index)), prop(obj::parent_Prop);
    RValue* tileArgs[] = {&g_scene->names.v, &room.v};
    RValue* propArgs[] = {&room.v, &prop.v};
    for (auto _ : state) {
        qvl_Script_autotile_load_room(nullptr, nullptr, &loaded.v, 2, tileArgs);
        qvl_Script_autotile_load_props(nullptr, nullptr, &out.v, 2, propArgs);
        state.PauseTiming();
        if (!loaded.Truthy()) state.SkipWithError("the cache was refused");
        g_scene->Reset();
        state.ResumeTiming();
    }
    state.counters["cells"] =
        static_cast<double>(5 * ((g_scene->room.width + 15) / 16) * ((g_scene->room.height + 15) / 16));
}

BENCHMARK(BM_CachedRoomLoad)->Unit(benchmark::kMillisecond);

// The two parts of each load that the file's format fixes, whatever the tiles: the file's
// whole text read (file_text_read_whole) and parsed (json_parse).
void BM_CacheFileRead(benchmark::State& state) {
    Local room(static_cast<double>(g_scene->index)), path, file, text, closed;
    CompiledFrame f("BM_CacheFileRead", nullptr, nullptr, nullptr, 0, nullptr, 0);
    AutotileCache_Path(f, room.v, path);
    for (auto _ : state) {
        Builtin(f, bi::file_text_open_read, &file.v, path);
        Script(f, qvl_Script_file_text_read_whole, &text.v, file);
        Builtin(f, bi::file_text_close, &closed.v, file);
    }
    state.counters["bytes"] = static_cast<double>(String_Length(text.v.str));
}

void BM_CacheFileParse(benchmark::State& state) {
    Local room(static_cast<double>(g_scene->index)), path, file, text, closed, json;
    CompiledFrame f("BM_CacheFileParse", nullptr, nullptr, nullptr, 0, nullptr, 0);
    AutotileCache_Path(f, room.v, path);
    Builtin(f, bi::file_text_open_read, &file.v, path);
    Script(f, qvl_Script_file_text_read_whole, &text.v, file);
    Builtin(f, bi::file_text_close, &closed.v, file);
    for (auto _ : state) Builtin(f, bi::json_parse, &json.v, text);
}

BENCHMARK(BM_CacheFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheFileParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::LoadGame()) {
        std::fprintf(stderr, "cannot load %s\n", GAME_DATA_FILE);
        return 1;
    }
    Scene scene;
    if (!scene.Make()) {
        std::fprintf(stderr, "no room in %s\n", GAME_DATA_FILE);
        return 1;
    }
    g_scene = &scene;
    std::printf("room %s, %d x %d px\n", Room_GetName(scene.index), scene.room.width, scene.room.height);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene.Free();
    GlobalStruct_Clear();
    GC_Shutdown();
    return 0;
}
