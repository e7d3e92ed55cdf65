// Command 2: the directory of everything in the game that holds code (code entries,
// objects with their events, scripts, function names, rooms with their creation code,
// time lines), so the debugger can name code by index and bytecode address.
#pragma once

#include <cstdint>

class DebugWriter;

// Section tags (four-character codes written as little-endian words).
constexpr uint32_t DEBUG_TAG_VERSION = 0x5645525F;    // VER_
constexpr uint32_t DEBUG_TAG_CODE = 0x434F4445;       // CODE
constexpr uint32_t DEBUG_TAG_OBJECTS = 0x4F424A5F;    // OBJ_
constexpr uint32_t DEBUG_TAG_SCRIPTS = 0x53435254;    // SCRT
constexpr uint32_t DEBUG_TAG_FUNCTIONS = 0x46554E43;  // FUNC
constexpr uint32_t DEBUG_TAG_ROOMS = 0x43434F44;      // CCOD
constexpr uint32_t DEBUG_TAG_TIMELINES = 0x544D4C4E;  // TMLN
constexpr uint32_t DEBUG_GAME_DATA_VERSION = 17;
// Event types listed per object.
constexpr int32_t DEBUG_EVENT_TYPES = 15;

// Appends the game data reply body ({u32 2, sections}); sets the known-name limit.
void Debug_SendGameData(DebugWriter& out);
