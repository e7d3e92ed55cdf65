/*
 * Writes the path chunk as an offset list by path index, then the present entries, each with its
 * points inline.
 */
#include "datafile/chunk_path.h"

namespace datafile {

static void WritePath(ChunkWriter& c, const PathEntry& p) {
    // The optional is tested, not its value, so a countWord of 0 is written as 0 while the points
    // still follow.
    const auto count = p.countWord ? *p.countWord : static_cast<int32_t>(p.points.size());
    c.Str(p.name).U32(p.kind).U32(p.closed ? 1u : 0u).U32(p.precision).I32(count);
    for (const PathPointEntry& point : p.points) c.F32(point.x).F32(point.y).F32(point.speed);
}

ChunkWriter& Path_Encode(ImageBuilder& builder, const PathChunk& paths) {
    ChunkWriter& c = builder.AddChunk("PATH");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& p : paths.paths) {
        labels.push_back(builder.NewLabel());
        // The zero offset keeps later path indices in place.
        offsets.push_back(p ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    for (size_t i = 0; i < paths.paths.size(); ++i) {
        if (!paths.paths[i]) continue;
        c.Mark(labels[i]);
        WritePath(c, *paths.paths[i]);
    }
    return c;
}

}  // namespace datafile
