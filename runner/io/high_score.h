// The high-score table: the ten best scores with a player name each, kept in the save
// area as "hiscore.dat". Reset at early start-up, loaded when the built-ins are
// registered, changed only by the highscore_* built-ins and written back at shutdown when
// a score was added.
//
// The file is little-endian: "HISC", the file's total length (32-bit), then ten records
// {name length L (32-bit), L name bytes, 0xF0 padding up to a multiple of four, value
// (signed 32-bit)}. A file is taken whole or not at all: a damaged one leaves the table
// in memory exactly as it was. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Places in the table, numbered 1 (best) to HIGH_SCORE_PLACES.
constexpr int32_t HIGH_SCORE_PLACES = 10;
// Longest name the file format admits, in bytes; longer names are cut when added.
constexpr size_t HIGH_SCORE_NAME_MAX = 256;
// The name every place gets when the table is cleared.
constexpr const char* HIGH_SCORE_DEFAULT_NAME = "<nobody>";
// The file in the save area.
constexpr const char* HIGH_SCORE_FILE = "hiscore.dat";

// One row of the table.
struct ScoreEntry {
    std::optional<std::string> name;  // absent for a row loaded with length 0
    int32_t value = 0;
};

// Gives every place the default name and value 0; the changed flag stays as it is.
void Score_Clear();
// Inserts a score above the first place whose value is strictly lower (an equal value goes
// below); the tenth row falls off. Nothing changes when no place is lower. Names longer
// than HIGH_SCORE_NAME_MAX bytes are cut at a UTF-8 character boundary, so every table the
// runner writes can be read back.
void Score_Add(const char* name, int32_t value);
// The name of place 1 to 10; absent for a row without a name and for other places.
const std::optional<std::string>& Score_GetName(int32_t place);
// The value of place 1 to 10; 0 for other places.
int32_t Score_GetValue(int32_t place);
// True when a score was added since the last load or successful save.
bool Score_IsChanged();

// Replaces the table with "hiscore.dat" from the save area when that file is whole and
// sound; a missing, foreign, truncated or damaged file leaves the table as it was. Clears
// the changed flag either way.
void Score_Load();
// Writes the table to "hiscore.dat" when it changed (replacing the file whole). Returns
// false only when a write was needed and failed; the changed flag then stays set, so a
// later save can still write it.
bool Score_Save();

// The file's bytes for the current table (what Score_Save writes).
std::vector<unsigned char> Score_Serialize();
// Reads file bytes into ten rows; false (rows untouched) when they are not a sound table.
bool Score_Parse(const unsigned char* data, size_t size, ScoreEntry (&rows)[HIGH_SCORE_PLACES]);
