/*
 * Switches drawing to window pixels and back again. The begin call copies four render states and
 * three matrices into g_saved before installing its own, and the end call writes that copy back.
 * There is a single copy, so the calls must not nest: a second begin would save the window-space
 * values over the originals.
 */
#include "graphics/window_space.h"

#include "graphics_api/matrix.h"
#include "graphics_api/render_state.h"
#include "graphics_api/vertex_builder.h"
#include "graphics_api/view.h"

namespace {

constexpr int32_t kStates[] = {RS_cullmode, RS_ztestenable, RS_zwriteenable, RS_fogenable};

struct Saved {
    int32_t states[4] = {};
    float world[16] = {}, view[16] = {}, projection[16] = {};
};
Saved g_saved;

}  // namespace

void Draw_BeginWindowSpace(int32_t width, int32_t height) {
    // Vertices batched so far must be drawn before the states and matrices they were meant for
    // change.
    VertexBuilder_Flush();
    RenderStateCache& cache = RenderState_Cache();
    for (int i = 0; i < 4; ++i) {
        g_saved.states[i] = RenderStateCache::GetRenderState(cache, kStates[i]);
        RenderStateCache::SetRenderState(cache, kStates[i], 0);
    }
    GR_D3D_GetMatrix(MATRIX_WORLD, g_saved.world);
    GR_D3D_GetMatrix(MATRIX_VIEW, g_saved.view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, g_saved.projection);
    float identity[16], view[16], projection[16];
    Matrix_Identity(identity);
    Matrix_Identity(view);
    // The projection is centred on the origin: the view moves the window's corner there.
    view[12] = -float(width) / 2;
    // In a 600-high window row 0 goes to -300, and the negative height below turns that into the
    // top edge.
    view[13] = -float(height) / 2;
    Matrix_BuildOrtho(projection, float(width), -float(height), 0.0f, 1.0f);
    GR_D3D_SetMatrices(identity, view, projection);
}

void Draw_EndWindowSpace() {
    VertexBuilder_Flush();
    RenderStateCache& cache = RenderState_Cache();
    for (int i = 0; i < 4; ++i) RenderStateCache::SetRenderState(cache, kStates[i], g_saved.states[i]);
    GR_D3D_SetMatrices(g_saved.world, g_saved.view, g_saved.projection);
}
