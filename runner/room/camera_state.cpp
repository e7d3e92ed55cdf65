// Cameras in a saved game: one record per camera, and the manager's slot table of them.
#include "room/camera.h"
#include "room/layer_saved_io.h"

// The most camera slots a saved game may name (a damaged count or id is refused, not grown to).
constexpr int32_t kMaxSavedCameraSlots = 1 << 16;

// A script as saved: -1 for a method, else its integer value.
static int32_t SavedScript(const RValue& script) {
    if (Value_Kind(&script) == VALUE_OBJECT) return -1;
    return Value_GetInt32(&script);
}

static void WriteMatrix(SavedWriter& w, const Matrix4& m) {
    for (float f : m.m) w.F32(f);
}

static Matrix4 ReadMatrix(SavedReader& r) {
    Matrix4 m;
    for (float& f : m.m) f = r.F32();
    return m;
}

bool CCamera::Serialise(IBuffer* buffer) const {
    if (buffer == nullptr) return false;
    SavedWriter w(buffer);
    w.S32(id_);
    for (const Matrix4* m : {&projection_, &view_, &viewProjection_, &inverseProjection_, &inverseView_,
                             &inverseViewProjection_})
        WriteMatrix(w, *m);
    for (float f : {viewX_, viewY_, viewWidth_, viewHeight_, speedX_, speedY_, borderX_, borderY_, angle_})
        w.F32(f);
    w.S32(target_);
    w.S32(SavedScript(beginScript_));
    w.S32(SavedScript(endScript_));
    w.S32(SavedScript(updateScript_));
    w.Bool(is2D_);
    w.Bool(dirty_);
    return w.ok();
}

bool CCamera::Deserialise(IBuffer* buffer) {
    if (buffer == nullptr) return false;
    SavedReader r(buffer);
    id_ = r.S32();
    for (Matrix4* m : {&projection_, &view_, &viewProjection_, &inverseProjection_, &inverseView_,
                       &inverseViewProjection_})
        *m = ReadMatrix(r);
    for (float* f :
         {&viewX_, &viewY_, &viewWidth_, &viewHeight_, &speedX_, &speedY_, &borderX_, &borderY_, &angle_})
        *f = r.F32();
    target_ = r.S32();
    // Saved scripts come back as numbers: a method saved as -1 comes back as no script.
    for (RValue* script : {&beginScript_, &endScript_, &updateScript_}) {
        Value_Destroy(script);
        Value_InitReal(script, r.S32());
    }
    is2D_ = r.Bool();
    dirty_ = r.Bool();
    return r.ok();
}

bool CCameraManager::Serialise(IBuffer* buffer) const {
    if (buffer == nullptr) return false;
    // Only the slots up to the last camera are written: the table grows past its highest id,
    // and writing that spare room would give a count that loading refuses.
    int32_t used = GetCapacity();
    while (used > 0 && table_[used - 1] == nullptr) --used;
    SavedWriter w(buffer);
    w.S32(used);
    bool ok = w.ok();
    for (int32_t index = 0; index < used; ++index) {
        const std::unique_ptr<CCamera>& camera = table_[index];
        SavedWriter slot(buffer);
        slot.S32(camera != nullptr ? 1 : 0);
        ok = slot.ok() && ok;
        if (camera != nullptr) ok = camera->Serialise(buffer) && ok;
    }
    return ok;
}

bool CCameraManager::Deserialise(IBuffer* buffer) {
    const auto destroyEvery = [this] {
        for (int32_t slot = 0; slot < GetCapacity(); ++slot)
            if (table_[slot] != nullptr) DestroyCamera(table_[slot]->GetID());
    };
    destroyEvery();
    if (buffer == nullptr) return false;
    SavedReader r(buffer);
    const int32_t count = r.S32();
    if (!r.ok() || count < 0 || count > kMaxSavedCameraSlots) return false;
    for (int32_t slot = 0; slot < count; ++slot) {
        const bool present = r.Bool();
        auto camera = std::make_unique<CCamera>();
        camera->Reset();
        if (!r.ok() || (present && (!camera->Deserialise(buffer) || camera->GetID() < -1 ||
                                    camera->GetID() >= kMaxSavedCameraSlots))) {
            // A cut-short table leaves no half of it behind.
            destroyEvery();
            return false;
        }
        if (!present) continue;
        const int32_t id = camera->GetID();
        InsertCamera(std::move(camera), id);
    }
    return true;
}
