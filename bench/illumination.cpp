// What the darkness costs a frame: the illumination controller's Step (its surface cleared,
// the player's glow, the lights added) and its Draw GUI pass (the picture multiplied by the
// surface) with the darkness at 1 and 100 light points in the view, on the real GL device of
// the headless context. The game's data file is loaded as at start, the main controller made
// as the start-up object makes it (it makes the camera and illumination controllers), in a
// 384 x 216 view of a room standing for room 30. The goal: under 2 ms a frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "code/compiled_call.h"
#include "function/function_camera.h"
#include "game.h"
#include "game_assets.h"
#include "game_bench_support.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/vertex_builder.h"
#include "headless_device.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "object/event_lists.h"
#include "object/instance.h"
#include "objects.h"
#include "qvl.h"
#include "room/camera.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/command_line.h"
#include "script/script_execute.h"
#include "support/load_save.h"
#include "variable/builtin_variable.h"

namespace {

constexpr int kLights = 100;

template <typename... A>
void CallBuiltin(const SlotRef& fn, Local& out, A&&... a) {
    compiled_detail::ArgPack<A...> pack(std::forward<A>(a)...);
    Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int>(sizeof...(A)), fn.id, pack.Pointers());
}
QBObjectBase* Make(double object, double x, double y) {
    Local made;
    CallBuiltin(bi::instance_create_depth, made, x, y, 0.0, object);
    return Value_Kind(&made.v) == VALUE_OBJECT ? made.v.obj
                                               : Instance_GetFirst(nullptr, nullptr, Value_AsInt32(&made.v));
}
void Set(QBObjectBase* o, const char* name, double value) {
    Local v(value);
    Object_SetVar(o, Variable_FindSlotId(name), ARRAY_NO_INDEX, &v.v);
}

// The game's file area in a folder of its own: the settings the new game writes go there,
// and the common texts the main controller reads (empty ones: the content is not unpacked).
std::filesystem::path UseSaveArea() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_illumination_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "save");
    LoadSave_SetDataFilePath((folder / "game.win").c_str());
    LoadSave_SetSaveDirectory((folder / "save").c_str());
    g_CommandLineOptions.gamePath = (folder / "game.win").string();
    std::filesystem::current_path(folder);
    std::filesystem::create_directories(folder / "DATA");
    std::ofstream(folder / "DATA" / "data_common_text") << R"({"ENG": {}, "ESP": {}, "FRA": {}, "JAP": {}})";
    return folder;
}

// The room, the controllers and the lights; the illumination controller, or null.
QBObjectBase* Scene(CRoom* room) {
    g_CurrentRoom = room;
    g_CurrentRoomIndex = 30;
    room->width = 1536;
    room->height = 648;
    room->viewsEnabled = true;
    Object_BuildEventLists();
    Local out;
    qvl_Script_default_set_settings(nullptr, nullptr, &out.v, 0, nullptr);
    int32_t cameraCreate = -1;
    if (!Function_Find("camera_create", &cameraCreate)) return nullptr;
    Builtin_CallByIndex(nullptr, nullptr, &out.v, 0, cameraCreate, nullptr);
    room->views[0].enabled = true;
    room->views[0].cameraId = static_cast<int32_t>(out.Real());
    Make(obj::o_Controller_main, 0, 0);
    for (int i = 0; i < kLights; ++i) {
        QBObjectBase* light =
            Make(game_asset::object_o_env_Mushrooms, 16 + (i % 10) * 36, 12 + (i / 10) * 20);
        Set(light, "light_rad", 24 + i % 16);
        Set(light, "image_alpha", 1);
        Set(light, "light_x", -1);
        Set(light, "light_y", -1);
        Set(light, "light_col", 44287);
        Set(light, "light_col_draw", 16777215);
    }
    Local dark(1.0);
    Variable_SetGlobalValue(Variable_FindSlotId("ROOM_DARK"), &dark.v);
    return Instance_GetFirst(nullptr, nullptr, game_asset::object_o_Controller_illumination);
}

void BM_IlluminationStepAndDrawGui(benchmark::State& state) {
    if (!bench::StartHeadlessDevice(384, 216)) return state.SkipWithError("no GL context");
    if (!bench::LoadGame()) return state.SkipWithError("no game data file");
    const std::filesystem::path folder = UseSaveArea();
    auto room = std::make_unique<CRoom>();
    QBObjectBase* light = Scene(room.get());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (light == nullptr) return state.SkipWithError("no illumination controller");
    Local out;
    Start_Frame();
    for (auto _ : state) {
        qvl_Object_o_Controller_illumination_Step_0(light, light, &out.v, 0, nullptr);
        qvl_Object_o_Controller_illumination_Draw_64(light, light, &out.v, 0, nullptr);
        VertexBuilder_Flush();
        bench::SyncScreen();
        VertexBuilder_EndFrame();
    }
    GR_D3D_EndFrame();
    state.counters["lights"] = kLights;
}
BENCHMARK(BM_IlluminationStepAndDrawGui)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
