#include "run/init_functions.h"
#include "function/function_interaction.h"
#include "io/high_score.h"

#include "buffer/buffer_builtins.h"
#include "code/console.h"
#include "code/internal_functions.h"
#include "function/function_array.h"
#include "function/function_ds.h"
#include "function/function_file.h"
#include "function/function_game.h"
#include "function/function_gpu.h"
#include "function/function_graphics.h"
#include "function/function_gamepad.h"
#include "function/function_input_playback.h"
#include "function/function_math.h"
#include "function/function_misc.h"
#include "function/function_network.h"
#include "function/function_os.h"
#include "function/function_platform.h"
#include "function/function_platform_names.h"
#include "function/function_release_mode.h"
#include "function/function_resource.h"
#include "function/function_shader.h"
#include "function/function_string.h"
#include "function/function_surface.h"
#include "function/function_time_source.h"
#include "function/function_particle.h"
#include "function/function_type.h"
#include "function/function_layer.h"
#include "function/function_vertex_buffer.h"
#include "function/function_virtual_key.h"
#include "graphics_api/vertex_format.h"
#include "multiplayer/rollback_builtins.h"
#include "physics/physics_builtins.h"
#include "sound/audio_builtins.h"
#include "video/video_builtins.h"

// One group: its log line and its registrars in order. A group without registrars
// ("Action..") logs its line and registers nothing.
namespace {
using Registrar = void (*)();
struct FunctionGroup {
    const char* line;
    Registrar registrars[9];
};

// Groups and their registrars. In Quib the layer built-ins follow the platform groups and
// the internal functions come last.
//
// The math group's parts have no order among themselves beyond the weak references coming
// after the type built-ins; this order is fixed now, since compiled code calls by index.
const FunctionGroup kGroups[] = {
    {"HighScore..", {Score_Load}},
    {"Game..", {Game_RegisterFunctions}},
    {"Math..",
     {MathFunctions_Register, ArrayFunctions_Register, TypeFunctions_Register, StringFunctions_Register,
      TypeFunctions_RegisterWeakRefs}},
    {"Graphic..", {Graphics_Register}},
    {"Action..", {}},
    {"File..", {File_Register}},
    {"Resource..", {Resource_Register}},
    {"Interaction..", {Interaction_RegisterFunctions}},
    {"3D..", {GPU_Register}},
    {"Particle..", {Particle_RegisterFunctions}},
    {"Misc..", {Misc_RegisterFunctions, OsFunctions_Register}},
    {"Time..", {TimeSource_Register}},
    {"DS..", {DataStructures_Register}},
    {"Sound..", {Audio_Register}},
    {"Physics..", {Physics_RegisterFunctions}},
    {"Gamepad..", {Gamepad_Register}},
    {"Buffers..", {Buffer_Register, VertexBuffer_Register}},
    {"Networking..", {Network_Register}},
    {"Shaders..", {Shader_Register, VertexFormat_Register}},
    {"Quib..",
     {VirtualKey_Register, Platform_Register, PlatformNames_Register, Video_Register, ReleaseMode_Register,
      InputPlayback_Register, Platform_RegisterWin8, Layer_Register, InternalFunctions_Register}},
    {"Multiplayer..", {Rollback_RegisterFunctions}},
};
}  // namespace

void InitQVLFunctions() {
    for (const FunctionGroup& group : kGroups) {
        Console_Verbose().Output("%s", group.line);
        for (Registrar registrar : group.registrars)
            if (registrar != nullptr) registrar();
    }
    Console_Verbose().Output("Fini\n");
}
