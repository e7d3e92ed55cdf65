// The step of a falling piece (chain links and debris), by its state.
#include "falling_piece.h"

#include <cmath>

#include "member_numbers.h"
#include "objects.h"

namespace falling_piece {

namespace {

constexpr double kRest = 0.05;        // both speeds at most this after a bounce: at rest
constexpr double kSoundSpeed = 0.25;  // a bounce slower than this makes no sound
constexpr double kFade = 0.025;
constexpr double kBelowRoom = 32;

// The code goes in as a 64-bit integer, and Step picks the branch by comparing it with
// Value_EqualsInt64.
void SetState(QBObjectBase* self, int64_t code) {
    Local v;
    Value_SetInt64(&v.v, code);
    Member_Set(self, mv::state, v);
}

void SetFlag(QBObjectBase* self, const SlotRef& var, bool on) {
    Local v;
    Value_SetBool(&v.v, on);
    Member_Set(self, var, v);
}

bool Meets(CompiledFrame& f, double x, double y, double object) {
    Local hit;
    Builtin(f, bi::place_meeting, &hit.v, x, y, object);
    return hit.Truthy();
}

// a > b, a <= b, a >= b as the runtime compares numbers (within its tolerance).
bool Above(double a, double b) {
    Local l(a), r(b);
    return Value_Greater(&l.v, &r.v);
}
bool AtMost(double a, double b) {
    Local l(a), r(b);
    return Value_LessEqual(&l.v, &r.v);
}
bool AtLeast(double a, double b) {
    Local l(a), r(b);
    return Value_GreaterEqual(&l.v, &r.v);
}

void Remove(CompiledFrame& f) {
    Local undefined;
    Script(f, qvl_Script_del, nullptr, undefined, undefined);
}

// Step 2.4: the bounce, when the piece is coming down onto a block or platform.
void Bounce(CompiledFrame& f, const Kind& kind) {
    QBObjectBase* me = f.self;
    const double x = MemberReal(me, mv::x), y = MemberReal(me, mv::y);
    // Only a piece moving down can bounce. Once a negative bounceY has turned yspd upward, the
    // piece may still overlap the block for some steps without bouncing again.
    if (!Above(MemberReal(me, mv::yspd), 0) || !(Meets(f, x, y, obj::o_Block) || Meets(f, x, y, obj::o_Platform)))
        return;
    f.line(41);
    // With factors of 0.5 and -0.5, for example, speeds of 1 and 2 become 0.5 and -1. The state
    // stays kFalling on the way up, so gravity, spin and the sound timer carry on.
    const double xspd = MemberReal(me, mv::xspd) * kind.bounceX;
    const double yspd = MemberReal(me, mv::yspd) * kind.bounceY;
    MemberReal_Set(me, mv::xspd, xspd);
    MemberReal_Set(me, mv::yspd, yspd);
    f.line(42);
    if (AtMost(std::abs(xspd), kRest) && AtMost(std::abs(yspd), kRest)) {
        // Step moves the piece in every state, so a leftover speed would let it drift while it
        // fades.
        MemberReal_Set(me, mv::xspd, 0);
        MemberReal_Set(me, mv::yspd, 0);
        SetState(me, kResting);
    }
    f.line(43);
    Local speed;
    BuiltinGlobal_Get(mv::room_speed, speed);
    // Read again because coming to rest may just have zeroed it; 0 is below kSoundSpeed, so the
    // final bounce is silent.
    const double after = MemberReal(me, mv::yspd);
    // sound_t counts steps: at a room speed of 60 it must have reached 30. A bounce rejected here
    // leaves the timer running.
    if (!kind.maySound(me) || !AtLeast(MemberReal(me, mv::sound_t), speed.Real() / 2) ||
        !AtLeast(std::abs(after), kSoundSpeed))
        return;
    if (!Meets(f, x, y + 1 + after, obj::o_Block_Water)) kind.sound(f);
    SetFlag(me, mv::can_splash, true);
    MemberReal_Set(me, mv::sound_t, 0);
}

void Falling(CompiledFrame& f, const Kind& kind) {
    QBObjectBase* me = f.self;
    f.line(21);
    // Counted only in this state, so time spent rising does not bring the first sound nearer.
    MemberReal_Set(me, mv::sound_t, MemberReal(me, mv::sound_t) + 1);
    f.line(22);
    MemberReal_Set(me, mv::yspd, MemberReal(me, mv::yspd) + MemberReal(me, mv::grav));
    f.line(23);
    // The spin follows the sign of xspd: a speed of 0.5 turns the piece 2 degrees a step, and a
    // bounce that changes xspd changes the spin with it.
    MemberReal_Set(me, mv::image_angle, MemberReal(me, mv::image_angle) + 4 * MemberReal(me, mv::xspd));
    f.line(24);
    Bounce(f, kind);
    f.line(25);
    Local height;
    BuiltinGlobal_Get(mv::room_height, height);
    if (Above(MemberReal(me, mv::y), height.Real() + kBelowRoom))
        Remove(f);
}

void Resting(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(26);
    // From an alpha of 1 this gives 0.975, 0.95 and so on, reaching 0 in the 40th step.
    const double alpha = MemberReal(me, mv::image_alpha) - kFade;
    MemberReal_Set(me, mv::image_alpha, alpha);
    if (AtMost(alpha, 0)) Remove(f);
}

void Rising(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    f.line(27);
    // A launch speed of -1 with grav 0.05 lasts about 20 steps. With the yspd of 0 set in Create,
    // the first Step already switches to falling.
    const double yspd = MemberReal(me, mv::yspd) + MemberReal(me, mv::grav);
    MemberReal_Set(me, mv::yspd, yspd);
    if (AtLeast(yspd, 0)) SetState(me, kFalling);
}

}  // namespace

void Create(CompiledFrame& f, double depth) {
    QBObjectBase* me = f.self;
    Local angle;
    f.line(1);
    MemberReal_Set(me, mv::image_speed, 0);
    MemberReal_Set(me, mv::image_index, 0);
    Builtin(f, bi::irandom, &angle.v, 360.0);
    Member_Set(me, mv::image_angle, angle);
    MemberReal_Set(me, mv::depth, depth);
    SetState(me, kRising);
    MemberReal_Set(me, mv::xspd, 0);
    MemberReal_Set(me, mv::yspd, 0);
    MemberReal_Set(me, mv::grav, 0.05);
    MemberReal_Set(me, mv::sound_t, 0);
    SetFlag(me, mv::can_splash, true);
}

void Step(CompiledFrame& f, const Kind& kind) {
    QBObjectBase* me = f.self;
    f.line(1);
    // The move uses the speeds left by the previous step, so the state code below tests for blocks
    // at the new position.
    MemberReal_Set(me, mv::x, MemberReal(me, mv::x) + MemberReal(me, mv::xspd));
    MemberReal_Set(me, mv::y, MemberReal(me, mv::y) + MemberReal(me, mv::yspd));
    f.line(2);
    Local state;
    Member_Get(me, mv::state, state);
    if (Value_EqualsInt64(&state.v, kFalling))
        Falling(f, kind);
    else if (Value_EqualsInt64(&state.v, kResting))
        Resting(f);
    else
        Rising(f);
}

}  // namespace falling_piece
