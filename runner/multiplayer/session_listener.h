// The rollback session's interfaces: the result codes of session and backend operations,
// the event record a backend hands to the engine, the player description, and the
// listener through which backends save, load and compare game states, simulate frames
// and report events. The engine implements the listener; tests use their own.
#pragma once

#include <cstdint>

// Result codes of session and backend operations.
enum RollbackResult : int32_t {
    ROLLBACK_OK = 0,
    ROLLBACK_NO_SESSION = 1,
    ROLLBACK_PLAYER_OUT_OF_RANGE = 3,
    ROLLBACK_NOT_SUPPORTED = 5,
    ROLLBACK_NOT_RUNNING = 6,
    ROLLBACK_BAD_REQUEST = 11,
    ROLLBACK_TOO_LARGE = 14,
};

// Event codes (the payload of each is described with RollbackEvent).
enum RollbackEventCode : int32_t {
    ROLLBACK_EVENT_PLAYER_CONNECTED = 1000,      // player
    ROLLBACK_EVENT_PLAYER_SYNCHRONIZING = 1001,  // player, count, total
    ROLLBACK_EVENT_PLAYER_SYNCHRONIZED = 1002,   // player
    ROLLBACK_EVENT_GAME_RUNNING = 1003,
    ROLLBACK_EVENT_PLAYER_DISCONNECTED = 1004,     // player
    ROLLBACK_EVENT_TIME_SYNC = 1005,               // frames ahead
    ROLLBACK_EVENT_CONNECTION_INTERRUPTED = 1006,  // player, timeout
    ROLLBACK_EVENT_CONNECTION_RESUMED = 1007,      // player
    ROLLBACK_EVENT_GAME_FULL = 1008,
    ROLLBACK_EVENT_GAME_INFO = 1009,  // player, number of players
    ROLLBACK_EVENT_CLIENT_VERSION_UNSUPPORTED = 1010,
    ROLLBACK_EVENT_PROTOCOL_UNSUPPORTED = 1011,  // one byte, then the error text
    ROLLBACK_EVENT_GAME_ENDED = 1012,            // the error text
    ROLLBACK_EVENT_CHAT_MESSAGE = 1013,          // from, to (-1 everyone), text (<= 127 chars)
    ROLLBACK_EVENT_PREFS_SET = 1014,             // player, size, size bytes (<= 800)
    ROLLBACK_EVENT_LATENCY_TOO_HIGH = 1015,
    ROLLBACK_EVENT_PLAYER_JOINED = 1016,  // player
};

// Largest serialised preferences a session accepts.
constexpr int32_t ROLLBACK_MAX_PREFS = 800;
// Longest chat text an event carries.
constexpr int32_t ROLLBACK_MAX_CHAT = 127;
// Bytes of an event's payload.
constexpr int32_t ROLLBACK_EVENT_PAYLOAD = 812;

// A backend's report to the listener: the code and a payload whose fields depend on it
// (int32 numbers, NUL-terminated texts).
struct RollbackEvent {
    int32_t code = 0;
    uint8_t payload[ROLLBACK_EVENT_PAYLOAD] = {};

    // The int32 at field index i (byte 4 i of the payload).
    int32_t Int(int32_t i) const;
    void SetInt(int32_t i, int32_t value);
    // The NUL-terminated text starting at payload byte offset (always terminated inside
    // the payload).
    const char* Text(int32_t offset) const;
};

// The description of a player handed to RegisterPlayer.
struct RollbackPlayer {
    int32_t type = 0;    // 0 the local player, 1 any other (not read by the backends)
    int32_t number = 1;  // 1-based player number
};

// The engine side of a session. Blocks handed out by StoreState and AllocBlock are freed
// with ReleaseBlock. Every call is synchronous and may call back into the session.
class SessionListener {
public:
    virtual bool StoreState(uint8_t** state, int32_t* stateSize, uint8_t** instances,
                            int32_t* instancesSize) = 0;
    virtual bool PackState(const uint8_t* bytes, int32_t size, uint8_t** packed, int32_t* packedSize) = 0;
    virtual bool RestoreState(const uint8_t* state, int32_t stateSize, const uint8_t* instances,
                              int32_t instancesSize) = 0;
    virtual bool UnpackState(const uint8_t* bytes, int32_t size, uint8_t** out, int32_t* outSize) = 0;
    virtual bool DumpState(const char* name, const uint8_t* state, int32_t size) = 0;
    virtual bool DiffStates(const uint8_t* first, int32_t firstSize, const uint8_t* second,
                            int32_t secondSize) = 0;
    virtual uint8_t* AllocBlock(int32_t size) = 0;
    virtual void ReleaseBlock(uint8_t* block) = 0;
    virtual bool RunFrame() = 0;
    virtual bool HandleEvent(const RollbackEvent& event) = 0;
    virtual bool PlayersReady() = 0;
    virtual ~SessionListener() = default;
};
