// The locals objects of calls inside one interpreter run. A callee that has locals gets a
// locals object of its own; when its frame ends, the object goes back to the run as a
// spare for the run's next call with as many locals, instead of staying behind as garbage
// for the collector. A long run of calls then makes a handful of locals objects, not one a
// call.
//
// Reuse is sound because nothing but the run can refer to a callee's locals object: no
// instruction pushes it as a value (scope -7 only reads and writes variables inside it,
// and a with-block refuses -7), no built-in hands it out, the debugger reads it only while
// the run is held inside the frame, and the collector never runs inside a run. The checks
// below refuse an object whose shape changed all the same (a member map, a weak
// reference, a prototype or hook, other flags): such an object is left to the collector.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "code/object.h"

struct VMRun;

// Spares a run keeps at most; recursion deeper than this makes the rest anew.
constexpr size_t VM_SPARE_LOCALS_MAX = 64;

// A locals object of n unset slots (class text "Locals") for a call inside run: a spare
// of the run with exactly n slots when there is one, else a new one.
QBObjectBase* VM_TakeLocals(VMRun* run, int32_t n);
// The end of the frame that made locals (run's own, nothing else refers to it): its slots
// are released and unset, and it becomes a spare of the run. An object whose shape
// changed, or one past the spare limit, is left to the collector.
void VM_GiveBackLocals(VMRun* run, QBObjectBase* locals);
// True when locals still has the shape VM_TakeLocals gave it (n slots in a slot array,
// nothing more).
bool VM_LocalsReusable(const QBObjectBase* locals);
