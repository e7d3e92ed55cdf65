/*
 * Encodes the index tables of the debug side file. DBGI reaches a record in two steps, from code
 * index to record index to offset, so several codes can share one record, while SCPT goes from
 * code index to offset directly.
 */
#include "datafile/chunk_debug.h"

namespace datafile {

ChunkWriter& Dbgi_Encode(ImageBuilder& builder, const DebugInfoChunk& info) {
    ChunkWriter& c = builder.AddChunk("DBGI");
    // This table and the record list have separate counts, and the indices are written without
    // being checked against the number of records.
    c.U32(static_cast<uint32_t>(info.recordIndexByCode.size()));
    for (uint32_t index : info.recordIndexByCode) c.U32(index);
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& record : info.records) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(record ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    for (size_t i = 0; i < info.records.size(); ++i) {
        // Absent and empty differ: an empty record still gets an offset and a zero word count.
        if (!info.records[i]) continue;
        c.Mark(labels[i]).U32(static_cast<uint32_t>(info.records[i]->size()));
        for (uint32_t w : *info.records[i]) c.U32(w);
    }
    return c;
}

ChunkWriter& DebugScpt_Encode(ImageBuilder& builder, const std::vector<std::optional<std::string>>& sources) {
    ChunkWriter& c = builder.AddChunk("SCPT");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& source : sources) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(source ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i]) c.Mark(labels[i]).Str(sources[i]);
    return c;
}

ChunkWriter& Inst_Encode(ImageBuilder& builder, const std::vector<Target>& offsets) {
    return builder.AddChunk("INST").List(offsets);
}

}  // namespace datafile
