// Encoders of the audio chunks: SOND (one 36-byte entry per sound asset), AUDO (one entry
// per audio data block: a byte count and the bytes) and AGRP (one entry per audio group,
// its name first). An audio group's own file (audiogroupN.dat) is a FORM image holding just
// an AUDO chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct SoundEntry {
    std::optional<std::string> name;
    int32_t kind = 101;  // 101: an uncompressed WAVE image
    std::optional<std::string> fileName;
    float volume = 1.0f;
    int32_t group = 0;
    int32_t audioIndex = -1;
};

struct SoundChunk {
    std::vector<std::optional<SoundEntry>> sounds;  // absent: entry offset 0
};

struct AudioChunk {
    std::vector<std::optional<std::vector<uint8_t>>> entries;  // absent: entry offset 0
    // When set, the byte count written for that entry index instead of its size (damaged fixtures).
    std::optional<std::pair<size_t, uint32_t>> sizeOverride;
};

// Append a SOND chunk.
ChunkWriter& Sound_Encode(ImageBuilder& builder, const SoundChunk& sounds);
// Append an AUDO chunk.
ChunkWriter& Audio_Encode(ImageBuilder& builder, const AudioChunk& audio);
// Append an AGRP chunk with the group names in order.
ChunkWriter& AudioGroup_Encode(ImageBuilder& builder, const std::vector<std::string>& names);
// The bytes of an audio group's file: a FORM image with one AUDO chunk.
std::vector<uint8_t> AudioGroupFile_Build(const AudioChunk& audio);

}  // namespace datafile
