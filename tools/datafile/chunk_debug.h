// Encoders of the chunks of the debug side file (the ".qbdebug" file beside a data file, a
// container of the same form): DBGI (debug-information records by code index), its SCPT (source
// text per code index) and INST (a list of offsets). Offsets count from the side file's start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/image_builder.h"

namespace datafile {

struct DebugInfoChunk {
    // Per code index: the index of its record in `records` (table A).
    std::vector<uint32_t> recordIndexByCode;
    // The records (table B); each is written as a word count followed by its words. An absent
    // record writes offset 0.
    std::vector<std::optional<std::vector<uint32_t>>> records;
};

// Append a DBGI chunk: count A, A indices, count B, B record offsets, then the records.
ChunkWriter& Dbgi_Encode(ImageBuilder& builder, const DebugInfoChunk& info);

// Append the side file's SCPT chunk: count, then per code index the offset of a one-word record
// holding the offset of that code's source text (absent: record offset 0). Texts are interned,
// so the side file gets a string table.
ChunkWriter& DebugScpt_Encode(ImageBuilder& builder, const std::vector<std::optional<std::string>>& sources);

// Append an INST chunk: count, then the offsets.
ChunkWriter& Inst_Encode(ImageBuilder& builder, const std::vector<Target>& offsets);

}  // namespace datafile
