// Encoders of the header chunk (GEN8) and the options chunk (OPTN). Each struct mirrors its
// chunk table field by field; the Encode functions append the chunk to a builder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

// The header. Which fields exist depends on formatVersion: the encoder writes exactly the
// fields the version has, and the room order where the version puts it:
//   below 8: room count at 44 (the runtime-generation word is then the room count), list at 48;
//   8, 9: window fields at 60..99, count at 100; 10: display name at 100, count at 104;
//   11: 8 unused bytes at 104, count at 112; 12: feature mask at 112, count at 120;
//   13: unused word at 120, count at 124; 14 and later: unused word at 124, count at 128,
//   then after the list five unused 64-bit values and the game speed (f32).
struct Gen8Chunk {
    uint8_t debuggerOff = 1;                 // +0
    uint8_t formatVersion = 15;              // +1
    uint16_t unused2 = 0;                    // +2
    uint32_t unused4 = 0;                    // +4
    std::optional<std::string> configName;   // +8, none = 0
    uint32_t lastInstanceId = 100000;        // +12
    uint32_t lastTileId = 10000000;          // +16
    uint32_t gameId = 0;                     // +20
    std::array<uint8_t, 16> guid{};          // +24
    std::optional<std::string> gameName;     // +40
    int32_t runtimeGeneration = 2;           // +44 (version 8 and later)
    uint32_t windowWidth = 640;              // +60 (version 8 and later)
    uint32_t windowHeight = 480;             // +64
    uint32_t windowFlags = 0x2;              // +68
    std::optional<std::string> displayName;  // +100 (version 10 and later)
    uint64_t featureMask = 0;                // +112 (version 12 and later)
    std::vector<uint32_t> roomOrder;         // count + indices, position by version
    float gameSpeed = 60.0f;                 // after the room list (version 14 and later)
    // Damaged fixtures: a count word written instead of roomOrder.size() (the list stays as is).
    std::optional<uint32_t> roomCountOverride;
};

// Offset of the room-order count inside the header payload for a format version.
uint32_t Gen8_RoomOrderOffset(uint8_t formatVersion);

// Append a GEN8 chunk.
ChunkWriter& Gen8_Encode(ImageBuilder& builder, const Gen8Chunk& header);
// Append the same payload under another identifier (GEN7, GENL fixtures).
ChunkWriter& Gen8_EncodeAs(ImageBuilder& builder, const Gen8Chunk& header, std::string_view id);

// One {name, value} pair of the options' constant table.
struct OptionConstant {
    std::string name;
    std::string value;
};

// Options chunk, new layout (word 0 negative, word 1 the layout version 2).
struct OptnChunk {
    int32_t marker = -1;                      // +0
    int32_t layoutVersion = 2;                // +4
    uint32_t flags = 0;                       // +8 (option bits)
    uint32_t flagsHigh = 0;                   // +12
    uint32_t scale = 100;                     // +16
    uint32_t windowColour = 0xFFFFFF;         // +20
    uint32_t valueA = 0;                      // +36
    uint32_t valueB = 0;                      // +40
    std::optional<std::string> optionString;  // +52
    uint32_t countC = 255;                    // +56
    std::vector<OptionConstant> constants;    // +60 count, +64 pairs
};

// Options chunk, old layout: one word per option (zero off), offsets as in the chunk table.
struct OptnOldChunk {
    uint32_t fullScreen = 0;                            // 0
    uint32_t flag1 = 0;                                 // 4
    uint32_t audioEnabled = 0;                          // 8
    uint32_t flag3 = 0;                                 // 12
    uint32_t showCursor = 1;                            // 16
    uint32_t scale = 100;                               // 20
    uint32_t flag5 = 0;                                 // 24
    uint32_t flag6 = 0;                                 // 28
    uint32_t windowColour = 0xFFFFFF;                   // 32 (36-48 not read)
    uint32_t flag8 = 0;                                 // 52
    uint32_t valueA = 0;                                // 56
    uint32_t altEnterSwitching = 1;                     // 60
    std::array<uint32_t, 5> flag10to14{1, 1, 1, 1, 1};  // 64..80
    uint32_t valueB = 0;                                // 84
    uint32_t noTickWhileInactive = 0;                   // 88 (96, 100 not read)
    uint32_t flag16 = 1;                                // 92
    std::optional<std::string> optionString;            // 104
    uint32_t flag17 = 0;                                // 108
    uint32_t countC = 255;                              // 112
    uint32_t flag18 = 1;                                // 116 (120 not read)
    uint32_t flag20 = 0;                                // 124
    uint32_t errorsFatal = 0;                           // 128
    uint32_t flag22 = 0;                                // 132
    uint32_t flag23 = 0;                                // 136
    std::vector<OptionConstant> constants;              // 140 count, 144 pairs
};

// Append an OPTN chunk in the new layout.
ChunkWriter& Optn_Encode(ImageBuilder& builder, const OptnChunk& options);
// Append an OPTN chunk in the old layout.
ChunkWriter& OptnOld_Encode(ImageBuilder& builder, const OptnOldChunk& options);

}  // namespace datafile
