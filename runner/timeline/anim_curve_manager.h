// The curve table (AnimCurveManager): every curve with an id, in slots that are reused
// lowest first. A curve in the table is kept alive by the object container; one taken out
// is left to the collector. Main thread only.
#pragma once

#include <cstdint>

struct CAnimCurve;

namespace AnimCurveManager {
// A new curve in the lowest empty slot (the table doubles when full, from 0 to 1); its id
// is the slot; kept alive while it is in the table.
CAnimCurve* CreateCurve();
// The curve in slot id, or null (outside the table or an empty slot).
CAnimCurve* GetCurve(int32_t id);
// Empties the slot that holds the curve and lets the collector have it; nothing for a
// curve in no slot.
void RemoveCurve(CAnimCurve* curve);
// Whether a slot holds the curve.
bool Contains(const CAnimCurve* curve);
// Occupied slots, and slots.
int32_t Count();
int32_t Capacity();
}  // namespace AnimCurveManager

// Whether id names a filled slot.
bool AnimCurve_Exists(int32_t id);
// The id of the first named curve, in slot order, whose name equals text byte for byte;
// -1 when none does.
int32_t AnimCurve_Find(const char* text);
// The name of the curve in slot id, or null (outside, empty or unnamed).
const char* AnimCurve_Name(int32_t id);
// Empties the table (data loading starts with no curves); the curves go to the collector.
void AnimCurve_ResetTable();
