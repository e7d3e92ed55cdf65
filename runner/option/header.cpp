#include "option/header.h"

#include <cstring>

#include "code/console.h"
#include "object/instance_id.h"
#include "platform/time_source.h"
#include "room/tile_id.h"
#include "run/command_line.h"

static GameHeader g_Header;
static CFramePeriodSource* g_FrameTimeSource = nullptr;

// Payload sizes a header of a version must have for the fields its version promises.
static size_t MinimumFirstPassSize(uint8_t version) {
    if (version >= 12) return 120;  // the feature mask at 112
    if (version >= 10) return 104;  // the display name at 100
    if (version >= 8) return 72;    // the window fields at 60 to 68
    return 48;                      // the runtime generation word at 44
}

// Offset of the room order's count word within the header, by format version.
static uint32_t RoomOrderOffset(uint8_t version) {
    if (version < 8) return 44;
    if (version <= 9) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

// The payload word at byte offset (a multiple of 4).
static bool ByteWord(ImageReader& reader, uint32_t offset, uint32_t* out, const char* what) {
    return reader.PayloadWord(offset / 4, out, what);
}

// A text named by the payload word at offset (a string reference); null for 0.
static bool RefText(ImageReader& reader, uint32_t offset, const char** out, const char* what) {
    uint32_t reference = 0;
    return ByteWord(reader, offset, &reference, what) && reader.Text(reference, out, what);
}

// Fails unless the payload holds size bytes for the given version.
static bool CheckSize(ImageReader& reader, size_t payloadSize, size_t size, uint8_t version) {
    if (payloadSize >= size) return true;
    return reader.Fail("is " + std::to_string(payloadSize) + " bytes, too short for format version " +
                           std::to_string(version) + " (at least " + std::to_string(size) + " bytes)",
                       "header");
}

// The window width, height and flags (version 8 and later); "-inawindow" clears full screen.
static bool ReadWindow(ImageReader& reader, GameHeader* header) {
    uint32_t width = 0, height = 0, flags = 0;
    if (!ByteWord(reader, 60, &width, "window width") || !ByteWord(reader, 64, &height, "window height") ||
        !ByteWord(reader, 68, &flags, "window flags")) {
        return false;
    }
    if (g_CommandLineOptions.inAWindow) flags &= ~kWindowFlagFullScreen;
    header->windowWidth = static_cast<int32_t>(width);
    header->windowHeight = static_cast<int32_t>(height);
    header->windowFlags = flags;
    return true;
}

// The first word: the debugger-off byte and the format version.
static bool ReadVersion(ImageReader& reader, GameHeader* header) {
    uint32_t first = 0;
    if (!reader.PayloadWord(0, &first, "format version")) return false;
    header->debuggerOff = static_cast<uint8_t>(first & 0xFF);
    header->formatVersion = static_cast<uint8_t>((first >> 8) & 0xFF);
    return true;
}

// Configuration, game and display names.
static bool ReadNames(ImageReader& reader, GameHeader* header) {
    const char* config = nullptr;
    const char* name = nullptr;
    if (!RefText(reader, 8, &config, "configuration name") || !RefText(reader, 40, &name, "game name")) {
        return false;
    }
    header->configName = config != nullptr ? config : "Default";
    if (name != nullptr) {
        header->gameName = std::string(name);
    } else {
        header->gameName.reset();
    }
    if (header->formatVersion >= 10) {
        const char* display = nullptr;
        if (!RefText(reader, 100, &display, "display name")) return false;
        if (display != nullptr) header->displayName = display;
    }
    return true;
}

// The feature mask: the 64-bit value at 112 from version 12, else all ones.
static bool ReadFeatureMask(ImageReader& reader, GameHeader* header) {
    if (header->formatVersion < 12) {
        header->featureMask = ~uint64_t{0};
        return true;
    }
    uint32_t low = 0, high = 0;
    if (!ByteWord(reader, 112, &low, "feature mask") || !ByteWord(reader, 116, &high, "feature mask")) {
        return false;
    }
    header->featureMask = uint64_t{high} << 32 | low;
    return true;
}

bool Header_LoadFirstPass(ImageSpan image, size_t payloadOffset, size_t payloadSize, const char* chunkName,
                          std::string* error) {
    ImageReader reader(image, payloadOffset, payloadSize, chunkName != nullptr ? chunkName : "GEN8");
    GameHeader header = g_Header;
    header.payloadOffset = payloadOffset;
    header.payloadSize = payloadSize;
    uint32_t gameId = 0, generation = 0;
    bool ok =
        ReadVersion(reader, &header) &&
        CheckSize(reader, payloadSize, MinimumFirstPassSize(header.formatVersion), header.formatVersion) &&
        ReadNames(reader, &header) && ByteWord(reader, 20, &gameId, "game id") &&
        ReadFeatureMask(reader, &header) && ByteWord(reader, 44, &generation, "runtime generation");
    // The window fields exist from version 8 on; older headers keep the default window.
    if (ok && header.formatVersion >= 8) {
        ok = ReadWindow(reader, &header);
        header.baseWidth = header.windowWidth;
        header.baseHeight = header.windowHeight;
    }
    if (!ok) {
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    header.gameId = static_cast<int32_t>(gameId);
    const bool versionHasFlags = header.formatVersion >= 8;
    header.nativeCallsOff = versionHasFlags && (header.windowFlags & kWindowFlagNoNativeCalls) != 0;
    header.extensionFlag = versionHasFlags && (header.windowFlags & kWindowFlagExtension) != 0;
    header.newLayout = header.formatVersion >= 15;
    header.newerRuntime = static_cast<int32_t>(generation) >= 2;
    g_Header = std::move(header);
    Console_SetNewerRuntime(g_Header.newerRuntime);
    return true;
}

// The room order at its version's place; the list must lie inside the payload.
static bool ReadRoomOrder(ImageReader& reader, size_t payloadSize, GameHeader* header, uint64_t* listEnd) {
    const uint32_t countAt = RoomOrderOffset(header->formatVersion);
    uint32_t count = 0;
    if (!ByteWord(reader, countAt, &count, "room order count")) return false;
    const uint64_t listAt = uint64_t{countAt} + 4;
    if (count > (payloadSize - listAt) / 4) {
        return reader.Fail("is " + std::to_string(count) + ", more rooms than the header holds",
                           "room order count");
    }
    header->roomOrder.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (!reader.PayloadWord(listAt / 4 + i, &header->roomOrder[i], "room order entry")) return false;
    }
    *listEnd = listAt + uint64_t{count} * 4;
    return true;
}

// The game speed after the room list and five unused 64-bit values (version 14 and later).
static bool ReadGameSpeed(ImageReader& reader, uint64_t listEnd, GameHeader* header) {
    uint32_t bits = 0;
    if (!reader.PayloadWord((listEnd + 40) / 4, &bits, "game speed")) return false;
    float speed = 0.0f;
    std::memcpy(&speed, &bits, sizeof speed);
    header->hasGameSpeed = true;
    header->gameSpeed = speed;
    header->gameSpeedReal = speed;
    return true;
}

bool GEN8_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    ImageReader reader(image, payloadOffset, payloadSize, "GEN8");
    GameHeader header = g_Header;
    header.payloadOffset = payloadOffset;
    header.payloadSize = payloadSize;
    uint32_t gameId = 0, lastInstance = 0, lastTile = 0;
    bool ok = ReadVersion(reader, &header);
    const uint8_t version = header.formatVersion;
    ok = ok && CheckSize(reader, payloadSize, uint64_t{RoomOrderOffset(version)} + 4, version) &&
         ByteWord(reader, 20, &gameId, "game id") &&
         ByteWord(reader, 12, &lastInstance, "last instance id") &&
         ByteWord(reader, 16, &lastTile, "last tile id");
    for (uint32_t i = 0; ok && i < 4; ++i) {
        uint32_t word = 0;
        ok = ByteWord(reader, 24 + i * 4, &word, "game guid");
        for (uint32_t b = 0; b < 4; ++b) header.gameGuid[i * 4 + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    if (ok && version >= 8) ok = ReadWindow(reader, &header);
    uint64_t listEnd = 0;
    ok = ok && ReadRoomOrder(reader, payloadSize, &header, &listEnd);
    header.hasGameSpeed = false;
    if (ok && version >= 14 && header.newerRuntime) ok = ReadGameSpeed(reader, listEnd, &header);
    if (!ok) {
        if (error != nullptr) *error = reader.Error();
        return false;
    }
    header.gameId = static_cast<int32_t>(gameId);
    header.lastInstanceId = static_cast<int32_t>(lastInstance);
    header.lastTileId = static_cast<int32_t>(lastTile);
    // New instances and old-style tiles take ids counting up from the header's last ones.
    Instance_SetIdCounter(header.lastInstanceId);
    Tile_SetNextId(header.lastTileId);
    g_Header = std::move(header);
    if (g_Header.hasGameSpeed && g_FrameTimeSource != nullptr) {
        TimeSource_SetRate(g_FrameTimeSource, g_Header.gameSpeed);
    }
    return true;
}

const GameHeader& Header_Get() {
    return g_Header;
}

void Header_Reset() {
    g_Header = GameHeader{};
}

void Header_ClearGameName() {
    g_Header.gameName = std::string();
}

uint8_t Header_FormatVersion() {
    return g_Header.formatVersion;
}

bool Header_IsNewerRuntime() {
    return g_Header.newerRuntime;
}

bool Header_NativeCallsOff() {
    return g_Header.nativeCallsOff || g_CommandLineOptions.nativeCallsOff;
}

const std::vector<uint32_t>& RoomOrder_Get() {
    return g_Header.roomOrder;
}

void RoomOrder_Clear() {
    g_Header.roomOrder.clear();
}

void Header_SetFrameTimeSource(CFramePeriodSource* source) {
    g_FrameTimeSource = source;
}
