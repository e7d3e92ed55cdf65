/*
 * Puts the rollback layer within reach of scripts: the handlers read their arguments, check the
 * state in the shared RollbackContext, then change it or call its session. The order of calls
 * matters. Choices such as manual start, inputs and preferences are stored first; creating or
 * joining a game sets joined, after which several of those handlers raise an error. Creating a
 * sync test or single player game makes the session, installs Rollback_Tick as the tick hook and
 * registers the players. Player input and info can be read only while running is set.
 */
#include "multiplayer/rollback_builtins.h"

#include <cstring>

#include "code/argument_check.h"
#include "code/console.h"
#include "code/object.h"
#include "code/script_error.h"
#include "code/struct.h"
#include "code/value.h"
#include "function/function_file.h"
#include "function/function_registry.h"
#include "multiplayer/rollback_context.h"
#include "multiplayer/rollback_input.h"
#include "multiplayer/rollback_listener.h"
#include "multiplayer/rollback_protection.h"
#include "multiplayer/rollback_tick.h"
#include "object/instance.h"
#include "run/tick.h"
#include "sprite/sprite.h"
#include "sprite/sprite_circle_image.h"
#include "variable/builtin_variable.h"

namespace {

// Built on the first call and returned by reference, so F_CreateGame can replace the host by
// assigning to the result.
std::string& ApiHost() {
    static std::string host = "api.kilnworks.net";
    return host;
}

RollbackContext& C() {
    return Rollback_Context();
}

// An argument passed as undefined counts as left out. The count and pointer tests come first, so a
// missing argument is never looked at.
bool Given(int argc, const RValue* args, int index) {
    return argc > index && args != nullptr && Value_Kind(&args[index]) != VALUE_UNDEFINED;
}

// The define and use built-ins refuse once a game was created or joined.
bool RefuseWhenJoined(const char* name) {
    // True means the error was already raised, so a caller must stop without changing the context.
    if (!C().joined) return false;
    Runtime_Error("%s must be called before rollback_create_game and rollback_join_game.", name);
    return true;
}

void SetBool(RValue* result, bool value) {
    Value_SetBool(result, value ? 1 : 0);
}

// The flag is handed to the session when StartSyncTest or StartSinglePlayer makes it, so a change
// after that point would not reach it; hence the refusal.
void F_UseManualStart(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    if (!RefuseWhenJoined("rollback_use_manual_start")) C().manualStart = true;
}

void F_UseLateJoin(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    if (!RefuseWhenJoined("rollback_use_late_join")) C().lateJoin = true;
}

void F_Chat(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    // Only the multiplayer type has to be connected first; a sync test or single player game
    // passes this test with connected still false.
    if (C().sessionType == ROLLBACK_SESSION_MULTIPLAYER && !C().connected) {
        Runtime_Error(
            "Could not call rollback_chat before fully connected to the game. Try waiting for the "
            "rollback_game_info "
            "event.");
        return;
    }
    (void)Arg_GetString(args, 0);
    if (Given(argc, args, 1)) (void)Arg_GetInt32(args, 1);
}

void F_UsePlayerPrefs(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (RefuseWhenJoined("rollback_use_player_prefs")) return;
    C().prefsInUse = true;
    // Without an argument the feature is switched on but localPrefs keeps what it had. While that
    // is not valid, the start functions set no default preferences.
    if (Given(argc, args, 0)) C().localPrefs = PlayerPrefs_FromValue(&args[0]);
}

void F_SetPlayerPrefs(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    RollbackContext& c = C();
    if (!c.prefsInUse) {
        Runtime_Error("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
        return;
    }
    // Preferences can change up to the moment the game runs, which is later than the joined limit
    // the define built-ins keep.
    if (c.running) {
        Runtime_Error("rollback_set_player_prefs has to be called before rollback_start_game.");
        return;
    }
    // Stands in for a missing argument, so PlayerPrefs_FromValue always gets a real value to
    // encode.
    RValue undefined{};
    Value_InitUndefined(&undefined);
    const PlayerPrefs record = PlayerPrefs_FromValue(argc > 0 ? &args[0] : &undefined);
    // With no session yet, or a multiplayer one not connected, the record is parked in localPrefs,
    // from where StartSyncTest and StartSinglePlayer pass it on. Otherwise it goes straight to the
    // session and localPrefs stays unchanged.
    if ((c.sessionType == ROLLBACK_SESSION_MULTIPLAYER && !c.connected) || c.session == nullptr) {
        c.localPrefs = record;
        return;
    }
    if (c.session->SetLocalPrefs(record.data, record.size) != ROLLBACK_OK)
        Runtime_Error("rollback_set_player_prefs failed to set the preferences.");
}

void F_GetPlayerPrefs(RValue* result, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    RollbackContext& c = C();
    if (!c.prefsInUse) {
        Runtime_Error("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
        return;
    }
    // Without an argument the local player is meant, whose id is -1 until a start function sets it
    // to 0.
    const int32_t player = Given(argc, args, 0) ? Arg_GetInt32(args, 0) : c.localPlayerId;
    // Before the connection the local player's own preferences are answered from the parked copy,
    // as they may not be in playerPrefs yet.
    if (c.sessionType == ROLLBACK_SESSION_MULTIPLAYER && !c.connected && player == c.localPlayerId &&
        c.localPrefs.valid) {
        PlayerPrefs_ToValue(c.localPrefs, result);
        return;
    }
    // Uses find rather than the index operator, so asking for an unknown player adds no empty
    // record. Such a player, or one whose record is not valid, gives undefined.
    const auto found = c.playerPrefs.find(player);
    if (found != c.playerPrefs.end() && found->second.valid)
        PlayerPrefs_ToValue(found->second, result);
    else
        Value_SetUndefined(result);
}

void F_DefinePlayer(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    RollbackContext& c = C();
    const int32_t object = Arg_GetInt32(args, 0);
    // Naming the same object again is allowed after joining. With playerObject 5, a later call
    // with 5 goes through while one with 6 raises the error and leaves both the object and the
    // layer name alone.
    if (c.joined && object != c.playerObject) {
        Runtime_Error(
            "rollback_define_player must be called before rollback_create_game and rollback_join_game.");
        return;
    }
    // A second argument that is not a string is ignored and the earlier layer name stays.
    if (argc > 1 && Value_Kind(&args[1]) == VALUE_STRING) c.playerLayerName = Arg_GetString(args, 1);
    c.playerObject = object;
}

// The kind is tested before obj is read, since the pointer has meaning only for an object value.
// When this is false, the two define input handlers do nothing and raise no error.
bool HoldsObject(int argc, const RValue* args, int index) {
    return argc > index && Value_Kind(&args[index]) == VALUE_OBJECT && args[index].obj != nullptr;
}

void F_DefineInput(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (RefuseWhenJoined("rollback_define_input")) return;
    if (HoldsObject(argc, args, 0)) Rollback_DefineInput(args[0].obj);
}

void F_DefineMockInput(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    if (RefuseWhenJoined("rollback_define_mock_input")) return;
    if (HoldsObject(argc, args, 1)) Rollback_DefineMockInput(Arg_GetInt32(args, 0), args[1].obj);
}

// There is no joined test here: the delay may change during a game, and a live session is told at
// once. F_DefineExtraNetworkLatency and F_UseRandomInput follow the same pattern.
void F_DefineInputFrameDelay(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    C().inputFrameDelay = Arg_GetInt32(args, 0);
    if (C().session != nullptr) C().session->SetInputFrameDelay(C().inputFrameDelay);
}

void F_DefineExtraNetworkLatency(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    C().extraNetworkLatency = Arg_GetInt32(args, 0);
    if (C().session != nullptr) C().session->SetExtraLatency(C().extraNetworkLatency);
}

// Offers a text to the on-screen notice; this platform shows none.
void OfferNotice(const char*) {}

// Creates the record on first use or refills an existing one. Every field is overwritten except
// avatarSprite, which must survive so that its sprite can be reused.
void AddPlayerInfo(int32_t playerId, bool guest) {
    PlayerInfo& info = C().playerInfos[playerId];
    info.playerId = playerId;
    info.name = "player " + std::to_string(playerId);
    info.avatarUrl.clear();
    info.status = "JOINED";
    info.guest = guest;
    info.userId.clear();
    // An update draws into the player's sprite again rather than taking a new slot.
    if (Sprite_Get(info.avatarSprite) == nullptr) info.avatarSprite = Sprite_AddEmpty();
    // Without a graphics device the sprite stays empty (it still counts as a picture).
    Sprite_MakeCircleImage(info.avatarSprite);
}

// Makes one session that plays all the players on this machine. The session is started before
// anything else is set on it, and player 0 is the local one while the others are entered as
// guests.
void StartSyncTest(RollbackContext& c) {
    OutputConsole_Printf("Starting in local synctest mode, all events will fire twice.\n");
    if (c.displayEvents) OfferNotice("Starting in local synctest mode, all events will fire twice.");
    c.session = std::make_unique<RollbackSession>();
    c.session->StartSyncTest(&Rollback_Listener(), c.numPlayers, Rollback_InputSize(), c.manualStart,
                             c.prefsInUse);
    c.session->SetRandomInput(c.randomInput);
    Run_SetTickHook(Rollback_Tick);
    // Done for a sync test only; StartSinglePlayer does not make this call.
    Rollback_SetActive(1);
    c.localPlayerId = 0;
    for (int32_t i = 0; i < c.numPlayers; ++i) {
        AddPlayerInfo(i, i != 0);
        // Player ids count from 0 but the registered numbers count from 1. With three players the
        // pairs are {0, 1}, {1, 2} and {1, 3}, the leading 0 marking the local player.
        c.session->RegisterPlayer(RollbackPlayer{i != 0 ? 1 : 0, i + 1}, nullptr);
        // Each player gets a copy of the same local preferences, so a sync test has a value for
        // every id without further calls.
        if (c.localPrefs.valid &&
            c.session->SetPlayerPrefs(c.localPrefs.data, c.localPrefs.size, i) != ROLLBACK_OK) {
            Runtime_Error("rollback_create_game failed to set the default player preferences.");
            return;
        }
    }
}

// Same sequence as StartSyncTest for a single player with id 0, but the preferences go in through
// SetLocalPrefs, which needs no player id.
void StartSinglePlayer(RollbackContext& c) {
    OutputConsole_Printf("Starting in single player mode.\n");
    if (c.displayEvents) OfferNotice("Starting in single player mode.");
    c.session = std::make_unique<RollbackSession>();
    c.session->StartSinglePlayer(&Rollback_Listener(), c.manualStart, c.prefsInUse);
    Run_SetTickHook(Rollback_Tick);
    c.localPlayerId = 0;
    AddPlayerInfo(0, false);
    c.session->RegisterPlayer(RollbackPlayer{0, 1}, nullptr);
    if (c.localPrefs.valid && c.session->SetLocalPrefs(c.localPrefs.data, c.localPrefs.size) != ROLLBACK_OK)
        Runtime_Error("rollback_create_game failed to set the default player preferences.");
}

// Switches the module into game state, reads the arguments, then picks the session type and starts
// it. With (2) the result is a sync test for two, with (1, false) a single player game, and with
// (2, false) the multiplayer type, which raises an error here and makes no session.
void F_CreateGame(RValue*, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    RollbackContext& c = C();
    Rollback_SetProtection(true);
    Rollback_OnStartGame();
    c.joined = true;
    Rollback_SetSeedLocked(true);
    // The cast to CInstance is valid only for an object of the instance kind, so that test has to
    // come before the flags are read. An unmanaged caller gets a warning, not a refusal.
    const bool managed = self != nullptr && self->objectKind == OBJECT_KIND_INSTANCE &&
                         (static_cast<CInstance*>(self)->instanceFlags & INSTANCE_FLAG_MANAGED) != 0;
    if (!managed)
        OutputConsole_Printf(
            "Warning: Function rollback_create_game is called from an unmanaged instance.\n");
    const std::string env = CommandLine_GetOption("api_env");
    // Stored for good, so Rollback_ApiHost returns the replacement from here on.
    if (!env.empty()) ApiHost() = env;
    const int32_t players = Arg_GetInt32(args, 0);
    if (players < 1 || players > 4) {
        Runtime_Error("rollback_create_game, number of players set to %d but must be in the range 1 to 4.",
                      players);
        return;
    }
    c.numPlayers = players;
    // Leaving the second argument out, or passing undefined, selects the sync test. A script has
    // to pass false to get a real game.
    const bool syncTest = argc < 2 || Value_Kind(&args[1]) == VALUE_UNDEFINED || Arg_GetBool(args, 1);
    c.sessionType = syncTest ? ROLLBACK_SESSION_SYNC_TEST
                             : (players == 1 ? ROLLBACK_SESSION_SINGLE : ROLLBACK_SESSION_MULTIPLAYER);
    if (argc > 2 && Value_Kind(&args[2]) != VALUE_UNDEFINED) (void)Arg_GetString(args, 2);
    // Has to come before the session starts, because StartSyncTest passes Rollback_InputSize() to
    // it.
    Rollback_DefaultInputMap();
    if (c.sessionType == ROLLBACK_SESSION_SYNC_TEST) {
        StartSyncTest(c);
    } else if (c.sessionType == ROLLBACK_SESSION_MULTIPLAYER) {
        Runtime_Error(
            "rollback_create_game: multiplayer rollback games are only supported on the browser build "
            "target.");
    } else {
        StartSinglePlayer(c);
    }
}

// Answers false in every case and makes no session. It still sets joined and locks the seed, so
// the define built-ins refuse afterwards.
void F_JoinGame(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    SetBool(result, false);
    Rollback_SetProtection(true);
    Rollback_OnStartGame();
    C().joined = true;
    Rollback_SetSeedLocked(true);
    OutputConsole_Printf(
        "Warning: multiplayer rollback games can only be joined on the browser build target.\n");
}

void F_StartGame(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // Without a session, or when the game already runs, the call does nothing, so repeating it is
    // harmless.
    if (C().session != nullptr && !C().running) C().session->StartGame();
}

// Undoes the protection and the collision state at once, but only asks for the reset: the session,
// joined and the seed lock are left as they are here.
void F_LeaveGame(RValue*, QBObjectBase*, QBObjectBase*, int, RValue*) {
    Rollback_SetProtection(false);
    Rollback_OnLeaveGame();
    C().resetRequested = true;
    C().running = false;
}

// The player id of a get built-in: the argument, else the calling instance's player_id.
bool PlayerIdOf(QBObjectBase* self, int argc, RValue* args, const char* name, int32_t* playerId) {
    if (Given(argc, args, 0)) {
        *playerId = Arg_GetInt32(args, 0);
        return true;
    }
    // Lets a script on a player's instance call the built-in without an argument. A null self or
    // an unset variable counts as no id and raises the error.
    RValue* cell = self != nullptr ? self->FindVarRefByName("player_id") : nullptr;
    if (cell == nullptr || Value_Kind(cell) == VALUE_UNSET) {
        Runtime_Error("Could not find player_id on this instance, you need to pass it in to %s().", name);
        return false;
    }
    *playerId = static_cast<int32_t>(Value_AsReal(cell));
    // The real value was cut to a whole number, so 2.7 would name player 2.
    return true;
}

void F_GetInput(RValue* result, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    if (!C().running) {
        Runtime_Error("Do not read player input before the game has started. Call to rollback_get_input().");
        return;
    }
    int32_t player = 0;
    if (PlayerIdOf(self, argc, args, "rollback_get_input", &player))
        Rollback_GetInput(player, C().sessionType == ROLLBACK_SESSION_SYNC_TEST, result);
}

// The struct is made before the range test, so a bad id leaves an empty struct in the result
// besides raising the error. With two players, ids 0 and 1 pass.
void GetPlayerInfo(int32_t player, RValue* result) {
    const RollbackContext& c = C();
    Struct_Create(result);
    QBObjectBase* info = result->obj;
    if (player < 0 || player >= c.numPlayers) {
        Runtime_Error("Info player_id %d is out of range.", player);
        return;
    }
    Rollback_AddPlayerInfoMembers(info, player);
}

void F_GetInfo(RValue* result, QBObjectBase* self, QBObjectBase*, int argc, RValue* args) {
    if (!C().running) {
        Runtime_Error("Do not read player info before the game has started. Call to rollback_get_info().");
        return;
    }
    int32_t player = 0;
    if (PlayerIdOf(self, argc, args, "rollback_get_info", &player)) GetPlayerInfo(player, result);
}

void F_UseRandomInput(RValue*, QBObjectBase*, QBObjectBase*, int, RValue* args) {
    C().randomInput = Arg_GetBool(args, 0);
    if (C().session != nullptr) C().session->SetRandomInput(C().randomInput);
}

void F_DisplayEvents(RValue*, QBObjectBase*, QBObjectBase*, int argc, RValue* args) {
    C().displayEvents = Given(argc, args, 0) ? Arg_GetBool(args, 0) : true;
}

void F_SyncOnFrame(RValue* result, QBObjectBase*, QBObjectBase*, int, RValue*) {
    // The null test comes first, so without a session the answer is false and nothing is marked.
    SetBool(result, C().session != nullptr && C().session->MarkSyncFrame(false) == ROLLBACK_OK);
}

// ---- Variables ---------------------------------------------------------------------------

bool GetCurrentFrame(CInstance*, int32_t, RValue* out) {
    Value_InitInt64(out, C().frame);
    return true;
}
bool GetConfirmedFrame(CInstance*, int32_t, RValue* out) {
    // Without a session the answer is -1, which no frame counted from 0 can be.
    Value_InitInt64(out, C().session != nullptr ? C().session->GetConfirmedFrame() : -1);
    return true;
}
bool GetEventId(CInstance*, int32_t, RValue* out) {
    Value_InitInt64(out, C().eventId);
    return true;
}
bool GetEventParam(CInstance*, int32_t, RValue* out) {
    // The kind is VALUE_OBJECT even when no event has set a parameter; the pointer is null then.
    out->obj = Value_Kind(&C().eventParam) == VALUE_OBJECT ? C().eventParam.obj : nullptr;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    return true;
}
bool GetGameRunning(CInstance*, int32_t, RValue* out) {
    Value_InitBool(out, C().running);
    return true;
}
// Looks at the command line on each read, so the option takes effect here even before
// rollback_create_game has stored it in ApiHost().
bool GetApiServer(CInstance*, int32_t, RValue* out) {
    const std::string env = CommandLine_GetOption("api_env");
    Value_InitString(out, ("https://" + (env.empty() ? ApiHost() : env)).c_str());
    return true;
}

}  // namespace

// Matches by prefix from the first character, so "api_env" also finds an argument that begins with
// "api_environment". An argument such as "api_env=a=b" gives "a=b", because only the first equals
// sign splits it.
std::string CommandLine_GetOption(const char* key) {
    const size_t keyLength = std::strlen(key);
    for (int i = 1; i < File_ParameterCount(); ++i) {
        const std::optional<std::string> arg = File_ParameterString(i);
        if (!arg || arg->compare(0, keyLength, key) != 0) continue;
        const size_t equals = arg->find('=');
        // A matching argument without an equals sign does not end the search; a later one can
        // still supply the value.
        if (equals != std::string::npos) return arg->substr(equals + 1);
    }
    return std::string();
}

const std::string& Rollback_ApiHost() {
    return ApiHost();
}

void Rollback_RegisterFunctions() {
    struct Row {
        const char* name;
        BuiltinHandler handler;
        int32_t count;
    };
    static const Row kRows[] = {
        {"rollback_use_manual_start", F_UseManualStart, 0},
        {"rollback_use_late_join", F_UseLateJoin, 0},
        {"rollback_chat", F_Chat, 2},
        {"rollback_use_player_prefs", F_UsePlayerPrefs, 1},
        {"rollback_set_player_prefs", F_SetPlayerPrefs, 1},
        {"rollback_get_player_prefs", F_GetPlayerPrefs, 1},
        {"rollback_define_player", F_DefinePlayer, 1},
        {"rollback_define_input", F_DefineInput, 1},
        {"rollback_define_mock_input", F_DefineMockInput, 1},
        {"rollback_define_input_frame_delay", F_DefineInputFrameDelay, 1},
        {"rollback_define_extra_network_latency", F_DefineExtraNetworkLatency, 1},
        {"rollback_create_game", F_CreateGame, 1},
        {"rollback_join_game", F_JoinGame, 1},
        {"rollback_start_game", F_StartGame, 1},
        {"rollback_leave_game", F_LeaveGame, 1},
        {"rollback_get_input", F_GetInput, 1},
        {"rollback_get_info", F_GetInfo, 1},
        {"rollback_use_random_input", F_UseRandomInput, 1},
        {"rollback_display_events", F_DisplayEvents, 1},
        {"rollback_sync_on_frame", F_SyncOnFrame, 1},
    };
    // Rows are added from top to bottom, so a new row belongs at the end if the present ones are
    // to keep their places.
    for (const Row& row : kRows) Function_Add(row.name, row.handler, row.count);
}

void Rollback_RegisterVariables() {
    // The null last argument, the same for all of these variables, leaves them without a setter.
    Variable_AddBuiltin("rollback_current_frame", GetCurrentFrame, nullptr);
    Variable_AddBuiltin("rollback_confirmed_frame", GetConfirmedFrame, nullptr);
    Variable_AddBuiltin("rollback_event_id", GetEventId, nullptr);
    Variable_AddBuiltin("rollback_event_param", GetEventParam, nullptr);
    Variable_AddBuiltin("rollback_game_running", GetGameRunning, nullptr);
    Variable_AddBuiltin("rollback_api_server", GetApiServer, nullptr);
}
