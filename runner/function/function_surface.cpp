/*
 * Carries script calls on surfaces over to the graphics code: the handlers read their arguments
 * with the Builtin_ helpers, pass them to the surface, texture, application surface or saving
 * calls, and store an answer in result where there is one. They keep no state of their own.
 * Surfaces travel as integer ids, while the current target and the render state belong to the
 * graphics code. The two copy built-ins meet in CopyPart, which borrows the target and the render
 * state and gives both back. Scripts reach the handlers through the row tables, which the two
 * register functions at the end add to the function registry.
 */
#include "function/function_surface.h"

#include "code/script_error.h"
#include "code/value.h"
#include "debug/debug_messages.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_surface_internal.h"
#include "graphics/app_surface.h"
#include "graphics/surface.h"
#include "graphics/surface_read.h"
#include "graphics/surface_stack.h"
#include "graphics_api/device_texture.h"
#include "graphics_api/gr_texture.h"
#include "graphics_api/render_state.h"
#include "sprite/texture_table.h"

namespace {

constexpr const char* kNoSurface = "Trying to use non-existing surface.";

// Copies the source rectangle of src into dst at (x, y) with dst as the target.
void CopyPart(int32_t dst, float x, float y, int32_t src, float sx, float sy, float sw, float sh) {
    // Both ids are tested before any state changes, so this exit has nothing to undo. It also
    // covers F_SurfaceCopy, which reads the source size before anyone has checked that the source
    // exists.
    if (!GR_Surface_Exists(dst) || !GR_Surface_Exists(src)) {
        Runtime_ErrorText(kNoSurface);
        return;
    }
    // A refused target leaves before the state push, so nothing waits to be popped. Once this
    // succeeds, the code must run through to GR_Surface_Reset_Target, or later drawing would still
    // go to dst.
    if (!GR_Surface_Set_Target(0, dst)) return;
    RenderStateManager& m = RenderState_Manager();
    // The push has to come before the two SetRenderState calls, so that PopState can bring back
    // the blend and depth test settings in force before the copy.
    RenderStateManager::PushState(m, RenderState_Cache());
    // Whether a copy blends is the destination id taken as a truth value.
    RenderStateCache::SetRenderState(RenderState_Cache(), RS_blendenable, dst != 0 ? 1 : 0);
    // With the depth test off, depth values already in the target can't reject copied pixels.
    RenderStateCache::SetRenderState(RenderState_Cache(), RS_ztestenable, 0);
    // Two lookups lead from a surface id to what is drawn: surface id to texture id, then texture
    // id to device texture. One size, sw by sh, is passed, with just a position for the
    // destination.
    GR_Texture_DrawCopy(Texture_GetDeviceTexture(GR_Surface_Get_Texture(dst)), x, y,
                        Texture_GetDeviceTexture(GR_Surface_Get_Texture(src)), sx, sy, sw, sh);
    // Setup is undone in reverse: render state first, then the target.
    RenderStateManager::PopState(m, RenderState_Cache());
    GR_Surface_Reset_Target();
}

// The result starts as -1, so each early return below hands the script a value that F_SurfaceFree
// ignores. A third argument, the format, is optional, which is why the table row has -1 in place
// of an argument count.
FUNCTION_HANDLER(F_SurfaceCreate) {
    Value_InitReal(result, -1.0);
    // The sides stay in 64 bits until they have been checked. Narrowed first, a width of
    // 4294967297 would turn into 1 and pass as a valid size.
    const int64_t width = Builtin_Number(argc, args, 0);
    const int64_t height = Builtin_Number(argc, args, 1);
    if (width <= 0 || height <= 0) {
        Runtime_ErrorText(
            "Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    if (!Surface_SizeAllowed(width, height)) {
        Runtime_Error("Can't create a surface of %lld x %lld: neither side may exceed %d",
                      static_cast<long long>(width), static_cast<long long>(height), GR_D3D_MaxTextureSize());
        return;
    }
    int32_t format = SURFACE_RGBA8UNORM;
    if (argc >= 3) {
        format = Builtin_Int32(argc, args, 2);
        // Two different questions, in this order: whether the number names a format at all, then
        // whether the platform can create it. The second is asked just for formats that passed the
        // first.
        if (!GR_Surface_IsValidFormat(format)) {
            Runtime_Error("Surface can't be created with format %d\n", format);
            return;
        }
        if (!Texture_IsSurfaceFormatSupported(format)) {
            Runtime_Error("Platform doesn't support surface created with format %d\n", format);
            return;
        }
    }
    const int32_t id =
        GR_Surface_Create(static_cast<int32_t>(width), static_cast<int32_t>(height), -1, format);
    Value_InitReal(result, id);
    Debug_PostMessage(4, "Create %ix%i surface (id %i)", static_cast<int>(width), static_cast<int>(height),
                      id);
}

// Reads none of its arguments: a call raises the error and yields -1, the same value a failed
// surface_create gives.
FUNCTION_HANDLER(F_SurfaceCreateExt) {
    Value_InitReal(result, -1.0);
    Runtime_ErrorText("surface_create_ext() not supported");
}

FUNCTION_HANDLER(F_SurfaceFree) {
    const int32_t id = Builtin_Int32(argc, args, 0);
    // A negative id is dropped without an error, so a script may free the -1 it got from a failed
    // surface_create.
    if (id < 0) return;
    // Freeing a surface that is still on the target stack would leave the stack naming a surface
    // that is gone, so the call raises an error and the surface stays.
    if (GR_Surface_IsInStack(id)) {
        Runtime_ErrorText(
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface stack.");
        return;
    }
    Debug_PostMessage(4, "Free surface (id %i)", id);
    GR_Surface_Free(id, false);
}

// The result is written just on success; the error exits and a failed resize leave it as the
// caller passed it in.
FUNCTION_HANDLER(F_SurfaceResize) {
    const int32_t id = Builtin_Int32(argc, args, 0);
    const int64_t width = Builtin_Number(argc, args, 1);
    const int64_t height = Builtin_Number(argc, args, 2);
    // Both sides must lie in 1 to 8192, ends included: 8192 passes, 8193 raises the error. The
    // test runs on the 64-bit values, which makes the casts below lossless.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        Runtime_ErrorText("Invalid surface dimensions");
        return;
    }
    const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    // The application surface is handled before the existence test, so its resize is accepted even
    // when GR_Surface_Exists would say no for that id. The answer is true as soon as the request
    // has been handed over.
    if (id == AppSurface_GetId()) {
        AppSurface_RequestResize(w, h);
        Value_InitBool(result, true);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Runtime_ErrorText("Surface does not exist");
        return;
    }
    Debug_PostMessage(4, "Resize surface to %ix%i (id %i)", w, h, id);
    if (GR_Surface_Resize(id, w, h)) Value_InitBool(result, true);
}

FUNCTION_HANDLER(F_SurfaceExists) {
    Value_InitBool(result, GR_Surface_Exists(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_SurfaceFormatIsSupported) {
    const int32_t format = Builtin_Int32(argc, args, 0);
    // The && matters: the platform is not asked about a number that is no valid format.
    Value_InitBool(result, GR_Surface_IsValidFormat(format) && Texture_IsSurfaceFormatSupported(format));
}
FUNCTION_HANDLER(F_SurfaceGetFormat) {
    Value_InitReal(result, GR_Surface_Get_Format(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_SurfaceGetWidth) {
    Value_InitReal(result, GR_Surface_Get_Width(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_SurfaceGetHeight) {
    Value_InitReal(result, GR_Surface_Get_Height(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_SurfaceGetTexture) {
    // A pointer value that only carries the texture id; whoever takes it looks the id up.
    Value_Destroy(result);
    // The id is widened to intptr_t first, so that the integer and the pointer have the same size.
    // Id 5 becomes the pointer value 5, which must never be dereferenced.
    result->ptr =
        reinterpret_cast<void*>(static_cast<intptr_t>(GR_Surface_Get_Texture(Builtin_Int32(argc, args, 0))));
    result->flags = 0;
    result->kind = VALUE_PTR;
}
FUNCTION_HANDLER(F_SurfaceGetTarget) {
    Value_InitReal(result, GR_Surface_Get_Target());
}
FUNCTION_HANDLER(F_SurfaceGetTargetExt) {
    Value_InitReal(result, GR_Surface_Get_Target_Ext(Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_SurfaceSetTarget) {
    // The same call as in F_SurfaceSetTargetExt, with the target index fixed at 0.
    Value_InitBool(result, GR_Surface_Set_Target(0, Builtin_Int32(argc, args, 0)));
}
FUNCTION_HANDLER(F_SurfaceSetTargetExt) {
    Value_InitBool(result, GR_Surface_Set_Target(Builtin_Int32(argc, args, 0), Builtin_Int32(argc, args, 1)));
}
FUNCTION_HANDLER(F_SurfaceResetTarget) {
    Value_InitBool(result, GR_Surface_Reset_Target());
}
FUNCTION_HANDLER(F_SurfaceDepthDisable) {
    GR_Surface_SetDepthDisabled(Builtin_Bool(argc, args, 0));
}
FUNCTION_HANDLER(F_SurfaceGetDepthDisable) {
    Value_InitBool(result, GR_Surface_GetDepthDisabled());
}
FUNCTION_HANDLER(F_SurfaceGetPixelExt) {
    Surface_ReadPixel(result, Builtin_Int32(argc, args, 0), Builtin_Int32(argc, args, 1),
                      Builtin_Int32(argc, args, 2));
}
FUNCTION_HANDLER(F_SurfaceGetPixel) {
    // Surface_ReadPixel must run first, because it fills in the result whose kind is tested next.
    // A result that is not a number is left as it was written.
    if (Surface_ReadPixel(result, Builtin_Int32(argc, args, 0), Builtin_Int32(argc, args, 1),
                          Builtin_Int32(argc, args, 2)) &&
        Value_Kind(result) == VALUE_NUMBER) {
        // Keeps the low 24 bits and drops the top byte: 0xFF102030 (4279246896) becomes 0x102030
        // (1056816). The cast to uint32_t needs a value from 0 to 4294967295. F_SurfaceGetPixelExt
        // hands out the unmasked value.
        Value_InitReal(result, static_cast<double>(static_cast<uint32_t>(result->real) & 0xFFFFFFu));
    }
}
FUNCTION_HANDLER(F_SurfaceCopy) {
    const int32_t src = Builtin_Int32(argc, args, 3);
    // The whole source is copied, from (0, 0) with its own width and height. For an id that
    // doesn't exist these sizes are never used, since CopyPart raises its error first.
    CopyPart(Builtin_Int32(argc, args, 0), Builtin_Float(argc, args, 1), Builtin_Float(argc, args, 2), src, 0,
             0, static_cast<float>(GR_Surface_Get_Width(src)),
             static_cast<float>(GR_Surface_Get_Height(src)));
}
FUNCTION_HANDLER(F_SurfaceCopyPart) {
    CopyPart(Builtin_Int32(argc, args, 0), Builtin_Float(argc, args, 1), Builtin_Float(argc, args, 2),
             Builtin_Int32(argc, args, 3), Builtin_Float(argc, args, 4), Builtin_Float(argc, args, 5),
             Builtin_Float(argc, args, 6), Builtin_Float(argc, args, 7));
}
FUNCTION_HANDLER(F_SurfaceSave) {
    const int32_t id = Builtin_Int32(argc, args, 0);
    Surface_SavePart(id, Builtin_String(argc, args, 1), 0, 0, GR_Surface_Get_Width(id),
                     GR_Surface_Get_Height(id), "F_SurfaceSave");
}
FUNCTION_HANDLER(F_SurfaceSavePart) {
    Surface_SavePart(Builtin_Int32(argc, args, 0), Builtin_String(argc, args, 1),
                     Builtin_Int32(argc, args, 2), Builtin_Int32(argc, args, 3), Builtin_Int32(argc, args, 4),
                     Builtin_Int32(argc, args, 5), "F_SurfaceSavePart");
}
FUNCTION_HANDLER(F_ScreenSave) {
    // Where the application surface was last drawn into the window; the whole screen
    // before it has been drawn at all.
    const AppSurfaceRect r = AppSurface_GetDrawRect();
    // An empty rectangle means there is no draw area to save yet. Otherwise edges become sizes:
    // left 100 and right 740 give a width of 640.
    if (r.right > r.left && r.bottom > r.top) {
        Screen_SavePart(Builtin_String(argc, args, 0), r.left, r.top, r.right - r.left, r.bottom - r.top,
                        "screen_save()");
        return;
    }
    // INT32_MAX sets no limit on either side, so cutting the area down to the real screen is left
    // to Screen_SavePart.
    Screen_SavePart(Builtin_String(argc, args, 0), 0, 0, INT32_MAX, INT32_MAX, "screen_save()");
}
FUNCTION_HANDLER(F_ScreenSavePart) {
    Screen_SavePart(Builtin_String(argc, args, 0), Builtin_Int32(argc, args, 1), Builtin_Int32(argc, args, 2),
                    Builtin_Int32(argc, args, 3), Builtin_Int32(argc, args, 4), "screen_save_part()");
}

// The surface rows come in two runs around the surface-drawing rows, in table order.
constexpr BuiltinRow kTargetRows[] = {
    {"surface_create", F_SurfaceCreate, -1},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_format_is_supported", F_SurfaceFormatIsSupported, 1},
    {"surface_get_format", F_SurfaceGetFormat, 1},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_get_target", F_SurfaceGetTarget, 0},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
};
// The last number in a row is the argument count, one more than the highest index the handler
// reads: surface_copy_part reads up to argument 7 and states 8.
constexpr BuiltinRow kPixelRows[] = {
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};
constexpr BuiltinRow kScreenSaveRows[] = {
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
};

}  // namespace

// The order of the three calls fixes the order of the rows: 17 from kTargetRows, 9 for drawing,
// then 6 from kPixelRows, 32 in all. Moving a call or a row shifts the ones after it.
void Surface_Register() {
    Function_AddRows(kTargetRows);
    SurfaceDrawFunctions_Register();
    Function_AddRows(kPixelRows);
}

void Surface_RegisterScreenSave() {
    Function_AddRows(kScreenSaveRows);
}
