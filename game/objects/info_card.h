// What the artifact and skill information cards share: their states, the opening fade, the
// wait for confirm and the closing fade, and the text surface they draw once.
#pragma once

#include "objects/member_numbers.h"
#include "objects/post_process.h"

namespace info_card {

constexpr double kDepth = -1000;
constexpr int64_t kIdle = 24, kOpening = 27, kActive = 3, kClosing = 28;
constexpr double kConfirm = 16, kSndConfirm = 64, kFollowUpEvent = 36;
constexpr double kBackdrop = 210, kPlate = 9, kPlateFrame = 256, kPanel = 71, kFrame = 145;
constexpr double kDark = 1967879, kWhite = 16777215, kNameColour = 46076;

inline int64_t State(QBObjectBase* me) {
    return static_cast<int64_t>(MemberReal(me, mv::state));
}
inline void SetState(QBObjectBase* me, int64_t state) {
    Local v;
    Value_SetInt64(&v.v, state);
    Member_Set(me, mv::state, v);
}

// The Create values both cards share: on top, transparent, idle, no surface.
inline void Start(QBObjectBase* me) {
    MemberReal_Set(me, mv::depth, kDepth);
    MemberReal_Set(me, mv::image_alpha, 0);
    SetState(me, kIdle);
    MemberReal_Set(me, mv::surf, -1);
}

inline bool Near(double a, double b, double tolerance) {
    return !post_process::Less(a, b - tolerance) && !post_process::Greater(a, b + tolerance);
}

// One step of the card: opening eases in (90 steps from 0), active waits for a confirm press
// (a press while opening is lost), closing fades by 0.91 a step. True in the step in which the
// closing fade ends: the caller finishes the card.
inline bool StepCard(CompiledFrame& f) {
    QBObjectBase* me = f.self;
    switch (State(me)) {
    case kOpening: {
        f.line(1);
        const double alpha = MemberReal(me, mv::image_alpha);
        const double now = alpha + (1 - alpha) * 0.05;
        MemberReal_Set(me, mv::image_alpha, now);
        if (Near(now, 1, 0.01)) {
            SetState(me, kActive);
            MemberReal_Set(me, mv::image_alpha, 1);
        }
        return false;
    }
    case kActive: {
        f.line(2);
        Local pressed;
        Script(f, qvl_Script_key_press, &pressed.v, kConfirm);
        if (!pressed.Truthy()) return false;
        Script(f, qvl_Script_sfx_play, nullptr, kSndConfirm, 0.66, 1.25);
        SetState(me, kClosing);
        return false;
    }
    case kClosing: {
        f.line(3);
        const double now = MemberReal(me, mv::image_alpha) * 0.91;
        MemberReal_Set(me, mv::image_alpha, now);
        return Near(now, 0, 0.01);
    }
    default:
        return false;
    }
}

inline bool SurfaceExists(CompiledFrame& f, const SlotRef& var) {
    Local surface, exists;
    Member_Get(f.self, var, surface);
    Builtin(f, bi::surface_exists, &exists.v, surface);
    return exists.Truthy();
}

// The text surface made when missing and drawn into, cleared to the dark tint at the given
// alpha; false when the device gives no surface or target (the card then shows no text).
inline bool BeginSurface(CompiledFrame& f, double w, double h, double clearAlpha) {
    Local surface, set;
    if (!SurfaceExists(f, mv::surf)) {
        Builtin(f, bi::surface_create, &surface.v, w, h);
        Member_Set(f.self, mv::surf, surface);
    }
    if (!SurfaceExists(f, mv::surf)) return false;
    Builtin(f, bi::surface_set_target, &set.v, *Member_Get(f.self, mv::surf, surface));
    if (!set.Truthy()) return false;
    Builtin(f, bi::draw_clear_alpha, nullptr, kDark, clearAlpha);
    Builtin(f, bi::draw_set_alpha, nullptr, 1.0);
    return true;
}

}  // namespace info_card
