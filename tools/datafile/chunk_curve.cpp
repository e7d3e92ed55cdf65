/*
 * Serialises animation curves at two levels. CurveRecord_Write emits a self-contained run of
 * channels and points without labels or offsets to them, so it can be appended in the middle of
 * other data. Acrv_Encode wraps such records in an indexed chunk, reserving a label for each curve
 * before writing the list and binding it when the curve is reached.
 */
#include "datafile/chunk_curve.h"

namespace datafile {

// The first word of the chunk and of a curve record; the runner does not read them.
static constexpr uint32_t kChunkVersion = 1;
static constexpr uint32_t kRecordWord = 0;

void CurveRecord_Write(ChunkWriter& c, const CurveRecord& record) {
    c.U32(kRecordWord).I32(static_cast<int32_t>(record.channels.size()));
    for (const CurveChannelEntry& channel : record.channels) {
        c.Str(channel.name)
            .I32(channel.type)
            .I32(channel.iterations)
            .I32(static_cast<int32_t>(channel.points.size()));
        for (const CurvePointEntry& p : channel.points)
            c.F32(p.posx).F32(p.value).F32(p.handleInX).F32(p.handleInY).F32(p.handleOutX).F32(p.handleOutY);
    }
}

ChunkWriter& Acrv_Encode(ImageBuilder& builder, const CurveChunk& curves) {
    ChunkWriter& c = builder.AddChunk("ACRV");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& curve : curves.curves) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(curve ? Target::At(labels.back()) : Target::None());
    }
    c.U32(kChunkVersion).List(offsets);
    for (size_t i = 0; i < curves.curves.size(); ++i) {
        // An absent curve leaves its label unbound, which is harmless because its list slot holds
        // Target::None().
        if (!curves.curves[i]) continue;
        c.Mark(labels[i]).Str(curves.curves[i]->name);
        CurveRecord_Write(c, curves.curves[i]->record);
    }
    return c;
}

}  // namespace datafile
