// Rollback input: the game declares once what a player's input is (labels mapped to key
// codes); from that a bit layout is built, the local devices are packed into it every tick
// (the bytes submitted to the session), and any player's bytes of the current frame are
// unpacked into a struct of labels for the script. A sync test can also drive other
// players from chosen local keys (mock input). Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct QBObjectBase;
struct RValue;

struct InputDefinition {
    std::string label;
    int32_t keyCode = 0;
};

// Where a key code's value comes from, how wide it is and how it reads back.
enum class RollbackInputClass {
    MouseButton,  // 1 to 5
    PadButton,    // 32769..32774, 32777..32784
    PadTrigger,   // 32775, 32776: 8 bits
    PadAxis,      // 32785..32788: 9 bits
    RoomX,        // 40960: 32 bits
    RoomY,        // 40961
    WindowX,      // 40962: 14 bits
    WindowY,      // 40963
    WheelUp,      // 40964
    WheelDown,    // 40965
    Key,          // any other code
};

RollbackInputClass Rollback_InputClassOf(int32_t keyCode);
// Bits a field of the code takes.
int32_t Rollback_InputWidth(int32_t keyCode);
// A device value (a button's 0 or 1, a trigger or axis value, a coordinate) as the number
// the field stores.
uint32_t Rollback_StoredNumber(int32_t keyCode, double deviceValue);
// The number a field stored as the script reads it (button fields: the held bit).
double Rollback_ReadBack(int32_t keyCode, uint32_t number);

// Replaces the definition list from a struct's members (reals or arrays of reals); raises
// the specified runtime errors. A declaration needing more than 30 bytes per player is
// refused.
void Rollback_DefineInput(QBObjectBase* definition);
// Replaces a player's mock list.
void Rollback_DefineMockInput(int32_t playerId, QBObjectBase* definition);
// Fills the default definitions when the list is empty.
void Rollback_DefaultInputMap();
const std::vector<InputDefinition>& Rollback_InputDefinitions();
int32_t Rollback_InputSize();

// Stores number in a field of width bits at bit position (most significant bit first).
void Rollback_WriteBits(uint8_t* bytes, int32_t position, int32_t width, uint32_t number);
// Reads a field of the code's width at *position and advances it.
uint32_t Rollback_ReadBits(const uint8_t* bytes, int32_t keyCode, int32_t* position);

// The local player's bits of this tick.
const std::vector<uint8_t>& Rollback_GatherLocalInput();

// The per-player buffers, made when the game starts running.
void Rollback_AllocatePlayerInputs(int32_t players);
int32_t Rollback_InputPlayers();
// What ReadFrameInputs fills: players x input size bytes.
std::vector<uint8_t>& Rollback_SyncInput();
// The synchronised input of the last simulated frame (saved with every state).
std::vector<uint8_t>& Rollback_LastSyncInput();
// After a successful ReadFrameInputs: previous = last, current = new, last = new.
void Rollback_CommitFrameInputs();
// Takes a frame's inputs of all players from elsewhere and commits them: refused (false,
// nothing changed) unless it holds exactly players x input size bytes.
bool Rollback_TakeFrameInputs(const uint8_t* bytes, size_t size);
// The script's view of a player's input: a new struct (raises for a player out of range).
void Rollback_GetInput(int32_t playerId, bool syncTest, RValue* result);
// Empties the mock lists and the per-player inputs (a reset); the definitions stay.
void Rollback_ClearPlayerInputs();
// Forgets the definitions too (tests).
void Rollback_ResetInputForTest();
