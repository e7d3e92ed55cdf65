// Whole frames of the game for the benchmarks that draw: the tick the runner runs each frame
// (the step's phases, the room's draw pass into the application surface and the GUI, the
// collector) inside the graphics frame of the headless device, as the runner's start-up
// wires it; the present is left out (nothing shows).
#pragma once

#include "graphics/draw_pass.h"
#include "graphics_api/gr_frame.h"
#include "graphics_api/render_state.h"
#include "headless_device.h"
#include "room/room_state.h"
#include "run/room_flow.h"
#include "run/tick.h"
#include "sprite/texture_load_manager.h"

namespace bench {

// The draw pass, the texture loads and the render-state commit the start-up installs with a
// graphics device.
inline void InstallGameTick() {
    TickServices tick = Run_GetTickServices();
    tick.drawRoom = Run_Draw;
    tick.textureLoadUpdate = [] { TextureLoadManager::Get().Update(); };
    tick.commitRenderState = [] { RenderStateCache::Commit(RenderState_Cache()); };
    // No window to lose the focus: the game never pauses for an inactive one.
    tick.windowActive = [] { return true; };
    Run_SetTickServices(tick);
}

// One frame: the tick, a pending room change acted on, the frame closed and waited for.
inline void GameFrame() {
    Start_Frame();
    Run_Tick();
    if (RoomChangeCode != -1) HandleRoomChange();
    GR_D3D_EndFrame();
    SyncScreen();
}

}  // namespace bench
