/*
 * Stores curves in a growing table of pointers whose index is the curve's id, so a lookup by id is
 * a bounds check and one read, while searches by name or pointer walk the slots. Creation calls
 * SequenceObject_Keep, and removal or reset calls SequenceObject_Release. These paths must keep
 * count equal to the number of non-null slots, since creation relies on it to know that a free
 * slot exists.
 */
#include "timeline/anim_curve_manager.h"

#include <cstring>
#include <vector>

#include "timeline/anim_curve.h"

namespace {
struct CurveTable {
    std::vector<CAnimCurve*> slots;  // capacity entries; null marks an empty slot
    int32_t count = 0;
};

CurveTable& Table() {
    static CurveTable table;
    return table;
}
}  // namespace

namespace AnimCurveManager {

CAnimCurve* CreateCurve() {
    CurveTable& t = Table();
    if (t.count == static_cast<int32_t>(t.slots.size()))
        t.slots.resize(t.slots.empty() ? 1 : t.slots.size() * 2);
    // Ends inside the table because count was below the slot count or the resize just added nulls;
    // with slots 0 and 2 filled it stops at 1.
    size_t slot = 0;
    while (t.slots[slot] != nullptr) ++slot;
    auto* curve = new CAnimCurve();
    curve->id = static_cast<int32_t>(slot);
    t.slots[slot] = curve;
    ++t.count;
    SequenceObject_Keep(curve);
    return curve;
}

CAnimCurve* GetCurve(int32_t id) {
    const CurveTable& t = Table();
    if (id < 0 || static_cast<size_t>(id) >= t.slots.size()) return nullptr;
    return t.slots[static_cast<size_t>(id)];
}

void RemoveCurve(CAnimCurve* curve) {
    CurveTable& t = Table();
    for (CAnimCurve*& slot : t.slots) {
        // An empty slot also equals a null curve, so without the second test a null argument would
        // lower count for a slot that held nothing.
        if (slot != curve || curve == nullptr) continue;
        slot = nullptr;
        --t.count;
        SequenceObject_Release(curve);
        return;
    }
}

bool Contains(const CAnimCurve* curve) {
    if (curve == nullptr) return false;
    for (const CAnimCurve* slot : Table().slots)
        if (slot == curve) return true;
    return false;
}

int32_t Count() {
    return Table().count;
}

int32_t Capacity() {
    return static_cast<int32_t>(Table().slots.size());
}

}  // namespace AnimCurveManager

bool AnimCurve_Exists(int32_t id) {
    return AnimCurveManager::GetCurve(id) != nullptr;
}

int32_t AnimCurve_Find(const char* text) {
    if (text == nullptr) return -1;
    for (const CAnimCurve* curve : Table().slots)
        if (curve != nullptr && curve->name && std::strcmp(curve->name->c_str(), text) == 0) return curve->id;
    return -1;
}

const char* AnimCurve_Name(int32_t id) {
    const CAnimCurve* curve = AnimCurveManager::GetCurve(id);
    return curve != nullptr && curve->name ? curve->name->c_str() : nullptr;
}

void AnimCurve_ResetTable() {
    CurveTable& t = Table();
    for (CAnimCurve*& slot : t.slots) {
        if (slot != nullptr) SequenceObject_Release(slot);
        slot = nullptr;
    }
    // Drops to zero slots, so the next curve created gets id 0 again.
    t.slots.clear();
    t.count = 0;
}
