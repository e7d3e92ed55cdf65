// The script lights: the definitions as scripts made them (kept for draw_light_get), each
// change handed on to the built-in shaders' light table, and the lighting switch.
#include <cmath>
#include <cstdint>

#include "code/script_error.h"
#include "code/value.h"
#include "function/function_gpu.h"
#include "function/function_gpu_handlers.h"
#include "function/function_registry.h"
#include "function/function_value_array.h"
#include "graphics_api/colour.h"
#include "graphics_api/render_state.h"

namespace {

constexpr int32_t kLights = 8;
// About 1/255: byte 255 becomes 1.0 and 128 about 0.502, and ColourByte turns both back into the
// same bytes.
constexpr float kByteToUnit = 0.003921569f;

// Each definer clears both vectors and fills the one that fits its kind, so the other stays zero.
// The enabled flag is separate and survives a redefinition.
struct ScriptLight {
    float enabled = 0.0f;
    int32_t kind = 0;  // 0 directional, 1 point
    float direction[4] = {};
    float position[4] = {};  // x, y, z, range
    float colour[4] = {};
};

struct LightState {
    ScriptLight lights[kLights];
    uint32_t ambient = 0;
    uint8_t lighting = 0;
};
LightState g_state;

// The light of argument 0, or null after "Light index out of range ...".
ScriptLight* LightArgument(int argc, const RValue* args) {
    const int32_t index = Builtin_Int32(argc, args, 0);
    if (index < 0 || index >= kLights) {
        Runtime_ErrorText("Light index out of range - must be between 0 and 7 (inclusive)");
        return nullptr;
    }
    // Points into g_state, so handlers get the index back by subtracting g_state.lights.
    return &g_state.lights[index];
}

// The lowest byte goes to slot 0: 0x0080FF gives 1.0, about 0.502 and 0. The top byte of the
// argument is ignored and slot 3 is full, matching the 0xFF000000 the definers add for the light
// table.
void StoreColour(ScriptLight* light, uint32_t colour) {
    light->colour[0] = static_cast<float>(colour & 0xFF) * kByteToUnit;
    light->colour[1] = static_cast<float>((colour >> 8) & 0xFF) * kByteToUnit;
    light->colour[2] = static_cast<float>((colour >> 16) & 0xFF) * kByteToUnit;
    light->colour[3] = 255.0f * kByteToUnit;
}

uint32_t ColourByte(float component) {
    return static_cast<uint32_t>(static_cast<int32_t>(component * 255.0f)) & 0xFFu;
}

void ClearVectors(ScriptLight* light) {
    for (int i = 0; i < 4; ++i) light->direction[i] = light->position[i] = 0.0f;
}

// A zero direction stays zero instead of becoming non-finite components.
FUNCTION_HANDLER(F_DrawLightDefineDirection) {
    ScriptLight* light = LightArgument(argc, args);
    // The index is checked before the other arguments are read, so a bad one changes neither the
    // stored light nor the light table.
    if (light == nullptr) return;
    float x = Builtin_Float(argc, args, 1);
    float y = Builtin_Float(argc, args, 2);
    float z = Builtin_Float(argc, args, 3);
    const auto colour = static_cast<uint32_t>(Builtin_Int32(argc, args, 4));
    const float length = std::sqrt(x * x + y * y + z * z);
    // For (0, 3, 4) the length is 5 and the scale 0.2, giving (0, 0.6, 0.8).
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    x *= scale;
    y *= scale;
    z *= scale;
    light->kind = 0;
    ClearVectors(light);
    // The stored copy points the opposite way to the one handed on: (0, 0.6, 0.8) is kept as (0,
    // -0.6, -0.8), and draw_light_get returns the negated form.
    light->direction[0] = -x;
    light->direction[1] = -y;
    light->direction[2] = -z;
    light->direction[3] = 1.0f;
    StoreColour(light, colour);
    GR_Light_DefineDirection(static_cast<int32_t>(light - g_state.lights), x, y, z, colour | 0xFF000000u);
}

FUNCTION_HANDLER(F_DrawLightDefinePoint) {
    ScriptLight* light = LightArgument(argc, args);
    if (light == nullptr) return;
    const float x = Builtin_Float(argc, args, 1);
    const float y = Builtin_Float(argc, args, 2);
    const float z = Builtin_Float(argc, args, 3);
    const float range = Builtin_Float(argc, args, 4);
    const auto colour = static_cast<uint32_t>(Builtin_Int32(argc, args, 5));
    light->kind = 1;
    // Removes the direction left by an earlier directional definition of the same light.
    ClearVectors(light);
    light->position[0] = x;
    light->position[1] = y;
    light->position[2] = z;
    // The range shares the vector with the position, so draw_light_get returns it as its sixth
    // entry.
    light->position[3] = range;
    StoreColour(light, colour);
    GR_Light_DefinePoint(static_cast<int32_t>(light - g_state.lights), x, y, z, range, colour | 0xFF000000u);
}

// Touches only the switch, so a light can be enabled before it is defined and keeps its definition
// while disabled.
FUNCTION_HANDLER(F_DrawLightEnable) {
    ScriptLight* light = LightArgument(argc, args);
    if (light == nullptr) return;
    const bool enable = Builtin_Bool(argc, args, 1);
    light->enabled = enable ? 1.0f : 0.0f;
    GR_Light_Enable(static_cast<int32_t>(light - g_state.lights), enable);
}

FUNCTION_HANDLER(F_DrawLightDefineAmbient) {
    // Kept with its top byte as given, unlike the light colours. It is unsigned, so an argument of
    // -1 reads back as 4294967295.
    g_state.ambient = static_cast<uint32_t>(Builtin_Int32(argc, args, 0));
    GR_Light_SetAmbient(g_state.ambient);
}

FUNCTION_HANDLER(F_DrawSetLighting) {
    const bool enable = Builtin_Bool(argc, args, 0);
    g_state.lighting = enable ? 1 : 0;
    GR_D3D_SetLighting(g_state.lighting);
}

FUNCTION_HANDLER(F_DrawGetLighting) {
    Value_SetReal(result, g_state.lighting != 0 ? 1.0 : 0.0);
}

FUNCTION_HANDLER(F_DrawLightGetAmbient) {
    Value_SetReal(result, g_state.ambient);
}

// [enabled, kind, x, y, z, w, colour]: the direction of a directional light, the position
// and range of any other.
FUNCTION_HANDLER(F_DrawLightGet) {
    // The count in the registration row is not enforced, so it is tested here; that is what lets
    // the next read use args directly.
    if (argc != 1) {
        Runtime_ErrorText("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    const int32_t index = Arg_GetInt32(args, 0);
    if (index < 0 || index >= kLights) {
        Runtime_ErrorText("draw_light_get() - light index out of range");
        return;
    }
    const ScriptLight& light = g_state.lights[index];
    const float* v = light.kind == 0 ? light.direction : light.position;
    // Repacks the components lowest byte first: the light stored from 0x0080FF returns 0xFF0080FF,
    // which is 4278223103. A light never defined returns 0, since its alpha slot is still 0.
    const uint32_t colour = ColourByte(light.colour[0]) | ColourByte(light.colour[1]) << 8 |
                            ColourByte(light.colour[2]) << 16 | ColourByte(light.colour[3]) << 24;
    const double out[7] = {light.enabled, static_cast<double>(light.kind), v[0], v[1], v[2], v[3],
                           static_cast<double>(colour)};
    Value_MakeRealArray(result, 7, out);
}

constexpr BuiltinRow kLightRows[] = {
    {"draw_light_define_ambient", F_DrawLightDefineAmbient, 1},
    {"draw_light_define_direction", F_DrawLightDefineDirection, 5},
    {"draw_light_define_point", F_DrawLightDefinePoint, 6},
    {"draw_light_enable", F_DrawLightEnable, 2},
    {"draw_set_lighting", F_DrawSetLighting, 1},
    {"draw_light_get_ambient", F_DrawLightGetAmbient, 0},
    {"draw_light_get", F_DrawLightGet, 1},
    {"draw_get_lighting", F_DrawGetLighting, 0},
};

}  // namespace

void GpuLights_AddRows() {
    Function_AddRows(kLightRows);
}

// Puts back the script-side defaults: lights disabled, directional and zeroed, ambient 0, lighting
// off. Nothing is sent to the light table from here.
void GpuLights_Reset() {
    g_state = LightState{};
}
