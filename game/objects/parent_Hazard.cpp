// parent_Hazard: the base of the hazards the player touches. ATK is the share of the player's
// total hit points a contact costs; MOVE_BACK puts the player back at its last safe position.
// The contact itself is the player's to handle.
#include "qvl.h"

// Pre-Create: the presets; a child or a room's creation code may override them.
RValue* qvl_Object_parent_Hazard_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Hazard_PreCreate_0", self, other, result, argc, args, 0);
    Local b;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    Member_Set(f.self, mv::ATK, Local(0.25));
    f.line(3);
    Member_Set(f.self, mv::MOVE_BACK, SetBool(b, true));
    return result;
}

// Create: the box the debug view shows, taken once where the hazard was placed.
RValue* qvl_Object_parent_Hazard_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Hazard_Create_0", self, other, result, argc, args, 0);
    Local left, top, right, bottom, box;
    f.line(1);
    Member_Get(f.self, mv::bbox_left, left);
    Member_Get(f.self, mv::bbox_top, top);
    Member_Get(f.self, mv::bbox_right, right);
    Member_Get(f.self, mv::bbox_bottom, bottom);
    Script(f, qvl_Script_hitbox_set, &box.v, left, top, right, bottom, 255.0);
    Member_Set(f.self, mv::hitbox, box);
    return result;
}

// Draw GUI End: the box in red while the debug view of hitboxes is on.
RValue* qvl_Object_parent_Hazard_Draw_75(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_parent_Hazard_Draw_75", self, other, result, argc, args, 0);
    Local settings, debug, show, on, box, undefined;
    f.line(1);
    Global_Get(gv::Settings, settings);
    if (QBObjectBase* s = Struct_Of(settings.v)) Member_Get(s, mv::DEBUG, debug);
    if (QBObjectBase* s = Struct_Of(debug.v)) Member_Get(s, mv::SHOW, show);
    if (QBObjectBase* s = Struct_Of(show.v)) Member_Get(s, mv::hitbox, on);
    if (IsUndefined(on.v) || !on.Truthy()) return result;
    Script(f, qvl_Script_draw_hitbox, nullptr, *Member_Get(f.self, mv::hitbox, box), undefined);
    return result;
}
