// Script asset _ROOM: room-wide choices. Built so far: the grass particles' two colours.
// Not built: room_get_can_add_time, room_get_in_cutscene, room_goto_ext,
// room_set_map_position, room_set_map_position_locked, room_get_zone_name and
// room_set_zone (their global body bindings come with them).
#include "qvl.h"

RValue* qvl_GlobalScript__ROOM(QVL_PARAMS) {
    CompiledFrame f("qvl_GlobalScript__ROOM", self, other, result, argc, args, 0);
    f.line(1);
    BindMethod(gv::room_set_grass_particle_color, qvl_Script_room_set_grass_particle_color);
    return result;
}

namespace {

// A colour set's grass colours (red in the low byte).
struct GrassColours {
    double first, second;
};

constexpr GrassColours kGrassSets[] = {
    {16776960, 10184453},  // 1
    {1205099, 1002578},    // 2
    {1788819, 2568282},    // 3
};
constexpr GrassColours kDefaultGrass = {3309375, 2575408};  // 0 and every other value

}  // namespace

// room_set_grass_particle_color(set = 0): grass_color := a new [first, second] of the set;
// 1 to 3 by number equality (a text is no number, whatever it reads), anything else the
// default green. A new array each time, so an
// array another object kept from an earlier call keeps its colours.
RValue* qvl_Script_room_set_grass_particle_color(QVL_PARAMS) {
    CompiledFrame f("qvl_Script_room_set_grass_particle_color", self, other, result, argc, args, 1);
    Local zero(0.0), colours;
    Default(f, 0, zero);
    f.line(1);
    GrassColours chosen = kDefaultGrass;
    for (int32_t set = 1; set <= 3 && Value_Kind(&f.arg(0)) != VALUE_STRING; ++set) {
        if (Value_EqualsInt(&f.arg(0), set)) {
            chosen = kGrassSets[set - 1];
            break;
        }
    }
    NewArray(f, &colours.v, chosen.first, chosen.second);
    Global_Set(gv::grass_color, colours);
    return result;
}
