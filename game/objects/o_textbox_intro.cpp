// o_textbox_intro: the opening flourish of a dialogue. Where the text box will stand, 48
// one-pixel rows grow from the left, each at its own speed, while their colour fades in from
// the boxes' night blue; three seconds in it creates the real text box (five depth units
// deeper) with its text id and screen side, and fades away behind it.
#include <algorithm>
#include <string_view>

#include "game_assets.h"
#include "player_character.h"
#include "qvl.h"

using player_character::Greater;
using player_character::Less;
using player_character::Real;
using player_character::SetReal;

namespace {

constexpr int32_t kRows = 48;
constexpr double kFullRow = 368, kLeft = 8;
constexpr double kNightBlue = 1967879, kWhite = 16777215;
constexpr double kTextbox = game_asset::object_o_textbox;
constexpr double kBorders = game_asset::object_o_cutscene_borders;

bool IsState(QBObjectBase* me, const char* name) {
    Local state;
    Member_Get(me, mv::state, state);
    return Value_Kind(&state.v) == VALUE_STRING && state.v.str != nullptr && state.v.str->text != nullptr &&
           std::string_view(state.v.str->text) == name;
}

// The rows grow (none past the full width), the colour fades in; when the wait is over the
// text box takes over.
void GrowRows(CompiledFrame& f, QBObjectBase* me) {
    Local rows, speeds, w, s, made;
    f.line(1);
    SetReal(me, mv::out_t, Real(me, mv::out_t) - 1);
    f.line(2);
    Member_Get(me, mv::xx, rows);
    Member_Get(me, mv::spd, speeds);
    for (int32_t i = 0; i < kRows; ++i) {
        Element_Get(rows, i, w);
        Element_Get(speeds, i, s);
        MemberElement_Set(me, mv::xx, i, Local(std::min(w.Real() + s.Real(), kFullRow)));
    }
    f.line(3);
    const double alpha = Real(me, mv::alpha);
    SetReal(me, mv::alpha, Less(alpha, 1) ? alpha + 0.025 : 1);
    f.line(4);
    if (Greater(Real(me, mv::out_t), 0)) return;
    Member_Set(me, mv::state, Local("out"));
    Builtin(f, bi::instance_create_depth, &made.v, 0.0, 0.0, Real(me, mv::depth) + 5, kTextbox);
    QBObjectBase* box = Instance_Of(f, made);
    Local id, side;
    Member_Set(box, mv::text_id, *Member_Get(me, mv::text_id, id));
    Member_Set(box, mv::box_screen_position, *Member_Get(me, mv::box_screen_position, side));
}

}  // namespace

RValue* qvl_Object_o_textbox_intro_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_intro_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local rows, speeds, speed, colours, end;
    f.line(1);
    Member_Set(me, mv::state, Local("in"));
    SetReal(me, mv::alpha, 0);
    SetReal(me, mv::out_t, 3 * player_character::RoomSpeed());
    SetReal(me, mv::box_h, kRows);
    f.line(2);
    NewArray(f, &rows.v);
    NewArray(f, &speeds.v);
    Member_Set(me, mv::xx, rows);
    Member_Set(me, mv::spd, speeds);
    for (int32_t i = 0; i < kRows; ++i) {
        MemberElement_Set(me, mv::xx, i, Local(0.0));
        Script(f, qvl_Script_rand, &speed.v, 3.0, 5.0);
        MemberElement_Set(me, mv::spd, i, speed);
    }
    f.line(3);
    Builtin(f, bi::make_colour_hsv, &end.v, 248.0, 255.0, 200.0);
    Member_Set(me, mv::colours, *NewArray(f, &colours.v, kNightBlue, end));
    return result;
}

RValue* qvl_Object_o_textbox_intro_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_intro_Step_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local undefined;
    if (IsState(me, "in")) {
        GrowRows(f, me);
    } else if (IsState(me, "out")) {
        f.line(5);
        const double alpha = Real(me, mv::alpha);
        SetReal(me, mv::alpha, Greater(alpha, 0) ? alpha - 0.0125 : 0);
        if (!Greater(Real(me, mv::alpha), 0)) Script(f, qvl_Script_del, nullptr, undefined, undefined);
    }
    return result;
}

// The rows over the place of the box: the bottom line less the bars' height when the box goes
// at the bottom (screen position 1), else the top line below the bars.
RValue* qvl_Object_o_textbox_intro_Draw_64(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_textbox_intro_Draw_64", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local exists, found, colours, from, to, colour, rows, w;
    f.line(1);
    Script(f, qvl_Script_GUI_init, nullptr);
    f.line(2);
    double bars = 0;
    Builtin(f, bi::instance_exists, &exists.v, kBorders);
    if (exists.Truthy())
        bars = Real(Instance_Of(f, *Builtin(f, bi::instance_find, &found.v, kBorders, 0.0)), mv::size_act);
    f.line(3);
    const bool bottom = player_character::Same(Real(me, mv::box_screen_position), 1);
    const double top = bottom ? 216 - Real(me, mv::box_h) - 4 - bars : 4 + bars;
    f.line(4);
    const double alpha = Real(me, mv::alpha);
    Builtin(f, bi::draw_set_alpha, nullptr, alpha);
    Member_Get(me, mv::colours, colours);
    Element_Get(colours, 0, from);
    Element_Get(colours, 1, to);
    Builtin(f, bi::merge_colour, &colour.v, from, to, alpha);
    Builtin(f, bi::draw_set_colour, nullptr, colour);
    f.line(5);
    Member_Get(me, mv::xx, rows);
    for (int32_t i = 0; i < kRows; ++i) {
        Element_Get(rows, i, w);
        Builtin(f, bi::draw_rectangle, nullptr, kLeft, top + i, kLeft + w.Real(), top + i, false);
    }
    f.line(6);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    Builtin(f, bi::draw_set_colour, nullptr, kWhite);
    return result;
}
