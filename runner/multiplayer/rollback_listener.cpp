/*
 * Answers the callbacks of a rollback session: events change the shared context and mostly fire a
 * script event, and the state callbacks save, check, restore, pack and print the game. A state is
 * a run of frame, room, instances, last synchronised input and random state, with no markers for
 * the last two, so the functions that write, check, restore and print it must keep the same order.
 * The instance ids travel in a block of their own. A state that is refused ends the session by way
 * of HandleEvent, so scripts learn of it like any other event. Blocks handed to the session are
 * given back through ReleaseBlock.
 */
#include "multiplayer/rollback_listener.h"

#include <cstring>
#include <vector>

#include "buffer/buffer.h"
#include "code/console.h"
#include "code/gc.h"
#include "code/object.h"
#include "code/value.h"
#include "multiplayer/rollback_context.h"
#include "multiplayer/rollback_deserialize.h"
#include "multiplayer/rollback_input.h"
#include "multiplayer/rollback_protection.h"
#include "multiplayer/rollback_serialize.h"
#include "multiplayer/rollback_state_diff.h"
#include "object/event_dispatch.h"
#include "object/instance.h"
#include "object/instance_commands.h"
#include "object/instance_map.h"
#include "object/object_table.h"
#include "platform/time_source.h"
#include "platform/timing.h"
#include "room/room.h"
#include "room/room_state.h"
#include "run/tick.h"
#include "sprite/sprite.h"
#include "support/random.h"

namespace {

// 8 + 4 bytes, matching the U64 and S32 that StoreState writes first.
constexpr size_t kHeaderBytes = 12;  // frame u64, room s32

uint8_t* CopyBlock(const std::vector<uint8_t>& bytes, int32_t* size) {
    *size = static_cast<int32_t>(bytes.size());
    // An empty input still gets a one-byte block, so the pointer is not null while the size says
    // 0.
    auto* block = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Compresses (pack) or inflates the bytes with the engine buffer's zlib operations; a new
// block (freed by ReleaseBlock) when a non-empty result came back. Inflating is capped as
// every buffer's is, so packed bytes from elsewhere cannot take the process's memory.
bool ZlibThroughBuffer(const uint8_t* bytes, int32_t size, bool pack, uint8_t** out, int32_t* outSize) {
    *out = nullptr;
    *outSize = 0;
    if (bytes == nullptr || size <= 0) return false;
    Buffer_Standard buffer(size, BUFFER_FIXED, 1);
    // The buffer is exactly as long as the input and has an alignment of 1, so the bytes lie in it
    // without gaps.
    buffer.WriteBytes(bytes, 1, size);
    int32_t length = 0;
    const BufferBlock result = pack ? buffer.Compress(0, size, &length) : buffer.Decompress(&length);
    // An empty result counts as a failure. The outputs then keep the null and 0 set at the start,
    // so there is nothing to free.
    if (result == nullptr || length <= 0) return false;
    *out = new uint8_t[static_cast<size_t>(length)];
    // The result is copied into a new[] block, because ReleaseBlock frees with delete[].
    std::memcpy(*out, result.get(), static_cast<size_t>(length));
    *outSize = length;
    return true;
}

void EndSessionForBadState(const std::string& error) {
    RollbackEvent ended;
    ended.code = ROLLBACK_EVENT_GAME_ENDED;
    // Cuts a long message to the payload and still ends it with a zero. It starts at byte 0, where
    // the game-ended case of ApplyEvent reads its text.
    std::snprintf(reinterpret_cast<char*>(ended.payload), sizeof ended.payload, "%s", error.c_str());
    Rollback_Listener().HandleEvent(ended);
}

void SetInt(QBObjectBase* param, const char* name, int32_t value) {
    param->AddReal(name, value, 0);
}

// Asks for the reset that ends the game.
void EndGame() {
    RollbackContext& c = Rollback_Context();
    // Only flags are set here, so the callback in progress still finishes and the script event for
    // the ending still fires.
    c.resetRequested = true;
    c.running = false;
}

void OnGameRunning() {
    RollbackContext& c = Rollback_Context();
    OutputConsole_Printf("Game is running! You are player %u.\n", static_cast<uint32_t>(c.localPlayerId));
    // -1 stands for a player who has no instance yet; OnDisconnected looks for it before
    // destroying anything. Other players get their entry from the connected event, while a sync
    // test announces none and fills in all of them here.
    c.playerInstances[c.localPlayerId] = -1;
    if (c.sessionType == ROLLBACK_SESSION_SYNC_TEST)
        for (int32_t i = 0; i < c.numPlayers; ++i) c.playerInstances[i] = -1;
    c.running = true;
    // Sizes the buffers from the layout in force now, so the input definitions have to be settled
    // before this event arrives.
    Rollback_AllocatePlayerInputs(c.numPlayers);
    c.frame = 0;
    // The frame number is kept in two places, the context and behind this call. RestoreState also
    // sets both.
    Rollback_SetFrame(0);
    // OnGameInfo has seeded already, but numbers may have been drawn since. Seeding again makes
    // the run start from the session's seed alone.
    Random_SetSeed(static_cast<uint32_t>(c.randomSeed));
    // Animations may have moved on during the wait, by a different amount on each machine; the
    // saved instances all start at image 0.
    for (CInstance* in : Rollback_SavedInstances()) in->imageIndex = 0;
}

void OnDisconnected(int32_t player, QBObjectBase* param) {
    RollbackContext& c = Rollback_Context();
    OutputConsole_Printf("Disconnected from player %u.\n", static_cast<uint32_t>(player));
    const auto found = c.playerInstances.find(player);
    // A player without an entry has nothing to destroy, but the script event and the status change
    // still happen.
    if (found != c.playerInstances.end()) {
        if (found->second != -1) {
            // The lookup gives null if the instance is already gone. The destruction comes before
            // the script event, so handlers run without the player's instance.
            if (CInstance* in = Instance_FindById(found->second)) Instance_DestroyWithEvents(in, true);
        }
        c.playerInstances.erase(found);
    }
    SetInt(param, "player_id", player);
    Rollback_SetPlayerStatus(player, "DISCONNECTED");
}

void OnPrefsSet(const RollbackEvent& e, QBObjectBase* param) {
    RollbackContext& c = Rollback_Context();
    const int32_t player = e.Int(0);
    OutputConsole_Printf("Preferences set for player %d.\n", player);
    PlayerPrefs prefs;
    const int32_t size = e.Int(1);
    // The size comes from the event, so it is limited to 0..ROLLBACK_MAX_PREFS before it serves as
    // a copy length.
    prefs.size = size < 0 ? 0 : (size > ROLLBACK_MAX_PREFS ? ROLLBACK_MAX_PREFS : size);
    prefs.valid = true;
    // The player and the size take the first 8 bytes of the payload; the preference data follows
    // them.
    std::memcpy(prefs.data, e.payload + 8, static_cast<size_t>(prefs.size));
    RValue value{};
    Value_InitUndefined(&value);
    PlayerPrefs_ToValue(prefs, &value);
    param->AddValue("preferences", &value, 0);
    Value_Destroy(&value);
    SetInt(param, "player_id", player);
    c.playerPrefs[player] = prefs;
}

void OnChat(const RollbackEvent& e, QBObjectBase* param) {
    const int32_t from = e.Int(0), to = e.Int(1);
    // Int counts whole integers and Text counts bytes, so the text starts at 8, behind the two
    // player numbers.
    const char* text = e.Text(8);
    param->AddString("message", text, 0);
    SetInt(param, "from", from);
    SetInt(param, "to", to);
    // A recipient of -1 means the message went to everyone.
    if (to == -1)
        OutputConsole_Printf("Received chat message from player %d to everyone: \"%s\".\n", from, text);
    else
        OutputConsole_Printf("Received chat message from player %d to %d: \"%s\".\n", from, to, text);
}

void OnGameInfo(const RollbackEvent& e, QBObjectBase* param) {
    RollbackContext& c = Rollback_Context();
    OutputConsole_Printf("Server says you are player %d of total %d players.\n", e.Int(0), e.Int(1));
    Random_SetSeed(static_cast<uint32_t>(c.randomSeed));
    SetInt(param, "player_id", e.Int(0));
    SetInt(param, "num_players", e.Int(1));
    c.localPlayerId = e.Int(0);
    c.numPlayers = e.Int(1);
    c.connected = true;
    // The delay, latency and preferences may have been chosen before a session existed, so they
    // are handed over once the server has answered. Preferences go along only if they are in use
    // and valid.
    if (c.session != nullptr) {
        c.session->SetInputFrameDelay(c.inputFrameDelay);
        c.session->SetExtraLatency(c.extraNetworkLatency);
        if (c.prefsInUse && c.localPrefs.valid)
            c.session->SetLocalPrefs(c.localPrefs.data, c.localPrefs.size);
    }
}

// The event's own effects; false for the two codes that fire no script event.
bool ApplyEvent(const RollbackEvent& e, QBObjectBase* param) {
    RollbackContext& c = Rollback_Context();
    // Read for every code, even where the payload begins with text; only the cases that carry a
    // player there use it.
    const int32_t player = e.Int(0);
    switch (e.code) {
        case ROLLBACK_EVENT_PLAYER_CONNECTED:
            OutputConsole_Printf("Connected to player %d.\n", player);
            c.playerInstances[player] = -1;
            SetInt(param, "player_id", player);
            return true;
        case ROLLBACK_EVENT_PLAYER_SYNCHRONIZING:
            // Progress is printed only for the first step, as 100 divided by the total: with a
            // total of 5 it says 20%. Testing the total for 0 avoids a division by zero.
            if (e.Int(1) == 1 && e.Int(2) != 0)
                OutputConsole_Printf("Synchronizing with player %d, progress: %d%%\n", player,
                                     100 / e.Int(2));
            SetInt(param, "player_id", player);
            SetInt(param, "count", e.Int(1));
            SetInt(param, "total", e.Int(2));
            return true;
        case ROLLBACK_EVENT_PLAYER_SYNCHRONIZED:
            OutputConsole_Printf("Synchronized with player %d.\n", player);
            SetInt(param, "player_id", player);
            return true;
        case ROLLBACK_EVENT_GAME_RUNNING:
            OnGameRunning();
            return false;
        case ROLLBACK_EVENT_PLAYER_DISCONNECTED:
            OnDisconnected(player, param);
            return true;
        case ROLLBACK_EVENT_TIME_SYNC: {
            const double fps = TimeSource_GetFPS(&GameTimeSource);
            // Turns a number of frames to wait into a point in time, in microseconds: 3 frames at
            // 60 fps are 3 * 1000000 / 60 = 50000. A rate of 0 would divide by zero, so the
            // request is then ignored.
            if (fps > 0) c.resumeTime = Timing_Time() + static_cast<int64_t>(e.Int(0) * 1000000.0 / fps);
            return false;
        }
        case ROLLBACK_EVENT_CONNECTION_INTERRUPTED:
            OutputConsole_Printf("Connection to player %u interrupted, timeout: %d\n",
                                 static_cast<uint32_t>(player), e.Int(1));
            SetInt(param, "player_id", player);
            SetInt(param, "timeout", e.Int(1));
            Rollback_SetPlayerStatus(player, "INTERRUPTED");
            return true;
        case ROLLBACK_EVENT_CONNECTION_RESUMED:
            OutputConsole_Printf("Connection to player %u resumed.\n", static_cast<uint32_t>(player));
            SetInt(param, "player_id", player);
            Rollback_SetPlayerStatus(player, "RESUMED");
            return true;
        case ROLLBACK_EVENT_GAME_FULL:
            OutputConsole_Printf("Game is full!\n");
            EndGame();
            return true;
        case ROLLBACK_EVENT_GAME_INFO:
            OnGameInfo(e, param);
            return true;
        case ROLLBACK_EVENT_CLIENT_VERSION_UNSUPPORTED:
            OutputConsole_Printf("Client version unsupported\n");
            EndGame();
            return true;
        case ROLLBACK_EVENT_PROTOCOL_UNSUPPORTED:
            OutputConsole_Printf("Unsupported protocol version. Error: %s\n", e.Text(1));
            EndGame();
            return true;
        case ROLLBACK_EVENT_GAME_ENDED:
            OutputConsole_Printf("The game has ended. Error: %s\n", e.Text(0));
            // Of the cases that end the game, only this one also lifts the protection and calls
            // Rollback_OnLeaveGame; the refusals to join just ask for the reset.
            Rollback_SetProtection(false);
            Rollback_OnLeaveGame();
            EndGame();
            return true;
        case ROLLBACK_EVENT_CHAT_MESSAGE:
            OnChat(e, param);
            return true;
        case ROLLBACK_EVENT_PREFS_SET:
            OnPrefsSet(e, param);
            return true;
        case ROLLBACK_EVENT_LATENCY_TOO_HIGH:
            OutputConsole_Printf("Latency too high, not allowed to join game.\n");
            EndGame();
            return true;
        case ROLLBACK_EVENT_PLAYER_JOINED:
            // The set keeps a player once even if the event repeats. The script event that follows
            // has no members.
            c.latePlayers.insert(player);
            return true;
        default:
            // Codes not listed still reach the scripts, with an empty struct and the code in
            // eventId.
            return true;
    }
}

}  // namespace

Rollback::KWSessionListener& Rollback_Listener() {
    static Rollback::KWSessionListener listener;
    return listener;
}

void Rollback_SetPlayerStatus(int32_t playerId, const char* text) {
    auto& infos = Rollback_Context().playerInfos;
    const auto found = infos.find(playerId);
    // A player without an info entry is ignored; no entry is created for the status.
    if (found != infos.end()) found->second.status = text;
}

namespace Rollback {

bool KWSessionListener::StoreState(uint8_t** state, int32_t* stateSize, uint8_t** instances,
                                   int32_t* instancesSize) {
    RollbackWriter out;
    out.U64(static_cast<uint64_t>(Rollback_Context().frame));
    out.S32(g_CurrentRoomIndex);
    std::vector<int32_t> ids;
    int32_t count = 0;
    if (!Rollback_SaveInstances(out, &ids, &count)) return false;
    // Part of the state because the commit after a restore takes it as the previous input. Without
    // it keys would seem pressed or released at the wrong frame.
    const std::vector<uint8_t>& input = Rollback_LastSyncInput();
    // Written without a length, so a reader has to know the size from its own layout and player
    // count.
    out.Raw(input.data(), input.size());
    RandomState random{};
    Random_SaveState(&random);
    // The struct goes in as raw bytes, so a state can be read only where RandomState has the same
    // memory layout.
    out.Raw(&random, sizeof random);
    *state = CopyBlock(out.Bytes(), stateSize);
    // Four bytes per id and no count; the reader derives the count from the block's size.
    std::vector<uint8_t> list(ids.size() * 4);
    std::memcpy(list.data(), ids.data(), list.size());
    *instances = CopyBlock(list, instancesSize);
    return true;
}

bool KWSessionListener::RestoreState(const uint8_t* state, int32_t stateSize, const uint8_t* instances,
                                     int32_t instancesSize) {
    std::string error;
    // The whole state is examined before anything is changed, so a damaged one leaves the frame,
    // the instances and the random state as they were.
    if (!Rollback_CheckState(state, stateSize, instances, instancesSize, &error)) {
        EndSessionForBadState(error);
        return false;
    }
    std::vector<int32_t> ids;
    Rollback_ParseIdList(instances, instancesSize, &ids);
    // The restore wants the count in front of the ids: 7 and 9 become 2, 7, 9.
    std::vector<int32_t> list{static_cast<int32_t>(ids.size())};
    list.insert(list.end(), ids.begin(), ids.end());
    RollbackReader in(state, static_cast<size_t>(stateSize));
    uint64_t frame = 0;
    int32_t room = 0;
    in.U64(&frame);
    // The room is read to move the reader past it; it is not applied.
    in.S32(&room);
    Rollback_Context().frame = static_cast<int64_t>(frame);
    Rollback_SetFrame(static_cast<int64_t>(frame));
    // Null instances are passed on as a null list, which is different from a list with a count of
    // 0.
    if (!Rollback_RestoreInstances(in, instances != nullptr ? &list : nullptr, &error)) {
        EndSessionForBadState(error);
        return false;
    }
    std::vector<uint8_t>& input = Rollback_LastSyncInput();
    // The buffer keeps its size and only its contents change. The check above has made sure that
    // exactly this many bytes plus the random state are left. The per-player bytes are not
    // touched; the next commit rebuilds them.
    in.Raw(input.data(), input.size());
    RandomState random{};
    in.Raw(&random, sizeof random);
    Random_RestoreState(&random);
    return true;
}

bool KWSessionListener::PackState(const uint8_t* bytes, int32_t size, uint8_t** packed, int32_t* packedSize) {
    return ZlibThroughBuffer(bytes, size, true, packed, packedSize);
}

bool KWSessionListener::UnpackState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) {
    return ZlibThroughBuffer(bytes, size, false, out, outSize);
}

bool KWSessionListener::DumpState(const char*, const uint8_t* state, int32_t size) {
    OutputConsole_Printf("--------------------------\n");
    Rollback_PrintStateSummary(state, size);
    OutputConsole_Printf("\n");
    std::string hex;
    for (int32_t i = 0; i < size; ++i) {
        char pair[8];
        // Two digits, a space and the ending zero take 4 of the 8 bytes.
        std::snprintf(pair, sizeof pair, "%02x ", state[i]);
        hex += pair;
        // Breaks the line after every 32 bytes, so the byte at offset 32 starts the second line.
        if ((i + 1) % 32 == 0) hex += "\n";
    }
    OutputConsole_Printf("%s\n--------------------------\n", hex.c_str());
    return false;
}

bool KWSessionListener::DiffStates(const uint8_t* first, int32_t firstSize, const uint8_t* second,
                                   int32_t secondSize) {
    RollbackStateDiff diff;
    RollbackStateDiff_Compare(diff, first, firstSize, second, secondSize);
    return true;
}

uint8_t* KWSessionListener::AllocBlock(int32_t size) {
    // A size of 0 or less still gives a block of one byte, so the result can be passed to
    // ReleaseBlock like any other.
    return new uint8_t[size > 0 ? static_cast<size_t>(size) : 1];
}

void KWSessionListener::ReleaseBlock(uint8_t* block) {
    // The array form matches the new[] in CopyBlock, ZlibThroughBuffer and AllocBlock. A block
    // from elsewhere needs the same kind of allocation.
    delete[] block;
}

bool KWSessionListener::RunFrame() {
    return Rollback_AdvanceFrame();
}

bool KWSessionListener::HandleEvent(const RollbackEvent& event) {
    QBObjectBase* param = Rollback_NewStruct();
    // Keeps the struct alive while it is held only by this function; event handlers can allocate
    // and so start a collection.
    GCRootScope keep(param);
    // Events without a script event still count as handled, hence true.
    if (!ApplyEvent(event, param)) return true;
    RollbackContext& c = Rollback_Context();
    // The code and the struct must be in place before the event is performed, because the handlers
    // read them while it runs.
    c.eventId = event.code;
    Rollback_SetEventParam(param);
    Room_PerformEventAll(EVENT_TYPE_OTHER, ROLLBACK_EVENT_SCRIPT);
    return true;
}

bool KWSessionListener::PlayersReady() {
    const RollbackContext& c = Rollback_Context();
    // Avatars matter only before the start. Once the game runs, a missing one no longer holds it
    // up.
    if (c.running) return true;
    for (const auto& [player, instance] : c.playerInstances) {
        (void)instance;
        const auto info = c.playerInfos.find(player);
        // One player without info is enough to wait. With no players listed the loop is skipped
        // and the answer is true.
        if (info == c.playerInfos.end()) return false;
        const CSprite* sprite = Sprite_Get(info->second.avatarSprite);
        // A sprite of 1 by 1 pixel counts as an avatar that has not arrived yet, just like a
        // missing one.
        if (sprite == nullptr || (sprite->width == 1 && sprite->height == 1)) return false;
    }
    return true;
}

}  // namespace Rollback

bool Rollback_CheckState(const uint8_t* state, int32_t size, const uint8_t* instances, int32_t instancesSize,
                         std::string* error) {
    std::vector<int32_t> ids;
    // Without an id block the check goes on with an empty list; only a block that is present but
    // malformed is refused here.
    if (instances != nullptr && !Rollback_ParseIdList(instances, instancesSize, &ids)) {
        *error = "The instance id list of the rollback state is damaged (malformed input?).";
        return false;
    }
    // Checked first, so the frame and room below can be read without testing each read.
    if (state == nullptr || size < static_cast<int32_t>(kHeaderBytes)) {
        *error = "Rollback state ends inside a record (malformed input?).";
        return false;
    }
    RollbackReader in(state, static_cast<size_t>(size));
    uint64_t frame = 0;
    int32_t room = 0;
    in.U64(&frame);
    in.S32(&room);
    // Moves the reader past the instances, which is what makes the remaining length below
    // meaningful.
    if (!Rollback_CheckInstances(in, ids, error)) return false;
    const size_t tail = Rollback_LastSyncInput().size() + sizeof(RandomState);
    // The rest must fit exactly, neither shorter nor longer. With 3 players of 2 input bytes it is
    // 6 plus the size of RandomState, so a state from another layout or player count is usually
    // caught here.
    if (in.Remaining() != tail) {
        *error = "Rollback state does not end with this game's input and random state (malformed input?).";
        return false;
    }
    return true;
}

void Rollback_PrintStateSummary(const uint8_t* state, int32_t size) {
    // A negative size is read as an empty state, since the cast alone would turn it into a huge
    // length.
    RollbackReader in(state, static_cast<size_t>(size > 0 ? size : 0));
    uint64_t frame = 0;
    int32_t room = 0;
    in.U64(&frame);
    in.S32(&room);
    OutputConsole_Printf("** state summary **\n");
    OutputConsole_Printf("current frame: %d, current room: %d\n", static_cast<int32_t>(frame), room);
    OutputConsole_Printf("size: %d bytes\n\n", size);
    // The instances are loaded into a container local to this function, so printing a state does
    // not replace the ones in play.
    RollbackDetachedInstances copies;
    std::string error;
    // After a failed load the reader's position means nothing, so the summary stops with the
    // header lines.
    if (!Rollback_LoadInstances(in, copies, &error)) return;
    OutputConsole_Printf("number of instances: %d\n", static_cast<int32_t>(copies.Items().size()));
    for (CInstance* instance : copies.Items()) {
        const char* name = Object_GetName(instance->objectIndex);
        OutputConsole_Printf("- %s, x: %4f, y: %4f\n", name != nullptr ? name : "<undefined>", instance->x,
                             instance->y);
    }
    OutputConsole_Printf("\n");
    // The length comes from the game now running, so the input and random parts print correctly
    // only for a state with the same layout and player count.
    std::vector<uint8_t> input(Rollback_LastSyncInput().size());
    in.Raw(input.data(), input.size());
    std::string line = "\ninput data:\n";
    for (uint8_t b : input) {
        char pair[8];
        std::snprintf(pair, sizeof pair, "%02x ", b);
        line += pair;
    }
    OutputConsole_Printf("%s\n", line.c_str());
    RandomState random{};
    in.Raw(&random, sizeof random);
    std::string words;
    for (uint32_t word : random.state) {
        char text[16];
        std::snprintf(text, sizeof text, "%04x ", word);
        words += text;
    }
    OutputConsole_Printf("random state:\nseed: %d\nindex: %d\nstate: %s\n", static_cast<int32_t>(random.seed),
                         static_cast<int32_t>(random.index), words.c_str());
}
