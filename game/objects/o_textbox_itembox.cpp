// o_textbox_itembox: an item's sprite on a small frame. It widens from nothing and slides 16
// pixels down into place while it fades in ("in"), waits fully shown ("wait"), and once told
// "out" narrows, slides back up and fades, then removes itself. The item's sprite is fetched
// one step after creation, when the creator has set item_id.
#include <string_view>

#include "player_character.h"
#include "qvl.h"

using player_character::Greater;
using player_character::Less;
using player_character::Real;
using player_character::SetReal;

namespace {

constexpr double kPlaceholderSprite = 109, kWhite = 16777215;

bool IsState(QBObjectBase* me, std::string_view name) {
    Local state;
    Member_Get(me, mv::state, state);
    return Value_Kind(&state.v) == VALUE_STRING && state.v.str != nullptr && state.v.str->text != nullptr &&
           std::string_view(state.v.str->text) == name;
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

}  // namespace

RValue* qvl_Object_o_textbox_itembox_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_itembox_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    SetReal(me, mv::item_id, 0);
    SetReal(me, mv::item_sprite, kPlaceholderSprite);
    SetReal(me, mv::y_off, -16);
    Member_Set(me, mv::state, Local("in"));
    SetReal(me, mv::depth, -995);
    SetReal(me, mv::image_alpha, 0);
    player_character::SetAlarm(me, 0, 1);
    return result;
}

RValue* qvl_Object_o_textbox_itembox_Alarm_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_itembox_Alarm_0", self, other, result, argc, args, 0);
    Local id, sprite;
    f.line(1);
    Script(f, qvl_Script_item_get_sprite, &sprite.v, *Member_Get(f.self, mv::item_id, id));
    Member_Set(f.self, mv::item_sprite, sprite);
    return result;
}

RValue* qvl_Object_o_textbox_itembox_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_itembox_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined;
    const double alpha = Real(me, mv::image_alpha);
    if (IsState(me, "in")) {
        f.line(1);
        SetReal(me, mv::y_off, Lerp(Real(me, mv::y_off), 0, 0.025));
        if (Less(alpha, 1)) SetReal(me, mv::image_alpha, alpha + 0.025);
        if (!Less(Real(me, mv::image_alpha), 1)) Member_Set(me, mv::state, Local("wait"));
    } else if (IsState(me, "out")) {
        f.line(2);
        SetReal(me, mv::y_off, Lerp(Real(me, mv::y_off), -16, 0.05));
        if (Greater(alpha, 0)) SetReal(me, mv::image_alpha, alpha - 0.05);
        if (!Greater(Real(me, mv::image_alpha), 0)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    }
    return result;
}

// The box lives in the GUI: nothing of it is drawn in the room pass (its frame sprite would
// otherwise show at its GUI coordinates in the room).
RValue* qvl_Object_o_textbox_itembox_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_itembox_Draw_0", self, other, result, argc, args, 0);
    return result;
}

// The frame, then the item over it at the same point; the alpha is also the width.
RValue* qvl_Object_o_textbox_itembox_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_itembox_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local frame, item;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr);
    f.line(2);
    const double x = Real(me, mv::x), y = Real(me, mv::y) + Real(me, mv::y_off),
                 a = Real(me, mv::image_alpha);
    Builtin(f, bi::draw_sprite_ext, nullptr, *Member_Get(me, mv::sprite_index, frame), 0.0, x, y, a, 1.0, 0.0,
            kWhite, a);
    Builtin(f, bi::draw_sprite_ext, nullptr, *Member_Get(me, mv::item_sprite, item), 0.0, x, y, a, 1.0, 0.0,
            kWhite, a);
    return result;
}
