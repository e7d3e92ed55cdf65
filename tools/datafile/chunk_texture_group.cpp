/*
 * Writes the texture groups in three runs and, separately, builds the path of a page file. The
 * offsets, the fixed records and the id lists follow one another, so the labels of a group's
 * record and of its four lists are made in the first run and bound in the later ones.
 */
#include "datafile/chunk_texture_group.h"

namespace datafile {

namespace {
// An empty list still writes its count of 0, because the group's record holds an offset to it in
// any case.
void WriteList(ChunkWriter& c, Label at, const std::vector<int32_t>& ids) {
    c.Mark(at).U32(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) c.I32(id);
}
}  // namespace

ChunkWriter& Tgin_Encode(ImageBuilder& builder, const std::vector<TextureGroupItem>& groups) {
    ChunkWriter& c = builder.AddChunk("TGIN");
    std::vector<Label> entries;
    std::vector<std::vector<Label>> lists;
    c.U32(1).U32(static_cast<uint32_t>(groups.size()));
    for (size_t i = 0; i < groups.size(); ++i) {
        entries.push_back(builder.NewLabel());
        lists.push_back({builder.NewLabel(), builder.NewLabel(), builder.NewLabel(), builder.NewLabel()});
        c.Offset(Target::At(entries.back()));
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const TextureGroupItem& g = groups[i];
        c.Mark(entries[i])
            .Offset(Target::String(g.name))
            .Offset(Target::String(g.folder))
            .Offset(Target::String(g.extension))
            .U32(g.loadType);
        for (const Label& list : lists[i]) c.Offset(Target::At(list));
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        // The order of these calls gives the four offsets in the record their meaning.
        WriteList(c, lists[i][0], groups[i].textures);
        WriteList(c, lists[i][1], groups[i].sprites);
        WriteList(c, lists[i][2], groups[i].fonts);
        WriteList(c, lists[i][3], groups[i].tilesets);
    }
    return c;
}

std::string TextureGroup_PageFile(const TextureGroupItem* group, int32_t indexInGroup, int32_t pageNumber) {
    // Without a group only pageNumber names the file; with one only indexInGroup does: name "ui",
    // folder "tex", extension ".png" and index 2 give "tex/ui_2.png".
    if (group == nullptr) return "texture_" + std::to_string(pageNumber) + ".qbtex";
    const std::string file = group->name + "_" + std::to_string(indexInGroup) + group->extension;
    return group->folder.empty() ? file : group->folder + "/" + file;
}

}  // namespace datafile
