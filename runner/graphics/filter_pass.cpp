#include "graphics/filter_pass.h"

#include "code/member_read.h"
#include "code/value.h"
#include "code/value_convert.h"
#include "graphics/camera_view_area.h"
#include "graphics/draw_layer.h"
#include "graphics/draw_shapes.h"
#include "graphics/draw_state.h"
#include "graphics/effect_instance.h"
#include "graphics/filter_uniforms.h"
#include "graphics/layer_effect_pool.h"
#include "graphics/surface.h"
#include "graphics/surface_draw.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/render_state.h"
#include "graphics_api/shader_table.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"
#include "object/event_dispatch.h"
#include "room/camera.h"

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool InPlainDrawEvent() {
    const LayerDrawContext& context = Layer_DrawContext();
    return context.eventType == EVENT_TYPE_DRAW && context.eventSubtype == 0;
}

bool SingleLayer(FilterHost* host) {
    LocalValue flag;
    return Object_ReadMember(host, kEffectSingleLayerMember, &flag.value) && Value_GetBool(&flag.value);
}

void SetState(int32_t state, int32_t value) {
    RenderStateCache::SetRenderState(RenderState_Cache(), state, value);
}

int32_t GetState(int32_t state) {
    return RenderStateCache::GetRenderState(RenderState_Cache(), state);
}

void SetIdentityMatrices() {
    GR_D3D_SetMatrices(kIdentity, kIdentity, kIdentity);
}

// Draws surface id over the whole target: identity matrices map (-1, 1)..(1, -1) onto it.
void DrawCovering(int32_t id, int32_t w, int32_t h) {
    GR_Draw_Surface_Ext(id, -1.0f, 1.0f, 2.0f / float(w), -2.0f / float(h), 0.0f, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
}

// What the pass changes and puts back: shader, render state, matrices and depth.
class SavedDrawState {
public:
    SavedDrawState() : shader_(Shader_Requested()), depth_(Draw_State().depth) {
        RenderStateManager::PushState(RenderState_Manager(), RenderState_Cache());
        GR_D3D_GetMatrix(MATRIX_WORLD, world_);
        GR_D3D_GetMatrix(MATRIX_VIEW, view_);
        GR_D3D_GetMatrix(MATRIX_PROJECTION, projection_);
    }
    // Matrices first: a shader takes them when it is applied.
    ~SavedDrawState() {
        RenderStateManager::PopState(RenderState_Manager(), RenderState_Cache());
        Draw_State().depth = depth_;
        GR_D3D_SetMatrices(world_, view_, projection_);
        Shader_Request(shader_);
        Shader_Apply();
    }
    SavedDrawState(const SavedDrawState&) = delete;
    SavedDrawState& operator=(const SavedDrawState&) = delete;

private:
    CShader* shader_;
    float depth_;
    float world_[16], view_[16], projection_[16];
};

}  // namespace

void FilterHost_LayerBegin(FilterHost* host) {
    if (host == nullptr || !InPlainDrawEvent() || !SingleLayer(host)) return;
    const int32_t target = GR_Surface_Get_Target();
    const int32_t w = target >= 0 ? GR_Surface_Get_Width(target) : Window_GetGameWidth();
    const int32_t h = target >= 0 ? GR_Surface_Get_Height(target) : Window_GetGameHeight();
    host->tempSurface = EffectSurfacePool_Acquire(w, h);
    if (host->tempSurface < 0) return;
    CCameraManager& cameras = CameraManager();
    CCamera* active = cameras.GetActiveCamera();
    CCamera* clone = active != nullptr ? cameras.CloneCamera(active->GetID()) : nullptr;
    if (!GR_Surface_Set_Target(0, host->tempSurface)) {
        EffectSurfacePool_Release(host->tempSurface);
        host->tempSurface = -1;
    } else {
        GR_Draw_Clear_Alpha(0, 0.0f);
    }
    if (clone != nullptr) {
        // The surface starts with its own view: the layer must still be seen through the
        // camera it was being drawn with.
        if (host->tempSurface >= 0)
            Camera_SetViewArea(active->GetViewX(), active->GetViewY(), active->GetViewWidth(),
                               active->GetViewHeight(), active->GetViewAngle(), clone);
        cameras.DestroyCamera(clone->GetID());
    }
    if (host->tempSurface < 0) return;
    RenderStateManager::PushState(RenderState_Manager(), RenderState_Cache());
    if (GetState(RS_sepalphaenable) == 0 && GetState(RS_srcblend) == 5 && GetState(RS_destblend) == 6) {
        // Alpha accumulates as one minus the product of the transparencies, so the surface
        // holds premultiplied colour with the coverage the layer would have had.
        SetState(RS_sepalphaenable, 1);
        SetState(RS_srcblendalpha, 8);
        SetState(RS_destblendalpha, 2);
    }
}

void FilterHost_LayerEnd(FilterHost* host) {
    if (host == nullptr || !InPlainDrawEvent()) return;
    int32_t source = GR_Surface_Get_Target();
    if (source < 0) return;
    // What the layer drew must be in the target before the target is read.
    VertexBuilder_Flush();
    const bool singleLayer = host->tempSurface >= 0;
    int32_t scratch = -1;
    if (singleLayer) {
        RenderStateManager::PopState(RenderState_Manager(), RenderState_Cache());
        GR_Surface_Reset_Target();
        source = host->tempSurface;
    }
    const int32_t w = GR_Surface_Get_Width(source), h = GR_Surface_Get_Height(source);
    if (!singleLayer) {
        scratch = EffectSurfacePool_Acquire(w, h);
        if (scratch < 0) return;
    }
    {
        SavedDrawState saved;
        CCamera* camera = CameraManager().GetActiveCamera();
        const float camX = camera != nullptr ? camera->GetViewX() : 0.0f;
        const float camY = camera != nullptr ? camera->GetViewY() : 0.0f;
        if (!singleLayer) GR_Surface_Set_Target(0, scratch);
        // The shader takes the matrices when it is applied: identity first.
        SetIdentityMatrices();
        Shader_Request(host->shader);
        Shader_Apply();
        SetState(RS_ztestenable, 0);
        SetState(RS_zwriteenable, 0);
        SetState(RS_blendenable, 0);
        SetState(RS_colorwriteenable, -1);
        SetState(RS_cullmode, 0);
        FilterUniforms_Set(host, w, h, camX, camY, singleLayer);
        if (singleLayer) {
            // Premultiplied pixels. The device blends alpha with the alpha factors whether
            // or not separate alpha is on, so those follow the colour factors here.
            SetState(RS_blendenable, 1);
            SetState(RS_sepalphaenable, 0);
            SetState(RS_srcblend, 2);
            SetState(RS_destblend, 6);
            SetState(RS_srcblendalpha, 2);
            SetState(RS_destblendalpha, 6);
        }
        Draw_State().depth = 0;
        DrawCovering(source, w, h);
        if (!singleLayer) {
            GR_Surface_Reset_Target();
            SetIdentityMatrices();
            Shader_Request(nullptr);
            Shader_Apply();
            DrawCovering(scratch, w, h);
            EffectSurfacePool_Release(scratch);
        } else {
            EffectSurfacePool_Release(host->tempSurface);
            host->tempSurface = -1;
        }
    }
}

void FilterHost_FreeTempSurface(FilterHost* host) {
    if (host == nullptr) return;
    if (host->tempSurface >= 0 && GR_Surface_Exists(host->tempSurface))
        GR_Surface_Free(host->tempSurface, false);
    host->tempSurface = -1;
}
