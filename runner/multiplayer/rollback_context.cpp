#include "multiplayer/rollback_context.h"

#include <cstring>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/object.h"
#include "code/struct.h"
#include "function/function_math.h"
#include "multiplayer/rollback_deserialize.h"
#include "multiplayer/rollback_serialize.h"
#include "object/collision_tree.h"

namespace {

// Keeps the event parameter alive while the context holds it.
class EventParamRoot {
public:
    void Hold(QBObjectBase* object) {
        if (held_ != nullptr) GCRoots_Unregister(held_);
        held_ = object;
        if (held_ != nullptr) GCRoots_Register(held_);
    }

private:
    QBObjectBase* held_ = nullptr;
};

EventParamRoot& ParamRoot() {
    static EventParamRoot root;
    return root;
}

}  // namespace

RollbackContext& Rollback_Context() {
    static RollbackContext context;
    return context;
}

void Rollback_ResetContextForTest() {
    ParamRoot().Hold(nullptr);
    Rollback_Context() = RollbackContext{};
    RandomSeedReadOnly = false;
}

void Rollback_SetEventParam(QBObjectBase* param) {
    RollbackContext& c = Rollback_Context();
    ParamRoot().Hold(param);
    c.eventParam.obj = param;
    c.eventParam.flags = 0;
    c.eventParam.kind = VALUE_OBJECT;
}

QBObjectBase* Rollback_NewStruct() {
    RValue value{};
    Value_InitUndefined(&value);
    Struct_Create(&value);
    Object_InitPlainStruct(&value);
    return value.obj;
}

PlayerPrefs PlayerPrefs_FromValue(const RValue* value) {
    PlayerPrefs prefs;
    RollbackWriter out;
    if (!Rollback_WriteSingleValue(out, value)) return prefs;
    // An encoding larger than the record is refused rather than cut.
    if (out.Bytes().size() > static_cast<size_t>(ROLLBACK_MAX_PREFS)) return prefs;
    prefs.valid = true;
    prefs.size = static_cast<int32_t>(out.Bytes().size());
    std::memcpy(prefs.data, out.Bytes().data(), out.Bytes().size());
    return prefs;
}

void PlayerPrefs_ToValue(const PlayerPrefs& prefs, RValue* out) {
    Value_SetUndefined(out);
    const int32_t size =
        prefs.size < 0 ? 0 : (prefs.size > ROLLBACK_MAX_PREFS ? ROLLBACK_MAX_PREFS : prefs.size);
    RollbackReader in(prefs.data, static_cast<size_t>(size));
    std::string error;
    if (!Rollback_ReadSingleValue(in, out, &error)) Value_SetUndefined(out);
}

void Rollback_OnStartGame() {
    Collision_RollbackActive = true;
    Collision_RebuildTree(false);
}

void Rollback_OnLeaveGame() {
    Collision_RollbackActive = false;
    Collision_RebuildTree(false);
}

void Rollback_SetSeedLocked(bool locked) {
    RandomSeedReadOnly = locked;
}

bool Rollback_IsSeedLocked() {
    return RandomSeedReadOnly;
}
