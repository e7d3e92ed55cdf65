// Controller mappings: one line of text per controller ("GUID,name,key:value,...") telling,
// for each of the 29 inputs of the standard layout, which raw axis, button or hat bit of
// the device provides it. The database gathers them newest first, so a later mapping for
// the same GUID and platform hides an earlier one.
//
// Mapping texts come from files and scripts and are untrusted: every number is bounded
// (kGamepadMappingMaxIndex) and GUID and name texts are limited (kGamepadMappingMaxText).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t kGamepadMappingKeyCount = 29;
// The largest raw input index or hat mask a mapping value may name.
constexpr int32_t kGamepadMappingMaxIndex = 1023;
// The longest GUID or name text a mapping may carry (bytes).
constexpr size_t kGamepadMappingMaxText = 512;

// Platforms of a mapping.
constexpr int32_t GAMEPAD_PLATFORM_WINDOWS = 0;
constexpr int32_t GAMEPAD_PLATFORM_MACOSX = 1;
constexpr int32_t GAMEPAD_PLATFORM_ANDROID = 4;
constexpr int32_t GAMEPAD_PLATFORM_LINUX = 6;
// The platform this runner answers to: GUID lookups find only mappings made for it.
constexpr int32_t kGamepadRunningPlatform = GAMEPAD_PLATFORM_LINUX;

// Kinds of a mapping entry.
constexpr int32_t GAMEPAD_ENTRY_NONE = 0;
constexpr int32_t GAMEPAD_ENTRY_AXIS = 1;
constexpr int32_t GAMEPAD_ENTRY_BUTTON = 2;
constexpr int32_t GAMEPAD_ENTRY_HAT = 3;
// Entry flags: only the positive or the negative half of the raw axis.
constexpr int32_t GAMEPAD_ENTRY_POSITIVE = 1;
constexpr int32_t GAMEPAD_ENTRY_NEGATIVE = 2;

// Mapping keys by entry index (the order of output too).
enum GamepadMappingKey : int32_t {
    GMK_A,
    GMK_B,
    GMK_X,
    GMK_Y,
    GMK_LEFTSHOULDER,
    GMK_RIGHTSHOULDER,
    GMK_LEFTTRIGGER,
    GMK_RIGHTTRIGGER,
    GMK_GUIDE,
    GMK_START,
    GMK_LEFTSTICK,
    GMK_RIGHTSTICK,
    GMK_DPUP,
    GMK_DPDOWN,
    GMK_DPLEFT,
    GMK_DPRIGHT,
    GMK_LEFTX,
    GMK_LEFTX_POS,
    GMK_LEFTX_NEG,
    GMK_LEFTY,
    GMK_LEFTY_POS,
    GMK_LEFTY_NEG,
    GMK_RIGHTX,
    GMK_RIGHTX_POS,
    GMK_RIGHTX_NEG,
    GMK_RIGHTY,
    GMK_RIGHTY_POS,
    GMK_RIGHTY_NEG,
    GMK_BACK,
};

struct GamepadMappingEntry {
    int32_t kind = GAMEPAD_ENTRY_NONE;
    int32_t index = -1;    // raw axis, button or hat index
    int32_t hatMask = -1;  // hat entries: the bits of the hat that count
    int32_t flags = 0;     // GAMEPAD_ENTRY_POSITIVE / GAMEPAD_ENTRY_NEGATIVE
    bool operator==(const GamepadMappingEntry&) const = default;
};

struct GamepadMapping {
    std::string guid;
    std::string name;
    int32_t platform = kGamepadRunningPlatform;
    bool ownedByDatabase = false;  // a slot never frees a database mapping
    std::array<GamepadMappingEntry, kGamepadMappingKeyCount> entries{};
};

// The key text of an entry index ("a", "+leftx", ...).
const char* GamepadMapping_KeyName(int32_t key);
// Parses one mapping line; null when it has no GUID and name (or they are too long).
std::unique_ptr<GamepadMapping> GamepadMapping_Parse(std::string_view text);
// The mapping as one line: GUID, name, platform, then every set entry in key order.
std::string GamepadMapping_ToText(const GamepadMapping& mapping);

// The raw state of one device, as the mapped values read it.
struct GamepadRawState {
    const float* axes = nullptr;  // -1..1
    int32_t axisCount = 0;
    const float* buttons = nullptr;  // 0..1
    int32_t buttonCount = 0;
    const uint32_t* hats = nullptr;  // bit masks: 1 up, 2 right, 4 down, 8 left
    int32_t hatCount = 0;
};
// The standard input key's value for the raw state: -1..1 for the sticks, 0..1 otherwise;
// 0 when no entry of the mapping gives a value.
float getMappedPadValueForMappingInput(const GamepadMapping& mapping, int32_t key,
                                       const GamepadRawState& raw);

// ---- The database -----------------------------------------------------------------------
// Parses a text of mapping lines (comments start with "#") into the database; returns the
// number of mappings added.
int32_t GamepadMapping_ParseDatabase(std::string_view text);
// Adds one parsed mapping to the database as its newest; false when the text has none.
bool GamepadMapping_AddFromString(std::string_view text);
// The newest database mapping for the GUID text (case-insensitive) and the running
// platform; null when none.
const GamepadMapping* GamepadMapping_FindByGUID(std::string_view guid);
// The 32 lower-case hexadecimal digits of a 16-byte GUID.
std::string GamepadMapping_GUIDText(const uint8_t (&guid)[16]);
// Every database mapping as text, each followed by "\n", newest first.
std::string GamepadMapping_DatabaseText();
// Empties the database.
void GamepadMapping_ClearDatabase();
// The number of mappings in the database.
size_t GamepadMapping_DatabaseSize();
// Parses rows into the database.
using GamepadDeferredRows = void (*)();
// Has `load` parse its rows at the database's first use (any of the calls above but the
// clearing, which drops them unparsed), as if it had run now: its rows stay beneath every
// row added later. On a database that already has rows it runs at once.
void GamepadMapping_DeferRows(GamepadDeferredRows load);
// True when the database has no rows and none wait to be parsed.
bool GamepadMapping_DatabaseEmpty();
