/*
 * Writes the asset tag table in two passes: it first makes a label per asset and lists their
 * offsets, then writes each record at its label.
 */
#include "datafile/chunk_tags.h"

namespace datafile {

static std::vector<Target> StringTargets(const std::vector<std::string>& texts) {
    std::vector<Target> targets;
    for (const std::string& text : texts) targets.push_back(Target::String(text));
    return targets;
}

ChunkWriter& Tags_Encode(ImageBuilder& builder, const TagsChunk& tags) {
    ChunkWriter& c = builder.AddChunk("TAGS");
    c.U32(tags.version).List(StringTargets(tags.tags));
    std::vector<Label> labels;
    std::vector<Target> offsets;
    // Labels are made in asset order, because the second pass pairs labels[i] with assets[i].
    for (size_t i = 0; i < tags.assets.size(); ++i) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(Target::At(labels.back()));
    }
    c.List(offsets);
    for (size_t i = 0; i < tags.assets.size(); ++i) {
        c.Mark(labels[i]).U32(tags.assets[i].key).List(StringTargets(tags.assets[i].tags));
    }
    return c;
}

}  // namespace datafile
