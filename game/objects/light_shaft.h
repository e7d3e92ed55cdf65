// The corners of a volumetric light shaft (o_rm_light_volumetric) as the shaft's own events
// keep them, for the darkness layer and the main controller's activation pass.
#pragma once

#include "qvl.h"

// xs := the shaft's `xx` (x of its corners: top left, top right, bottom left, bottom right)
// and ys := its `qb` (their y). False when the shaft keeps no such arrays of four numbers
// (its Create sets them): it then has no shape to draw or to test.
inline bool ShaftCorners(QBObjectBase* shaft, double xs[4], double ys[4]) {
    const auto read = [shaft](const SlotRef& var, double out[4]) {
        Local v;
        if (!Object_GetVar(shaft, var.id, ARRAY_NO_INDEX, &v.v) || Value_Kind(&v.v) != VALUE_ARRAY ||
            v.v.arr->length < 4)
            return false;
        for (int32_t i = 0; i < 4; ++i) {
            const RValue& e = v.v.arr->elements[i];
            const uint32_t kind = Value_Kind(&e);
            if (kind != VALUE_NUMBER && kind != VALUE_INT32 && kind != VALUE_INT64) return false;
            out[i] = Value_AsReal(&e);
        }
        return true;
    };
    return read(mv::xx, xs) && read(mv::qb, ys);
}
