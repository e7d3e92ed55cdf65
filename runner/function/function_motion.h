// The movement built-ins: motion_set, motion_add, move_towards_point, move_random,
// move_snap, move_wrap, move_contact_*, move_outside_*, move_bounce_* and move_and_collide.
// They move the calling instance (self); a self that is not an instance raises "current
// self is not an instance" (move_and_collide raises its own message). The game registrar
// registers the handlers.
//
// Main thread only.
#pragma once

#include "code/object.h"

struct RValue;

// The form of every handler here: BuiltinHandler without the pointer.
using MotionHandler = void(RValue* result, QBObjectBase* self, QBObjectBase* other, int argc, RValue* args);

// function_motion.cpp
MotionHandler F_MotionSet, F_MotionAdd, F_MoveTowardsPoint, F_MoveRandom, F_MoveSnap, F_MoveWrap,
    F_MoveContactSolid, F_MoveContactAll, F_MoveOutsideSolid, F_MoveOutsideAll, F_MoveBounceSolid,
    F_MoveBounceAll;
// function_move_collide.cpp
MotionHandler F_MoveAndCollide;
