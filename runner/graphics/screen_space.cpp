#include "graphics/screen_space.h"

#include "debug/debug_overlay.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_device.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "room/camera_matrix.h"

namespace {

// The states set aside: depth test, lighting and fog as truth values, and the cull mode.
constexpr int32_t kSavedStates[] = {RS_ztestenable, RS_lightingenable, RS_fogenable, RS_cullmode};

struct Saved {
    int32_t states[4] = {};
    float view[16] = {};
    float projection[16] = {};
};
Saved g_saved;

void SetState(int32_t state, int32_t value) {
    RenderStateCache::SetRenderState(RenderState_Cache(), state, value);
}

}  // namespace

void ScreenSpace_Begin() {
    RenderStateManager::PushState(RenderState_Manager(), RenderState_Cache());
    for (int i = 0; i < 4; ++i) {
        const int32_t value = RenderStateCache::GetRenderState(RenderState_Cache(), kSavedStates[i]);
        g_saved.states[i] = kSavedStates[i] == RS_cullmode ? value : (value != 0 ? 1 : 0);
    }
    GR_D3D_GetMatrix(MATRIX_VIEW, g_saved.view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, g_saved.projection);
    int32_t w = 0, h = 0;
    if (GpuDevice* device = GR_D3D_Device()) device->BackBufferSize(&w, &h);
    if (w <= 0 || h <= 0) w = h = 1;
    Matrix4 view;
    view[12] = -static_cast<float>(w / 2) - 1.0f / static_cast<float>(w);
    view[13] = 1.0f / static_cast<float>(h) - static_cast<float>(h / 2);
    view[14] = 16000.0f;
    const Matrix4 projection =
        Matrix_BuildOrtho(static_cast<float>(w), -static_cast<float>(h), 1.0f, 32000.0f);
    const Matrix4 identity;
    GR_D3D_SetMatrices(identity.m.data(), view.m.data(), projection.m.data());
    for (int32_t state : {RS_cullmode, RS_ztestenable, RS_lightingenable, RS_fogenable}) SetState(state, 0);
    SetState(RS_blendenable, 1);
    // Text drawn in screen space is mostly the debug font's: its page starts out bound.
    GR_D3D_SetTexture(Shader_BaseTextureStage(), Debug_FontTexture());
}

void ScreenSpace_End() {
    // What was drawn goes out first (its flush binds its own texture), then the stage is
    // emptied. Forced: an unforced bind of no texture is taken for a clash with an empty
    // render-target slot.
    VertexBuilder_Flush();
    GR_D3D_BindTexture(Shader_BaseTextureStage(), nullptr, true);
    for (int i = 0; i < 4; ++i) SetState(kSavedStates[i], g_saved.states[i]);
    SetState(RS_blendenable, 1);
    GR_D3D_SetMatrices(nullptr, g_saved.view, g_saved.projection);
    RenderStateManager::PopState(RenderState_Manager(), RenderState_Cache());
}
