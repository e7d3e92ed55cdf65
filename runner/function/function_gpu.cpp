/*
 * Puts the matrix, flush and GPU-state built-ins into the function table. Only the two flush
 * handlers are defined here; the other handlers come in through headers, either as rows of the
 * local tables or through one AddRows call for each family. GPU_Register runs through these in a
 * fixed order and stops early under the older runtime, so the tables are split by whether they
 * need the newer one.
 */
#include "function/function_gpu.h"

#include "code/value.h"
#include "debug/debug_messages.h"
#include "function/function_gpu_handlers.h"
#include "function/function_matrix.h"
#include "function/function_registry.h"
#include "graphics/draw_state.h"
#include "graphics_api/vertex_builder.h"
#include "option/header.h"
#include "sprite/texture_table.h"

namespace {

FUNCTION_HANDLER(F_DrawFlush) {
    Value_SetReal(result, 0.0);
    VertexBuilder_Flush();
}

// Drawn batches first, then every texture not marked to be kept leaves the device.
FUNCTION_HANDLER(F_DrawTextureFlush) {
    Value_SetReal(result, 0.0);
    VertexBuilder_Flush();
    Texture_UnbindAll(false);
    Debug_PostMessage(DEBUG_MESSAGE_GRAPHICS, "Flushed all textures");
}

// These rows are added under either runtime. The number in a row is the argument count passed to
// registration.
constexpr BuiltinRow kAlwaysRows[] = {
    {"matrix_get", F_MatrixGet, 1},
    {"matrix_set", F_MatrixSet, 2},
    {"matrix_build_identity", F_MatrixBuildIdentity, 0},
    {"matrix_build", F_MatrixBuild, 9},
    {"matrix_build_lookat", F_MatrixBuildLookAt, 9},
    {"matrix_build_projection_ortho", F_MatrixBuildProjectionOrtho, 4},
    {"matrix_build_projection_perspective", F_MatrixBuildProjectionPerspective, 4},
    {"matrix_build_projection_perspective_fov", F_MatrixBuildProjectionPerspectiveFov, 4},
    {"matrix_multiply", F_MatrixMultiply, 2},
    {"matrix_transform_vertex", F_MatrixTransformVertex, 4},
    {"draw_texture_flush", F_DrawTextureFlush, 0},
    {"draw_flush", F_DrawFlush, 0},
};

// Added only on the newer-runtime path, which also clears the matrix stack these handlers work on.
constexpr BuiltinRow kStackRows[] = {
    {"matrix_stack_push", F_MatrixStackPush, 0}, {"matrix_stack_pop", F_MatrixStackPop, 0},
    {"matrix_stack_set", F_MatrixStackSet, 1},   {"matrix_stack_clear", F_MatrixStackClear, 0},
    {"matrix_stack_top", F_MatrixStackTop, 0},   {"matrix_stack_is_empty", F_MatrixStackIsEmpty, 0},
};

constexpr BuiltinRow kStateRows[] = {
    {"gpu_push_state", F_GpuPushState, 0},
    {"gpu_pop_state", F_GpuPopState, 0},
    {"gpu_get_state", F_GpuGetState, 0},
    {"gpu_set_state", F_GpuSetState, 1},
};

}  // namespace

void GPU_Register() {
    Function_AddRows(kAlwaysRows);
    // Under the older runtime the draw colour and the matrix stack are left untouched too, not
    // just the later rows.
    if (!Header_IsNewerRuntime()) return;
    Draw_State().colour = 0xFFFFFFFFu;
    Function_AddRows(kStackRows);
    GpuSetters_AddRows();
    GpuGetters_AddRows();
    Function_AddRows(kStateRows);
    GpuLights_AddRows();
    MatrixStack_Clear();
}
