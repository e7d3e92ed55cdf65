// o_enm_hit_vine: the flowers' attack, an enemy hitter. A vine bursts out of the ground with a
// little earth, grows, lashes upwards (its red box rising 8 pixels a frame from its foot),
// stays out for 0.66 seconds, sinks back, shrinks and removes itself. It needs nothing from
// the flower that made it. Until it lashes out its box lies outside the room.
#include "game_assets.h"
#include "objects/enemy_support.h"

using namespace enemy;

namespace {

constexpr int64_t kGrowing = 23, kLashing = 26, kSinking = 28;

void SetBoxOutside(CompiledFrame& f, double colour) { SetBox(f, mv::hitbox, -32, -32, -16, -16, colour); }

// The red box: the bounding box's width, from its bottom up 8 pixels per frame.
void SetLashBox(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    const double bottom = Real(me, mv::bbox_bottom);
    SetBox(f, mv::hitbox, Real(me, mv::bbox_left), bottom - 40 * Real(me, mv::image_index) / 5,
           Real(me, mv::bbox_right), bottom, kHitColour);
}

// One piece of earth thrown out of the ground at the vine's foot.
void Debris(CompiledFrame& f, double xspd_lo, double xspd_hi, double yspd_lo, double yspd_hi, const RValue& frame) {
    QBObjectBase* me = f.self;
    Local piece, undefined;
    Script(f, qvl_Script_vfx_create, &piece.v, Local(Real(me, mv::x)), Local(Real(me, mv::y)),
           static_cast<double>(game_asset::object_o_vfx_debris), undefined);
    QBObjectBase* p = Instance_Of(f, piece);
    if (p == nullptr) return;
    SetReal(p, mv::xspd, RandReal(f, xspd_lo, xspd_hi));
    SetReal(p, mv::yspd, RandReal(f, yspd_lo, yspd_hi));
    Member_Set(p, mv::image_index, frame);
}

// The steps in which the contact counter is 0: the box is rebuilt only then.
bool ColCheck(QBObjectBase* me) { return Same(Real(me, mv::col_check_time), 0); }

void Lashing(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double n = Real(me, mv::image_index) + 0.25;
    SetReal(me, mv::image_index, Less(n, 5) ? n : 5);
    f.line(2);
    if (ColCheck(me)) SetLashBox(f);
    f.line(3);
    if (!Same(Real(me, mv::image_index), 5)) return;
    const double t = Real(me, mv::die_check_timer) - 1;
    SetReal(me, mv::die_check_timer, t);
    if (!Greater(t, 0)) SetState(me, kSinking);
}

void Sinking(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double n = Real(me, mv::image_index) - 0.2;
    SetReal(me, mv::image_index, Greater(n, 0) ? n : 0);
    if (!Same(Real(me, mv::image_index), 0)) {
        f.line(2);
        if (ColCheck(me)) SetLashBox(f);
        return;
    }
    f.line(3);
    SetBoxOutside(f, kHitColour);
    const double scale = Real(me, mv::image_yscale) - 0.25;
    SetReal(me, mv::image_yscale, scale);
    SetReal(me, mv::image_xscale, scale);
    if (!Greater(scale, 0)) Script(f, qvl_Script_del, nullptr);
}

void Growing(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(1);
    const double next = Real(me, mv::image_yscale) + 0.05;
    const double scale = Less(Real(me, mv::image_yscale), 1) ? next : 1;
    SetReal(me, mv::image_yscale, scale);
    f.line(2);
    SetReal(me, mv::image_xscale, scale);
    f.line(3);
    if (!Same(scale, 1)) return;
    const double n = RandInt(f, 2, 4);
    for (int32_t i = 0; i < n; ++i) {
        Local frame;
        Builtin(f, bi::choose, &frame.v, 1.0, 2.0, 3.0);
        Debris(f, -1, 1, -2, -1.5, frame);
    }
    SetState(me, kLashing);
}

}  // namespace

// Create: no size yet, harmless until it lashes out; it climbs out of a wall it was made in
// and throws 1 to 3 pieces of earth.
RValue* qvl_Object_o_enm_hit_vine_Create_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_hit_vine_Create_0", self, other, result, argc, args, 0);
    QBObjectBase* me = f.self;
    f.line(1);
    Inherited(f);
    f.line(2);
    SetReal(me, mv::image_xscale, 0);
    SetReal(me, mv::image_yscale, 0);
    SetData(me, mv::ATK, Local(20.0));
    SetData(me, mv::TYPE, Local("EARTH"));
    SetState(me, kGrowing);
    SetBoxOutside(f, kHurtColour);
    SetReal(me, mv::die_check_timer, RoomSpeed() * 0.66);
    f.line(3);
    for (;;) {
        Local found;
        Builtin(f, bi::collision_point, &found.v, Local(Real(me, mv::x)), Local(Real(me, mv::y) - 4), obj::o_Block,
                true, true);
        if (player_character::IsNoone(found.v)) break;
        SetReal(me, mv::y, Real(me, mv::y) - 4);
    }
    f.line(4);
    Local n;
    Builtin(f, bi::irandom, &n.v, 2.0);
    for (int32_t i = 0; i < n.Real() + 1; ++i) {
        Local frame;
        Builtin(f, bi::choose, &frame.v, 0.0, 1.0);
        Debris(f, -0.5, 0.5, -1, -0.5, frame);
    }
    return result;
}

// Step: the hitter's contact counter, then the vine's state.
RValue* qvl_Object_o_enm_hit_vine_Step_0(QVL_PARAMS) {
    CompiledFrame f("qvl_Object_o_enm_hit_vine_Step_0", self, other, result, argc, args, 0);
    f.line(1);
    Inherited(f);
    const double state = State(f.self);
    if (Same(state, kLashing)) {
        Lashing(f);
    } else if (Same(state, kSinking)) {
        Sinking(f);
    } else {
        Growing(f);
    }
    return result;
}
