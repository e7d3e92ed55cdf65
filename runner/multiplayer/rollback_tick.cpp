/*
 * Runs a rollback game's tick around one shared RollbackContext. Each tick polls the session, then
 * either steps the engine directly while the game isn't running, or submits the local input and
 * simulates a frame from the inputs the session returns. Completing a frame advances the counter,
 * carries out a pending room change and creates players that still need instances. Game logic
 * takes random numbers from the context's generator, drawing from the outside one. A requested
 * reset waits for the start of the next tick.
 */
#include "multiplayer/rollback_tick.h"

#include "code/console.h"
#include "code/gc.h"
#include "code/script_error.h"
#include "multiplayer/rollback_context.h"
#include "multiplayer/rollback_input.h"
#include "multiplayer/rollback_listener.h"
#include "multiplayer/rollback_protection.h"
#include "multiplayer/rollback_reference_check.h"
#include "object/event_dispatch.h"
#include "object/event_map.h"
#include "object/instance.h"
#include "object/object_table.h"
#include "platform/timing.h"
#include "room/layer.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/tick.h"
#include "support/random.h"

namespace {

int64_t s_lastTickStart = 0;

// Managed instances refuse changes for a scope, with the reason their errors quote.
class ManagedObjectGuard {
public:
    explicit ManagedObjectGuard(const char* reason) { Rollback_SetErrorText(reason); }
    ~ManagedObjectGuard() { Rollback_SetErrorText(nullptr); }
    ManagedObjectGuard(const ManagedObjectGuard&) = delete;
    ManagedObjectGuard& operator=(const ManagedObjectGuard&) = delete;

private:
    RollbackReadOnlyScope readOnly_;
};

// While it lives, the game's generator runs and the seed is locked; the generator of the
// rest of the tick (drawing) is put back afterwards.
class GameRandomScope {
public:
    GameRandomScope() {
        // The outside state has to be saved before the game's is loaded. The destructor mirrors
        // this, so the sequence continues in the next scope from where this one left gameRandom.
        Random_SaveState(&outside_);
        Random_RestoreState(&Rollback_Context().gameRandom);
        Rollback_SetSeedLocked(true);
    }
    ~GameRandomScope() {
        Rollback_SetSeedLocked(false);
        Random_SaveState(&Rollback_Context().gameRandom);
        Random_RestoreState(&outside_);
    }
    GameRandomScope(const GameRandomScope&) = delete;
    GameRandomScope& operator=(const GameRandomScope&) = delete;

private:
    RandomState outside_{};
};

// Runs before the instance's Pre-Create and Create events, so both can read these variables. When
// the player info members can't be added, none of the others are set.
void SetPlayerVariables(CInstance* in, int32_t playerId) {
    const RollbackContext& c = Rollback_Context();
    if (!Rollback_AddPlayerInfoMembers(in, playerId)) return;
    in->AddReal("player_id", playerId, 0);
    in->AddBool("player_local", playerId == c.localPlayerId, 0);
    RValue prefs{};
    Value_InitUndefined(&prefs);
    const auto found = c.playerPrefs.find(playerId);
    if (found != c.playerPrefs.end() && found->second.valid) PlayerPrefs_ToValue(found->second, &prefs);
    in->AddValue("player_prefs", &prefs, 0);
    Value_Destroy(&prefs);
}

void RunningTick() {
    RollbackContext& c = Rollback_Context();
    if (!c.firstStartFired) {
        c.firstStartFired = true;
        Rollback_FireStartEvent(true);
        // The start event may have asked for another room. needPlayers is still set at this point,
        // so the players are made on a later tick.
        if (RoomChangeCode != -1) return;
    }
    if (c.needPlayers) {
        c.needPlayers = false;
        Rollback_CheckReferences();
        Rollback_CreatePlayers();
    }
    if (c.localPlayerId == -1) {
        Rollback_AdvanceFrame();
        return;
    }
    const std::vector<uint8_t>& local = Rollback_GatherLocalInput();
    if (c.session->SubmitLocalInput(c.localPlayerId, local.data(), static_cast<int32_t>(local.size())) ==
        ROLLBACK_OK)
        Rollback_AdvanceFrame();
}

}  // namespace

void Rollback_FireStartEvent(bool firstStart) {
    RollbackContext& c = Rollback_Context();
    QBObjectBase* param = Rollback_NewStruct();
    GCRootScope keep(param);
    param->AddReal("num_players", c.numPlayers, 0);
    param->AddReal("player_id", c.localPlayerId, 0);
    param->AddBool("first_start", firstStart, 0);
    c.eventId = 0;
    Rollback_SetEventParam(param);
    Room_PerformEventAll(EVENT_TYPE_OTHER, ROLLBACK_EVENT_START);
}

void Rollback_Reset() {
    RollbackContext& c = Rollback_Context();
    OutputConsole_Printf("Resetting the game state\n");
    c.session.reset();
    // With needPlayers set and firstStartFired cleared below, the next game fires its first start
    // event and makes its players again.
    c.needPlayers = true;
    c.firstStartFired = c.joined = c.resetRequested = c.connected = c.running = false;
    c.numPlayers = 0;
    c.playerInstances.clear();
    c.playerInfos.clear();
    c.latePlayers.clear();
    c.playerPrefs.clear();
    c.localPlayerId = -1;
    c.randomSeed = 0;
    c.sessionType = ROLLBACK_SESSION_NONE;
    c.frame = 0;
    c.eventId = 0;
    Rollback_SetEventParam(nullptr);
    c.eventParam.kind = VALUE_UNDEFINED;
    c.prefsInUse = false;
    c.localPrefs = PlayerPrefs{};
    Run_SetTickHook(nullptr);
    Rollback_SetActive(0);
    Rollback_ClearPlayerInputs();
}

void Rollback_Tick(void*) {
    RollbackContext& c = Rollback_Context();
    // Done before the session is used, so it isn't destroyed while its Poll or a frame is still on
    // the call stack.
    if (c.resetRequested) {
        Rollback_Reset();
        return;
    }
    if (c.session == nullptr) return;
    {
        GameRandomScope random;
        const int64_t now = Timing_Time();
        Run_TickBegin(now - s_lastTickStart);
        s_lastTickStart = now;
        c.session->Poll();
        // While a pause lasts, the session is still polled but input, the step and drawing are
        // skipped. With resumeTime 5000, a clock of 4990 returns here, while 5000 clears the pause
        // and goes on; 0 means no pause.
        if (c.resumeTime > 0) {
            if (Timing_Time() < c.resumeTime) {
                Run_TickCollect();
                return;
            }
            c.resumeTime = 0;
        }
        Run_TickInput();
        if (!c.running) {
            ManagedObjectGuard guard("Managed object can't be changed before the game has started");
            Run_StepOnce(Run_GetTickContext());
        } else {
            RunningTick();
        }
    }
    {
        // The generator scope has closed above, so random numbers used in drawing can't shift the
        // game's own sequence.
        ManagedObjectGuard guard("Managed object can't be changed during the draw event");
        Run_TickDraw();
    }
    GameRandomScope random;
    Run_TickCollect();
}

bool Rollback_AdvanceFrame() {
    RollbackContext& c = Rollback_Context();
    if (c.session == nullptr) return false;
    int32_t flags = 0;
    std::vector<uint8_t>& sync = Rollback_SyncInput();
    if (c.session->ReadFrameInputs(sync.data(), static_cast<int32_t>(sync.size()), &flags) != ROLLBACK_OK)
        return false;
    Rollback_CommitFrameInputs();
    Run_StepOnce(Run_GetTickContext());
    // Game code run by the step can request a reset or end the session, so both are checked before
    // the session is used again.
    if (c.resetRequested || c.session == nullptr) return false;
    // A room change needs the session to accept this frame as a sync frame. If it refuses at frame
    // 120, the change is dropped, the counter stays at 120 and FinishFrame isn't reached.
    if (RoomChangeCode != -1) {
        if (c.session->MarkSyncFrame(true) != ROLLBACK_OK) {
            OutputConsole_Printf(
                "Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                static_cast<long>(c.frame), RoomChangeCode);
            RoomChangeCode = -1;
            return false;
        }
        OutputConsole_Printf("Success sync_on_frame: %ld, change room to %d.\n", static_cast<long>(c.frame),
                             RoomChangeCode);
    }
    ++c.frame;
    Rollback_SetFrame(c.frame);
    Rollback_SetConfirmedFrame(c.session->GetConfirmedFrame());
    if (RoomChangeCode != -1) {
        if (Run_HandleRoomChange()) return false;
        // Players are made before the start event fires, so its handlers in the new room can
        // already find them.
        Rollback_CheckReferences();
        Rollback_CreatePlayers();
        Rollback_FireStartEvent(false);
    } else if (!c.latePlayers.empty()) {
        Rollback_CreatePlayers();
    }
    c.session->FinishFrame();
    return true;
}

void Rollback_CreatePlayers() {
    RollbackContext& c = Rollback_Context();
    OutputConsole_Printf("Creating %d player objects in room.\n",
                         static_cast<int32_t>(c.playerInstances.size()));
    if (c.playerObject == -1) {
        OutputConsole_Printf(
            "If player objects are created manually, make sure they are managed or multiplayer may not work "
            "correctly.\n");
        return;
    }
    if (!Object_Exists(c.playerObject)) {
        OutputConsole_Printf("Could not find the provided player object: %d.\n", c.playerObject);
        return;
    }
    const char* layerName = c.playerLayerName.empty() ? "Instances" : c.playerLayerName.c_str();
    CLayer* layer = g_CurrentRoom != nullptr ? Layer_GetFromName(g_CurrentRoom, layerName) : nullptr;
    if (layer == nullptr) {
        Runtime_Error(
            "Could not get the layer to create players. You should pass layer name to the "
            "rollback_define_player "
            "function or create Instances layer.");
        return;
    }
    for (auto& [playerId, instanceId] : c.playerInstances) {
        // An empty latePlayers means everyone gets an instance. With players 0, 1 and 2 and only 2
        // late, 0 and 1 are skipped and keep their recorded ids.
        if (!c.latePlayers.empty() && c.latePlayers.count(playerId) == 0) continue;
        CInstance* in = g_CurrentRoom->CreateInstanceOnLayer(0.0f, 0.0f, layer, c.playerObject);
        if (in == nullptr) return;  // refused by the guard (its error is raised)
        if ((in->instanceFlags & INSTANCE_FLAG_MANAGED) == 0) {
            Runtime_Error("Player objects must be managed when running multiplayer games.");
            return;
        }
        // instanceId refers into playerInstances, so the new id is on record before the creation
        // events run.
        instanceId = in->id;
        SetPlayerVariables(in, playerId);
        Instance_PerformEvent(in, in, EVENT_TYPE_PRE_CREATE, 0);
        Instance_PerformEvent(in, in, EVENT_TYPE_CREATE, 0);
        in->instanceFlags |= INSTANCE_FLAG_CREATED;
    }
    // Reached only when the loop has finished; the early returns above leave the set filled, so a
    // later frame tries again.
    c.latePlayers.clear();
}
