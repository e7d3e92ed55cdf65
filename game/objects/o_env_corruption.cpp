// o_env_corruption: a patch of the world shown as corrupted data, a heap of coloured blocks,
// hexadecimal characters and pieces torn from the game's own sprites. The heap is painted
// into a surface a few times a second and that one surface is drawn every frame, added onto
// the scene at a slowly pulsing alpha. The instance's sprite only gives the covered size;
// its horizontal scale also sets how many pieces a repaint places.
#include <cmath>

#include "scenery.h"

namespace {

constexpr double kMargin = 12;  // the picture overhangs the covered area by this much
constexpr double kWhite = 16777215, kBlack = 0;

bool Chance(CompiledFrame& f, double p) {
    Local out;
    Script(f, qvl_Script_rng, &out.v, p);
    return out.Truthy();
}

double Font(CompiledFrame& f, double role) {
    Local font;
    Script(f, qvl_Script_font_get, &font.v, role);
    return font.Real();
}

// One to two characters of chars_to_write. The index runs from 0 to chars_len and
// string_copy reads an index of 0 as 1, so the first character comes up twice as often.
void Characters(CompiledFrame& f, QBObjectBase* me, Local& text) {
    Local chars, piece;
    Value_SetString(&text.v, "");
    Member_Get(me, mv::chars_to_write, chars);
    const double n = scenery::IRand(f, 1, 2);
    for (double i = 0; i < n; ++i) {
        const double at = scenery::IRand(f, MemberReal(me, mv::chars_len));
        Builtin(f, bi::string_copy, &piece.v, chars, at, 1.0);
        Add(text, text, piece);
    }
}

// A rectangle cut from a random frame of a random sprite. Ids that name no sprite and
// nine-slice sprites are passed over: the ids are rolled, not taken from the table.
void SpriteCut(CompiledFrame& f, double px, double py, double pw, double ph) {
    Local exists, nineslice, enabled;
    const double sprite = scenery::IRand(f, 257);
    Builtin(f, bi::sprite_exists, &exists.v, sprite);
    if (!exists.Truthy()) return;
    Builtin(f, bi::sprite_get_nineslice, &nineslice.v, sprite);
    if (QBObjectBase* record = Struct_Of(nineslice.v); record != nullptr) {
        Member_Get(record, mv::enabled, enabled);
        if (!IsUndefined(enabled.v) && enabled.Truthy()) return;
    }
    Local number, width, height;
    Builtin(f, bi::sprite_get_number, &number.v, sprite);
    Builtin(f, bi::sprite_get_width, &width.v, sprite);
    Builtin(f, bi::sprite_get_height, &height.v, sprite);
    const double frame = scenery::IRand(f, number.Real());
    const double left = scenery::IRand(f, 0, width.Real() - pw);
    const double top = scenery::IRand(f, 0, height.Real() - ph);
    const double w = pw + scenery::IRand(f, 24);
    const double h = ph + scenery::IRand(f, 24);
    const double x = px + scenery::IRand(f, 12);
    const double y = py + scenery::IRand(f, 12);
    Builtin(f, bi::draw_sprite_part, nullptr, sprite, frame, left, top, w, h, x, y);
}

// One piece: any mix of a block, a few characters and a sprite cut-out, or nothing.
void Piece(CompiledFrame& f, QBObjectBase* me) {
    Local col, text, fontA, fontB, font, white, black, mine, colour, no;
    f.line(4);
    const double px = scenery::Rand(f, 0, MemberReal(me, mv::width) + kMargin);
    const double py = scenery::Rand(f, 0, MemberReal(me, mv::height) + kMargin);
    const double pw = scenery::IRand(f, 12);
    const double ph = scenery::IRand(f, 12);
    Builtin(f, bi::make_colour_hsv, &col.v, scenery::IRand(f, 255), 255.0, 128.0);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    f.line(5);
    if (Chance(f, 0.75)) {
        Builtin(f, bi::draw_set_colour, nullptr, col);
        Builtin(f, bi::draw_rectangle, nullptr, px, py, px + pw, py + ph, SetBool(no, false));
    }
    f.line(6);
    if (Chance(f, 0.66)) {
        Characters(f, me, text);
        fontA = Font(f, 0);
        fontB = Font(f, 4);
        Builtin(f, bi::choose, &font.v, fontA, fontB);
        Builtin(f, bi::draw_set_font, nullptr, font);
        NewArray(f, &white.v, kWhite, 0.33);
        NewArray(f, &black.v, kBlack, 0.33);
        NewArray(f, &mine.v, col, 0.34);
        Script(f, qvl_Script_choose_rate, &colour.v, white, black, mine);
        Builtin(f, bi::draw_set_colour, nullptr, colour);
        Script(f, qvl_Script_draw_set_align, nullptr, 1.0, 1.0);
        const double x = px + scenery::IRand(f, 12);
        const double y = py + scenery::IRand(f, 12);
        Builtin(f, bi::draw_text, nullptr, x, y, text);
    }
    f.line(7);
    if (Chance(f, 0.33)) SpriteCut(f, px, py, pw, ph);
}

}  // namespace

RValue* qvl_Object_o_env_corruption_PreCreate_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_corruption_PreCreate_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Builtin(f, bi::event_inherited, nullptr);
    f.line(2);
    MemberReal_Set(me, mv::qty, 1);
    MemberReal_Set(me, mv::spd, 1);
    return result;
}

RValue* qvl_Object_o_env_corruption_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_corruption_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local speed, length, chars("0123456789ABCDEF?");
    f.line(1);
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    MemberReal_Set(me, mv::t, scenery::IRand(f, speed.Real()));
    Local phase;
    Script(f, qvl_Script_rand, &phase.v, 1000.0);
    Member_Set(me, mv::alpha_t, phase);
    MemberReal_Set(me, mv::width, MemberReal(me, mv::sprite_width));
    MemberReal_Set(me, mv::height, MemberReal(me, mv::sprite_height));
    MemberReal_Set(me, mv::surf_corrupted, -1);
    Member_Set(me, mv::chars_to_write, chars);
    Builtin(f, bi::string_length, &length.v, chars);
    Member_Set(me, mv::chars_len, length);
    f.line(2);
    MemberReal_Set(me, mv::depth, -899);
    return result;
}

// User Event 0: a fresh heap of round(qty x 6 x image_xscale) pieces on a cleared surface.
RValue* qvl_Object_o_env_corruption_Other_10(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_corruption_Other_10", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local surface, exists, count;
    f.line(1);
    Member_Get(me, mv::surf_corrupted, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    if (!exists.Truthy()) {
        Builtin(f, bi::surface_create, &surface.v, MemberReal(me, mv::width) + 2 * kMargin,
                MemberReal(me, mv::height) + 2 * kMargin);
        Member_Set(me, mv::surf_corrupted, surface);
    }
    f.line(2);
    Builtin(f, bi::surface_set_target, nullptr, surface);
    Builtin(f, bi::draw_clear_alpha, nullptr, 0.0, 0.0);
    f.line(3);
    Builtin(f, bi::round, &count.v, MemberReal(me, mv::qty) * 6 * MemberReal(me, mv::image_xscale));
    for (double i = 0; i < count.Real(); ++i) Piece(f, me);
    f.line(8);
    Builtin(f, bi::surface_reset_target, nullptr);
    return result;
}

// Draw: repainted when due (or when the surface was lost), then added onto the scene.
RValue* qvl_Object_o_env_corruption_Draw_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_corruption_Draw_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    Local t, surface, exists, speed, threshold, now, wave;
    f.line(1);
    t = MemberReal(me, mv::t) + 1;
    Member_Set(me, mv::t, t);
    f.line(2);
    Member_Get(me, mv::surf_corrupted, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    BuiltinGlobal_Get(mv::room_speed, speed.v);
    // spd 0 divides by zero: an infinite threshold, so only a lost surface repaints.
    Div(threshold, speed, Local(16 * MemberReal(me, mv::spd)));
    if (!exists.Truthy() || Value_GreaterEqual(&t.v, &threshold.v)) {
        Builtin(f, bi::event_user, nullptr, 0.0);
        MemberReal_Set(me, mv::t, 0);
        Member_Get(me, mv::surf_corrupted, surface);
    }
    f.line(3);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 1.0);
    f.line(4);
    BuiltinGlobal_Get(mv::current_time, now.v);
    Builtin(f, bi::dcos, &wave.v, (MemberReal(me, mv::alpha_t) + now.Real()) / 250);
    const double alpha = std::fabs(0.33 * wave.Real()) + 0.66;
    Builtin(f, bi::draw_surface_ext, nullptr, surface, MemberReal(me, mv::x) - kMargin,
            MemberReal(me, mv::y) - kMargin, 1.0, 1.0, 0.0, -1.0, alpha);
    f.line(5);
    Builtin(f, bi::gpu_set_blendmode, nullptr, 0.0);
    return result;
}

RValue* qvl_Object_o_env_corruption_CleanUp_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_env_corruption_CleanUp_0", self, other, result, argc, args, 0);
    Local surface;
    f.line(1);
    Member_Get(f.self, mv::surf_corrupted, surface);
    Builtin(f, bi::surface_free, nullptr, surface);
    return result;
}
