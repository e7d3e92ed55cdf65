// Which shader draws: the requested one becomes the applied one when the batch is
// flushed by Shader_Apply, which then writes the engine's uniforms into its buffers.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <cstring>

#include "code/error_report.h"
#include "code/script_error.h"
#include "graphics_api/colour.h"
#include "graphics_api/shader_program.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/state_manager.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"

namespace {

struct Selection {
    CShader* requested = nullptr;
    CShader* applied = nullptr;
    bool dirty = false;
    int32_t baseStage = 0;
};

Selection& Sel() {
    static Selection selection;
    return selection;
}

ShaderProgram* AppliedProgram() {
    return Sel().applied != nullptr ? ShaderProgram_Get(Sel().applied->program) : nullptr;
}

bool SetData(int32_t handle, const void* data, int32_t bytes) {
    ShaderProgram* p = AppliedProgram();
    if (handle < 0 || p == nullptr) return false;
    return ShaderProgram_SetUniformData(*p, handle, data, bytes, Sel().applied->kind);
}

// Raises the shader's error text as a compilation error of its failing stage; the event
// context is put back afterwards so later errors are not reported as the shader's.
void RaiseShaderError(const CShader& s) {
    EventContext& context = Event_Context();
    const EventContext saved = context;
    struct Restore {
        EventContext& context;
        EventContext saved;
        ~Restore() { context = saved; }
    } restore{context, saved};
    context.type = EVENT_TYPE_SHADER;
    context.shaderName = s.name;
    context.shaderStage = s.failingStage;
    Runtime_ErrorText(s.errorText.c_str());
}

void WriteEngineUniforms(const CShader& s) {
    if (s.matrices >= 0) {
        float m[5 * 16];
        for (int32_t i = 0; i < 5; ++i) GR_D3D_GetMatrix(i, m + 16 * i);
        Shader_SetUniformMatrix(s.matrices, 5, m);
    }
    const LightTable& lights = GR_Light_Table();
    if (s.ambientColour >= 0) Shader_SetUniformArray(s.ambientColour, 4, lights.ambient);
    float direction[32] = {}, colour[32] = {}, posRange[32] = {};
    for (int32_t i = 0; i < 8; ++i) {
        const float on = lights.enabled[i] ? 1.0f : 0.0f;
        for (int32_t c = 0; c < 4; ++c) colour[i * 4 + c] = lights.colour[i][c] * on;
        float* target = lights.kind[i] == 0 ? direction + i * 4 : posRange + i * 4;
        std::copy(lights.vector[i], lights.vector[i] + 3, target);
        if (lights.kind[i] != 0) target[3] = lights.range[i];
    }
    if (s.lightsDirection >= 0) Shader_SetUniformArray(s.lightsDirection, 32, direction);
    if (s.lightsColour >= 0) Shader_SetUniformArray(s.lightsColour, 32, colour);
    if (s.lightsPosRange >= 0) Shader_SetUniformArray(s.lightsPosRange, 32, posRange);
    if (s.lightingEnabled >= 0) {
        const int32_t on = D3DStateManager_Get().desc.lightingEnable ? 1 : 0;
        Shader_SetUniformArray(s.lightingEnabled, 1, &on);
    }
}

}  // namespace

void Shader_Request(CShader* shader) {
    Selection& s = Sel();
    if (shader == s.requested) return;
    s.requested = shader;
    s.dirty = s.requested != s.applied;
}

void Shader_SetCurrent(int32_t index) {
    if (index == -1) {
        Shader_Request(nullptr);
    } else if (!Shader_Exists(index)) {
        Runtime_Error("Illegal shader handle");
        return;
    } else {
        Shader_Request(Shader_Get(index));
    }
    if (Sel().dirty) Shader_Apply();
}

void Shader_Apply() {
    // The switch changes what the game's shader draws with, nothing a batch of the built-in
    // shaders reads: such a batch may wait while the game's draws pass it.
    VertexBuilder_FlushForShader();
    Selection& s = Sel();
    s.applied = s.requested;
    s.dirty = false;
    // A program's buffers may sit at the registers the built-in shaders use: the engine's
    // own are bound again at the next draw.
    D3DStateManager_Get().dirty |= D3DSM_CONSTANT_BUFFERS;
    if (s.applied == nullptr) {
        s.baseStage = 0;
        return;
    }
    // The stage and uniforms are settled before a failed shader raises, so the state is
    // the same whether the error is thrown or trapped (a failed shader has no handles).
    s.baseStage = s.applied->baseTexture;
    WriteEngineUniforms(*s.applied);
    if (s.applied->hasError) RaiseShaderError(*s.applied);
}

CShader* Shader_Requested() {
    return Sel().requested;
}
CShader* Shader_Applied() {
    return Sel().applied;
}
bool Shader_Dirty() {
    return Sel().dirty;
}
int32_t Shader_BaseTextureStage() {
    return Sel().baseStage;
}

void Shader_ForgetSelection() {
    Sel() = Selection{};
}

// Up to four values converted to T (a count above four uses four).
template <typename T>
static bool SetValues(int32_t handle, int32_t count, double a, double b, double c, double d) {
    const double in[4] = {a, b, c, d};
    T values[4] = {};
    count = std::clamp(count, 0, 4);
    for (int32_t i = 0; i < count; ++i) {
        if constexpr (std::is_integral_v<T>) {
            // Truncated toward zero; a value outside the 32-bit range (or NaN) cannot convert.
            values[i] = std::isnan(in[i]) ? 0 : static_cast<T>(std::clamp(in[i], -2147483648.0, 2147483647.0));
        } else {
            values[i] = static_cast<T>(in[i]);
        }
    }
    return SetData(handle, values, count * 4);
}

bool Shader_SetUniformI(int32_t handle, int32_t count, double a, double b, double c, double d) {
    return SetValues<int32_t>(handle, count, a, b, c, d);
}

bool Shader_SetUniformF(int32_t handle, int32_t count, double a, double b, double c, double d) {
    return SetValues<float>(handle, count, a, b, c, d);
}

bool Shader_SetUniformArray(int32_t handle, int32_t count, const void* values) {
    if (count < 0 || count > (1 << 24)) return false;
    return SetData(handle, values, count * 4);
}

bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices) {
    if (count < 0 || count > (1 << 20)) return false;
    return SetData(handle, matrices, count * 64);
}

bool Shader_ProgramForDraw(int32_t format, GpuHandle* vs, GpuHandle* ps, GpuHandle* layout) {
    ShaderProgram* p = AppliedProgram();
    if (p == nullptr) return false;
    *vs = p->vs;
    *ps = p->ps;
    *layout = ShaderProgram_GetInputLayout(*p, format);
    return true;
}

const ShaderProgram* Shader_AppliedProgram() {
    return AppliedProgram();
}

void Shader_ApplyProgramBuffers() {
    if (ShaderProgram* p = AppliedProgram()) ShaderProgram_ApplyConstantBuffers(*p);
}
