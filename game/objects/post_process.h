// What the post-process overlay and the tile recolouring instances share: numbers read from
// instance variables, the runtime's number comparisons (values within 0.00001 are equal),
// alarms, the room speed, the main controller's autotile layer list, and the overlay's tile
// recolouring set-up (o_PostProcess_Tilemaps.cpp).
#pragma once

#include "qvl.h"

namespace post_process {

inline double Real(QBObjectBase* object, const SlotRef& var) {
    Local v;
    Member_Get(object, var, v);
    return v.Real();
}

inline bool Greater(double a, double b) {
    Local l(a), r(b);
    return Value_Greater(&l.v, &r.v);
}
inline bool Less(double a, double b) {
    Local l(a), r(b);
    return Value_Less(&l.v, &r.v);
}
inline bool Differ(double a, double b) {
    Local l(a), r(b);
    return !Value_Equals(&l.v, &r.v);
}

inline void SetAlarm(QBObjectBase* object, int32_t index, double steps) {
    MemberElement_Set(object, mv::alarm, index, Local(steps));
}

inline double RoomSpeed() {
    Local v;
    BuiltinGlobal_Get(mv::room_speed, v);
    return v.Real();
}

// out := o_Controller_main.room_autotile.layers.<member> (name or layer_id): an array, or an
// empty array when there is no controller or record.
void AutotileLayers(CompiledFrame& f, const SlotRef& member, Local& out);

// The overlay's tile set-up, run by its Alarm 0 as the overlay (f.self): one recolouring
// instance per autotile layer the room has (and "TILES_MAIN_FAKE"), the layers hidden, the
// foreground grass told its row.
void TileRecolouring_SetUp(CompiledFrame& f);

}  // namespace post_process
