// The demo's surface pass: after the room has reached the window (through the application
// surface), a frozen vertex buffer lays a colour band along the bottom edge of a clear
// surface of the game window's size, which is then drawn stretched over the screen; the
// logo of the data file's PNG page goes on top.
#include "code/compiled_support.h"
#include "demo_game.h"
#include "graphics/draw_shapes.h"
#include "graphics/surface.h"
#include "graphics/surface_draw.h"
#include "graphics/surface_stack.h"
#include "graphics_api/gr_frame.h"
#include "run/tick.h"
#include "sprite/embedded_images.h"
#include "sprite/texture_draw.h"

namespace {

// The room's draw pass as it was before the demo put the surface around it.
void (*g_roomDraw)() = nullptr;
int32_t g_surface = -1;

constexpr double kPrimitiveTriangleList = 4;

// The logo of the data file's PNG texture page (its embedded image "demo_logo"), drawn as one
// textured quad at the top of the window's middle, inside the vignette's lit area.
void DrawLogo(int32_t w) {
    const EmbeddedImage* logo = EmbeddedImages_Find("demo_logo", false);
    if (logo == nullptr || logo->entry == nullptr) return;
    TPE_Draw(logo->entry, 24.0f, 24.0f, static_cast<float>(w / 2), 112.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

void DrawThroughSurface() {
    if (g_roomDraw != nullptr) g_roomDraw();
    const int32_t w = Window_GetGameWidth(), h = Window_GetGameHeight();
    if (!GR_Surface_Exists(g_surface)) g_surface = GR_Surface_Create(w, h, -1, SURFACE_RGBA8UNORM);
    if (g_surface < 0 || !GR_Surface_Set_Target_Main(g_surface)) return;
    GR_Draw_Clear_Alpha(0, 0.0f);
    Local band, result, type(kPrimitiveTriangleList), texture(-1.0);
    Global_Get(g_demoGlobal_band_buffer, band);
    RValue* args[] = {&band, &type, &texture};
    Builtin_CallByIndex(nullptr, nullptr, &result, 3, g_demoBuiltin_vertex_submit.id, args);
    GR_Surface_Reset_Target();
    GR_Draw_Surface_Stretched(g_surface, 0, 0, static_cast<float>(w), static_cast<float>(h), 0xFFFFFF, 1.0f);
    DrawLogo(w);
}

}  // namespace

// The band: a strip of quads along the bottom of a w x h area, red on the left turning
// blue on the right, written with the vertex writers and frozen.
void Demo_MakeBand(CompiledFrame& f, double w, double h) {
    Local none, format, buffer;
    Builtin(f, g_demoBuiltin_vertex_format_begin, &none);
    Builtin(f, g_demoBuiltin_vertex_format_add_position, &none);
    Builtin(f, g_demoBuiltin_vertex_format_add_colour, &none);
    Builtin(f, g_demoBuiltin_vertex_format_end, &format);
    Builtin(f, g_demoBuiltin_vertex_create_buffer, &buffer);
    Builtin(f, g_demoBuiltin_vertex_begin, &none, buffer, format);
    constexpr int kSteps = 32;
    for (int i = 0; i < kSteps; ++i) {
        const double x0 = w * i / kSteps, x1 = w * (i + 1) / kSteps, y0 = h - 24, y1 = h - 8;
        const double colour = static_cast<double>((255 - i * 8) | (i * 8) << 16);
        const double corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
        for (const auto& c : corners) {
            Builtin(f, g_demoBuiltin_vertex_position, &none, buffer, c[0], c[1]);
            Builtin(f, g_demoBuiltin_vertex_colour, &none, buffer, colour, 1.0);
        }
    }
    Builtin(f, g_demoBuiltin_vertex_end, &none, buffer);
    Builtin(f, g_demoBuiltin_vertex_freeze, &none, buffer);
    Global_Set(g_demoGlobal_band_buffer, buffer);
}

void Demo_InstallSurfacePass() {
    TickServices tick = Run_GetTickServices();
    if (tick.drawRoom == DrawThroughSurface) return;
    g_roomDraw = tick.drawRoom;
    tick.drawRoom = DrawThroughSurface;
    Run_SetTickServices(tick);
}
