/*
 * Holds the process-wide rollback record, made on first use, and the operations that must change
 * something outside it as well. Setting an event parameter also moves its garbage collector root,
 * so pointer and root stay in step. Preferences pass through the single-value writer and reader,
 * between script values and a fixed byte record. The seed lock lives in the global
 * RandomSeedReadOnly, not in the record.
 */
#include "multiplayer/rollback_context.h"

#include <cstring>

#include "code/gc.h"
#include "code/gc_roots.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "function/function_math.h"
#include "multiplayer/rollback_deserialize.h"
#include "multiplayer/rollback_serialize.h"
#include "object/collision_tree.h"

namespace {

// Keeps the event parameter alive while the context holds it.
class EventParamRoot {
public:
    // Releases the old object before taking the new one, so this class holds at most one root.
    // Null only releases.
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
    // Replacing the record would drop the pointer but not its root, so the root is let go first.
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

// Nothing here registers the struct as a root; Rollback_SetEventParam does that.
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
    // Set only after both checks, so a refused value returns with valid false and size 0.
    prefs.valid = true;
    prefs.size = static_cast<int32_t>(out.Bytes().size());
    std::memcpy(prefs.data, out.Bytes().data(), out.Bytes().size());
    return prefs;
}

void PlayerPrefs_ToValue(const PlayerPrefs& prefs, RValue* out) {
    Value_SetUndefined(out);
    // Keeps the reader inside the array whatever the record says: a size of 900 is read as 800,
    // and -3 as 0.
    const int32_t size =
        prefs.size < 0 ? 0 : (prefs.size > ROLLBACK_MAX_PREFS ? ROLLBACK_MAX_PREFS : prefs.size);
    RollbackReader in(prefs.data, static_cast<size_t>(size));
    std::string error;
    // A failed read may have filled part of the output, so it is set back to undefined.
    if (!Rollback_ReadSingleValue(in, out, &error)) Value_SetUndefined(out);
}

bool Rollback_AddPlayerInfoMembers(QBObjectBase* target, int32_t playerId) {
    const RollbackContext& c = Rollback_Context();
    const auto found = c.playerInfos.find(playerId);
    const bool fallback = c.numPlayers == 1 || c.sessionType == ROLLBACK_SESSION_SYNC_TEST;
    if (found == c.playerInfos.end() && !fallback) {
        Runtime_Error("Failed to get user info for player_id %d.", playerId);
        return false;
    }
    // A player without a record has no avatar, type or user id of its own.
    const PlayerInfo none;
    // Refers to the default record when none is found, which gives avatar sprite -1 and type
    // "User".
    const PlayerInfo& record = found != c.playerInfos.end() ? found->second : none;
    const std::string name =
        found != c.playerInfos.end() ? record.name : "local player " + std::to_string(playerId);
    target->AddString("player_name", name.c_str(), 0);
    target->AddString("player_avatar_url", record.avatarUrl.c_str(), 0);
    target->AddReal("player_avatar_sprite", record.avatarSprite, 0);
    target->AddString("player_type", record.guest ? "Guest" : "User", 0);
    target->AddString("player_user_id", record.userId.c_str(), 0);
    return true;
}

void Rollback_OnStartGame() {
    // The flag changes before the rebuild, here and on leaving, so the tree is rebuilt under the
    // new state.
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
