/*
 * Writes three chunks of fixed-size records that are linked by labels, so a record can point at
 * data whose position is not yet known. A page item may bring a label made beforehand; binding it
 * here lets sprites and named images refer to that item.
 */
#include "datafile/chunk_texture.h"

namespace datafile {

ChunkWriter& Tpag_Encode(ImageBuilder& builder, const std::vector<TexturePageItem>& entries) {
    ChunkWriter& c = builder.AddChunk("TPAG");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const TexturePageItem& e : entries) {
        // The caller's label is reused because references made elsewhere hold that same label; a
        // new one serves only the offset list.
        labels.push_back(e.at.IsValid() ? e.at : builder.NewLabel());
        offsets.push_back(Target::At(labels.back()));
    }
    c.List(offsets);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TexturePageItem& e = entries[i];
        c.Mark(labels[i]);
        c.I16(e.sourceX).I16(e.sourceY).I16(e.sourceWidth).I16(e.sourceHeight);
        c.I16(e.targetX).I16(e.targetY).I16(e.targetWidth).I16(e.targetHeight);
        c.I16(e.frameWidth).I16(e.frameHeight).I16(e.texturePage);
    }
    return c;
}

ChunkWriter& Txtr_Encode(ImageBuilder& builder, const std::vector<TexturePage>& pages) {
    ChunkWriter& c = builder.AddChunk("TXTR");
    std::vector<Label> entries, images;
    std::vector<Target> offsets;
    for (size_t i = 0; i < pages.size(); ++i) {
        entries.push_back(builder.NewLabel());
        images.push_back(builder.NewLabel());
        offsets.push_back(Target::At(entries.back()));
    }
    c.List(offsets);
    for (size_t i = 0; i < pages.size(); ++i) {
        const TexturePage& p = pages[i];
        // The size word counts the image bytes alone, without the padding added later: a 5-byte
        // image gives 5. A page without an image gets size 0 unless the override is set.
        const uint32_t size = p.image ? static_cast<uint32_t>(p.image->size()) : 0;
        c.Mark(entries[i]).U32(p.flags).U32(p.keptValue).U32(p.imageSizeOverride.value_or(size));
        c.I32(p.width).I32(p.height).U32(p.groupIndex);
        c.Offset(p.image ? Target::At(images[i]) : Target::None());
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        // The label made for a page without an image stays unbound; its entry wrote no reference
        // to it.
        if (!pages[i].image) continue;
        c.Mark(images[i]).Bytes(*pages[i].image).Align(4);
    }
    return c;
}

ChunkWriter& Embi_Encode(ImageBuilder& builder, const std::vector<EmbeddedImageItem>& images) {
    ChunkWriter& c = builder.AddChunk("EMBI");
    c.U32(1).U32(static_cast<uint32_t>(images.size()));
    for (const EmbeddedImageItem& image : images)
        c.Offset(Target::String(image.name))
            .Offset(image.entry.IsValid() ? Target::At(image.entry) : Target::None());
    return c;
}

}  // namespace datafile
