// The data file's header chunk (GEN8; the first pass also takes GEN7 and GENL): the
// format version that gates every other chunk's layout, the window, the game's names
// and ids, the feature mask, the room order and the game speed. The first pass of the
// loader reads it before the built-ins are registered; the full pass reads it again.
// Every field is bounds-checked against the payload: a header too short for what its
// format version promises is refused as damaged, never read past its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/image_reader.h"

struct CFramePeriodSource;

// Window flag bits of the header (offset 68).
constexpr uint32_t kWindowFlagFullScreen = 0x1;
constexpr uint32_t kWindowFlagVsync = 0x2;
constexpr uint32_t kWindowFlagInterpolate = 0x8;
constexpr uint32_t kWindowFlagKeepAspect = 0x10;
constexpr uint32_t kWindowFlagShowCursor = 0x20;
constexpr uint32_t kWindowFlagResizable = 0x40;
constexpr uint32_t kWindowFlagNoNativeCalls = 0x1000;
constexpr uint32_t kWindowFlagRoamingSave = 0x2000;
constexpr uint32_t kWindowFlagBorderless = 0x4000;
constexpr uint32_t kWindowFlagExtension = 0x10000;

// Feature mask bits (header offset 112).
constexpr uint64_t kFeatureXInput = uint64_t{1} << 2;
constexpr uint64_t kFeatureCollisionPairs = uint64_t{1} << 57;

// The caption and display name when the header names none.
inline constexpr const char* kDefaultDisplayName = "Made with Kilnworks";

// Everything the header sets; the rest of the runner reads it through Header_Get().
struct GameHeader {
    size_t payloadOffset = 0;  // the payload of the last pass that read the header
    size_t payloadSize = 0;
    uint8_t debuggerOff = 0;    // 0 with the newer-runtime flag: events go to the debugger
    uint8_t formatVersion = 0;  // gates the layouts of the other chunks
    std::string configName = "Default";
    std::optional<std::string> gameName;  // none when the header gives none
    std::string displayName = kDefaultDisplayName;
    int32_t gameId = 0;
    std::array<uint8_t, 16> gameGuid{};  // the 16 bytes after the game id (copied, not used)
    int32_t lastInstanceId = 0;          // new instances count up from it
    int32_t lastTileId = 0;              // new old-style tiles count up from it
    int32_t windowWidth = 800;           // version 8 and later only
    int32_t windowHeight = 480;
    uint32_t windowFlags = kWindowFlagVsync;
    int32_t baseWidth = 800;  // the game's base size (the window size of the header)
    int32_t baseHeight = 480;
    uint64_t featureMask = ~uint64_t{0};  // all bits below version 12
    bool nativeCallsOff = false;          // window flag 0x1000 (or "-steam")
    bool extensionFlag = false;           // window flag 0x10000
    bool newLayout = false;               // format version 15 or later
    bool newerRuntime = false;            // the signed word at 44 is at least 2
    bool hasGameSpeed = false;            // version 14+ with the newer-runtime flag
    float gameSpeed = 0.0f;               // frames per second
    double gameSpeedReal = 0.0;
    std::vector<uint32_t> roomOrder;  // room indices in the order they are played
};

// Header, first pass: reads the payload at payloadOffset (payloadSize bytes) of image;
// chunkName ("GEN7", "GEN8" or "GENL") names the chunk in messages. False with *error
// when the payload is too short for its version or a text reference is bad (nothing kept
// then). Also hands the newer-runtime flag to the consoles.
bool Header_LoadFirstPass(ImageSpan image, size_t payloadOffset, size_t payloadSize, const char* chunkName,
                          std::string* error);
// Header, full pass (GEN8): version, ids, window and room order again, and the game
// speed. False with *error on a damaged payload (nothing kept from it then).
bool GEN8_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error);

// The header as read so far (defaults before any read).
const GameHeader& Header_Get();
// Back to the defaults (process start, tests).
void Header_Reset();
// The relaunch replaces the game name with an empty text.
void Header_ClearGameName();

// Frequently read fields.
uint8_t Header_FormatVersion();
bool Header_IsNewerRuntime();
// Window flag 0x1000 or "-steam": external_define, external_call, external_free are not registered.
bool Header_NativeCallsOff();

// The room order of the header (empty before a header was read).
const std::vector<uint32_t>& RoomOrder_Get();
// Empties the room order (the room table's reset).
void RoomOrder_Clear();

// The game's frame-period time source: the full pass gives it the header's game speed as
// its rate. Null (the default) keeps the speed in the header only.
void Header_SetFrameTimeSource(CFramePeriodSource* source);
