// The rollback module's state: what the built-ins declared, the session, the players and
// the frame numbers. One record for the whole process; game thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "code/value.h"
#include "multiplayer/rollback_session.h"
#include "support/random.h"

// Session types.
enum RollbackSessionType : int32_t {
    ROLLBACK_SESSION_SINGLE = 0,
    ROLLBACK_SESSION_SYNC_TEST = 1,
    ROLLBACK_SESSION_MULTIPLAYER = 2,
    ROLLBACK_SESSION_NONE = 3,
};

// Other events of the rollback layer.
constexpr int32_t ROLLBACK_EVENT_START = 77;
constexpr int32_t ROLLBACK_EVENT_SCRIPT = 78;

struct PlayerInfo {
    int32_t playerId = 0;
    std::string name;
    std::string avatarUrl;
    int32_t avatarSprite = -1;
    std::string status;
    bool guest = false;
    std::string userId;
};

// The encoding of one value, at most 800 bytes.
struct PlayerPrefs {
    int32_t size = 0;
    bool valid = false;
    uint8_t data[ROLLBACK_MAX_PREFS] = {};
};

struct RollbackContext {
    bool needPlayers = true;
    bool firstStartFired = false;
    bool joined = false;
    bool resetRequested = false;
    bool connected = false;
    bool running = false;
    int32_t numPlayers = 0;
    std::map<int32_t, int32_t> playerInstances;  // player id -> instance id (-1 until made)
    std::map<int32_t, PlayerInfo> playerInfos;
    int32_t localPlayerId = -1;
    int32_t inputFrameDelay = -1;
    int32_t extraNetworkLatency = 0;
    int32_t randomSeed = 0;
    int32_t playerObject = -1;
    std::set<int32_t> latePlayers;
    std::string playerLayerName;
    int32_t sessionType = ROLLBACK_SESSION_NONE;
    bool displayEvents = true;
    bool randomInput = true;
    bool manualStart = false;
    bool lateJoin = false;
    bool prefsInUse = false;
    PlayerPrefs localPrefs;
    std::map<int32_t, PlayerPrefs> playerPrefs;
    int64_t frame = 0;
    int64_t eventId = 0;
    RValue eventParam{};  // an object value once an event fired; kept alive as a root
    std::unique_ptr<RollbackSession> session;
    int64_t resumeTime = 0;
    RandomState gameRandom{};
};

RollbackContext& Rollback_Context();
// The whole record to its start state (tests and shutdown).
void Rollback_ResetContextForTest();
// Replaces the event parameter (null object: none) keeping it alive.
void Rollback_SetEventParam(QBObjectBase* param);
// A new plain struct for event parameters.
QBObjectBase* Rollback_NewStruct();
// The preferences as the encoding of value (cut to 800 bytes: larger is refused, invalid).
PlayerPrefs PlayerPrefs_FromValue(const RValue* value);
// The value preferences hold (undefined when they cannot be read).
void PlayerPrefs_ToValue(const PlayerPrefs& prefs, RValue* out);

// Sets player_name, player_avatar_url, player_avatar_sprite, player_type and player_user_id
// on target from the player's info record; without one the name is "local player <id>" in
// a one-player game or a sync test, and otherwise "Failed to get user info for player_id
// %d." is raised (false).
bool Rollback_AddPlayerInfoMembers(QBObjectBase* target, int32_t playerId);

// Collision queries leave managed instances out while a session runs (and back in after).
void Rollback_OnStartGame();
void Rollback_OnLeaveGame();
// While set, random_set_seed and randomise refuse.
void Rollback_SetSeedLocked(bool locked);
bool Rollback_IsSeedLocked();
