// Saved games: the whole running state (the game's caption values, every global variable,
// all cameras, every live room with its backgrounds, views, tiles, layers and instances, and
// the input record) written into a binary buffer, and read back.
//
// A load is never applied at once: it is queued (from a file of the save area or the bundle,
// or from a script's buffer) and applied at the start of the next tick, before the input
// update. Applying first checks the whole saved state, every count, length, text terminator,
// id and nested record, without changing anything; only a state that reads whole replaces the
// running world, so a damaged or cut-short save is refused with the world exactly as it was.
//
// Layout (little-endian typed buffer values, s32 for booleans): header (tag 852, game id,
// current room, pending room change, transition kind, score and its caption values, lives,
// health, cursor sprite, frame counter, draw-event switch), globals, cameras, room count,
// instance id counter, tile id counter, per room a present flag and its record, input record.
//
// Main thread only.
#pragma once

#include <cstdint>

class IBuffer;

// The tag that opens a saved state.
constexpr int32_t kSaveGameTag = 852;

// ---- Saving ------------------------------------------------------------------------------
// Writes the state at the buffer's position. A live room with a physics world raises
// "ERROR: game_save unavailable for rooms using physics" and writes nothing. False when
// nothing or not all was written.
bool SaveGame_Write(IBuffer* buffer);
// game_save: the state into a new grow buffer, written whole to name in the save area.
bool SaveGame_ToFile(const char* name);
// game_save_buffer: the state into the script's buffer at its position; false when no
// buffer has that index.
bool SaveGame_ToBuffer(int32_t bufferIndex);

// ---- Checking ----------------------------------------------------------------------------
enum class SaveGameCheck {
    Sound,          // the state reads whole and fits the running game
    Damaged,        // cut short, a wrong tag, an impossible count, length, id or text
    FormatChanged,  // sound, but saved by a game with another number of global variables
};
// Reads the state from the buffer's position to the end of the last record without
// changing anything; the position is left after what was read.
SaveGameCheck SaveGame_Check(IBuffer* buffer);

// ---- Loading -----------------------------------------------------------------------------
// game_load: reads name (the save area first, then the bundle) into a new buffer of the
// buffer table and queues it. Warnings for a null name, a missing file and a file load
// already queued (the first one stays).
void LoadGame_FromFile(const char* name);
// game_load_buffer: queues the script's buffer (it stays the script's); false with a
// warning while a file load is queued or when no buffer has that index.
bool LoadGame_FromBuffer(int32_t bufferIndex);
// Start of the tick: applies the queued load, if any, and empties the queue. False when
// nothing was queued or the state was refused (damaged: a warning, nothing changed; another
// number of globals: the runtime error "Save game format has changed", nothing changed).
bool LoadGame_Apply();
// Reads a checked state into the running game (LoadGame_Apply's second half, after
// SaveGame_Check said Sound). False when a record does not read, which a checked state
// never gives.
bool LoadGame_ReadState(IBuffer* buffer);

// ---- The room change that loads a saved game (code -300) --------------------------------
// The file the -300 room change loads (game_load records its name).
void LoadGame_SetRoomChangeFile(const char* name);
// The -300 room change: the keyboard state is cleared, then the recorded file is queued.
void LoadGame_FromRoomChange();

// True while a load is queued (file or buffer).
bool LoadGame_IsQueued();
// Forgets the queue (a queued file load's buffer is freed) and the recorded file name.
void LoadGame_Reset();
