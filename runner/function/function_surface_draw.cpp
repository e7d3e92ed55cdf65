// draw_surface, draw_surface_ext, _stretched, _stretched_ext, _part, _part_ext, _general,
// _tiled and _tiled_ext.
#include "code/script_error.h"
#include "function/function_math_args.h"
#include "function/function_registry.h"
#include "function/function_surface_internal.h"
#include "graphics/draw_state.h"
#include "graphics/surface.h"
#include "graphics/surface_draw.h"
#include "room/room.h"
#include "room/room_state.h"

namespace {

// The colour for the stretched, part and tiled built-ins that take no colour argument. They pair
// it with the current draw alpha, read at the moment of the call.
constexpr uint32_t kWhite = 0xFFFFFF;

// The surface id of argument 0 when it exists; -1 with the runtime error otherwise.
int32_t Existing(int argc, RValue* args) {
    // The value -1 doubles as the failure mark, so callers test for id >= 0 before they draw. The
    // error has been raised by then, and they simply return.
    const int32_t id = Builtin_Int32(argc, args, 0);
    if (GR_Surface_Exists(id)) return id;
    Runtime_ErrorText("Trying to use non-existing surface.");
    return -1;
}

float F(int argc, RValue* args, int i) {
    return Builtin_Float(argc, args, i);
}

FUNCTION_HANDLER(F_DrawSurface) {
    const int32_t id = Existing(argc, args);
    // The remaining arguments are read after the id has passed, so a call with an unknown surface
    // stops at the one error.
    if (id >= 0) GR_Draw_Surface(id, F(argc, args, 1), F(argc, args, 2));
}
FUNCTION_HANDLER(F_DrawSurfaceExt) {
    const int32_t id = Existing(argc, args);
    // The colour is read as a 32-bit integer, not through F: a float has 24 bits of precision and
    // would round a value such as 4279246897.
    if (id >= 0)
        GR_Draw_Surface_Ext(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                            F(argc, args, 5), Builtin_UInt32(argc, args, 6), F(argc, args, 7));
}
FUNCTION_HANDLER(F_DrawSurfaceStretched) {
    const int32_t id = Existing(argc, args);
    if (id >= 0)
        GR_Draw_Surface_Stretched(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                                  kWhite, GR_Draw_Get_Alpha());
}
FUNCTION_HANDLER(F_DrawSurfaceStretchedExt) {
    const int32_t id = Existing(argc, args);
    if (id >= 0)
        GR_Draw_Surface_Stretched(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                                  Builtin_UInt32(argc, args, 5), F(argc, args, 6));
}
// Unlike the other handlers here, the two part built-ins don't go through Existing, so an unknown
// id reaches GR_Draw_Surface_Part_Ext as it is. This one fixes both scales at 1.
FUNCTION_HANDLER(F_DrawSurfacePart) {
    GR_Draw_Surface_Part_Ext(Builtin_Int32(argc, args, 0), F(argc, args, 1), F(argc, args, 2),
                             F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), F(argc, args, 6), 1, 1,
                             kWhite, GR_Draw_Get_Alpha());
}
// Arguments 0 to 6 are the same as for draw_surface_part; 7 and 8 replace the fixed scales, 9 the
// white and 10 the current alpha.
FUNCTION_HANDLER(F_DrawSurfacePartExt) {
    GR_Draw_Surface_Part_Ext(Builtin_Int32(argc, args, 0), F(argc, args, 1), F(argc, args, 2),
                             F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), F(argc, args, 6),
                             F(argc, args, 7), F(argc, args, 8), Builtin_UInt32(argc, args, 9),
                             F(argc, args, 10));
}
FUNCTION_HANDLER(F_DrawSurfaceGeneral) {
    const int32_t id = Existing(argc, args);
    if (id >= 0)
        GR_Draw_Surface_General(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                                F(argc, args, 5), F(argc, args, 6), F(argc, args, 7), F(argc, args, 8),
                                F(argc, args, 9), Builtin_UInt32(argc, args, 10),
                                Builtin_UInt32(argc, args, 11), Builtin_UInt32(argc, args, 12),
                                Builtin_UInt32(argc, args, 13), F(argc, args, 14));
}
// Tiles over the whole room; nothing without a room.
void Tiled(int32_t id, float x, float y, float xscale, float yscale, uint32_t colour, float alpha) {
    // Without a current room there is no area to cover, so the call draws nothing and raises no
    // error.
    if (g_CurrentRoom == nullptr) return;
    // The room size is read anew on each call, so a changed room counts from the next draw on.
    GR_Draw_Surface_Tiled(id, x, y, xscale, yscale, true, true, 0, 0,
                          static_cast<float>(g_CurrentRoom->width), static_cast<float>(g_CurrentRoom->height),
                          colour, alpha);
}
FUNCTION_HANDLER(F_DrawSurfaceTiled) {
    const int32_t id = Existing(argc, args);
    if (id >= 0) Tiled(id, F(argc, args, 1), F(argc, args, 2), 1, 1, kWhite, GR_Draw_Get_Alpha());
}
FUNCTION_HANDLER(F_DrawSurfaceTiledExt) {
    const int32_t id = Existing(argc, args);
    if (id >= 0)
        Tiled(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
              Builtin_UInt32(argc, args, 5), F(argc, args, 6));
}

// The counts include the surface id: draw_surface_general reads arguments 0 to 14 and states 15. A
// count below what the handler reads would let it reach past the arguments given.
constexpr BuiltinRow kRows[] = {
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
};

}  // namespace

// Surface_Register calls this between its own two runs of rows. A call from anywhere else would
// put these rows in a different place or add them twice.
void SurfaceDrawFunctions_Register() {
    Function_AddRows(kRows);
}
