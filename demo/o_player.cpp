// o_player: the ball the room's view follows. It runs a figure of eight across the room, so
// the camera scrolls over the tile layers and stops at the room's edges.
#include "code/compiled_support.h"

#include <cmath>

#include "demo_game.h"
#include "object/instance.h"

// Step: t = global.frame_count / 40; x = 320 + 280 * cos(t); y = 240 + 200 * sin(2 * t)
RValue* qvl_Object_o_player_Step_0(QBObjectBase* self, QBObjectBase* other, RValue*, int, RValue**) {
    CompiledFrame f("qvl_Object_o_player_Step_0", self, other);
    Local count;
    f.line(1);
    Global_Get(g_demoGlobal_frame_count, count);
    const double t = count.Real() / 40.0;
    f.line(2);
    auto* player = static_cast<CInstance*>(self);
    player->SetPosition(static_cast<float>(320.0 + 280.0 * std::cos(t)),
                        static_cast<float>(240.0 + 200.0 * std::sin(2.0 * t)));
    return nullptr;
}
