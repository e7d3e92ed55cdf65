/*
 * Writes a room's layer list: count and offsets, then per layer a common header, its effect
 * properties and a block chosen by the layer type. RoomLayers_Write starts the list at a label
 * supplied by the caller, and WriteLayer appends to the same chunk writer. Asset layers nest one
 * level deeper, as their block holds four offsets to lists that follow it, each with its own
 * offset table.
 */
#include "datafile/chunk_room_layers.h"

namespace datafile {

static uint32_t Flag(bool b) {
    return b ? 1u : 0u;
}

// A list at its own label: count, one offset per item, then each item written by write.
template <typename T, typename Write>
static void WriteList(ImageBuilder& builder, ChunkWriter& c, Label at, const std::vector<T>& items,
                      Write write) {
    std::vector<Label> labels;
    std::vector<Target> targets;
    for (size_t i = 0; i < items.size(); ++i) {
        labels.push_back(builder.NewLabel());
        targets.push_back(Target::At(labels.back()));
    }
    // The mark ties the caller's offset to the count word, so nothing may be written between Mark
    // and List.
    c.Mark(at).List(targets);
    for (size_t i = 0; i < items.size(); ++i) {
        c.Mark(labels[i]);
        write(items[i]);
    }
}

// The two unused words must stay in place, as they put the scales at +36 and +40 of the 48-byte
// record.
static void WriteLegacyTile(ChunkWriter& c, const LayerLegacyTileDef& t) {
    c.I32(t.x).I32(t.y).I32(t.spriteIndex).I32(t.left).I32(t.top).I32(t.width).I32(t.height);
    c.U32(t.unused1).U32(t.unused2).F32(t.scaleX).F32(t.scaleY).U32(t.colour);
}

// imageIndex is written as a float here, while the room encoder's WriteInstance writes it as an
// integer.
static void WriteSprite(ChunkWriter& c, const LayerSpriteDef& s) {
    c.Str(s.name).I32(s.spriteIndex).I32(s.x).I32(s.y).F32(s.scaleX).F32(s.scaleY).U32(s.colour);
    c.F32(s.imageSpeed).I32(s.speedType).F32(s.imageIndex).F32(s.angle);
}

static void WriteSequence(ChunkWriter& c, const LayerSequenceDef& s) {
    c.Str(s.name).I32(s.sequenceIndex).I32(s.x).I32(s.y).F32(s.scaleX).F32(s.scaleY).U32(s.colour);
    c.F32(s.speedScale).U32(s.playback).F32(s.headPosition).F32(s.angle);
}

// The first seven words are laid out as in WriteSprite; only the angle follows, giving 8 words.
static void WriteParticleSystem(ChunkWriter& c, const LayerParticleSystemDef& p) {
    c.Str(p.name).I32(p.particleSystemIndex).I32(p.x).I32(p.y).F32(p.scaleX).F32(p.scaleY).U32(p.colour);
    c.F32(p.angle);
}

// The four list-offset words of an asset layer; empty lists are written as offset 0. The
// labels of the non-empty ones are returned in order for the lists written after the record.
static std::vector<Label> WriteAssetOffsets(ImageBuilder& builder, ChunkWriter& c, const LayerAssetsDef& a) {
    // This order is shared with WriteAssetLists, which picks its labels by position.
    const bool present[4] = {!a.legacyTiles.empty(), !a.sprites.empty(), !a.sequences.empty(),
                             !a.particleSystems.empty()};
    std::vector<Label> labels;
    for (bool p : present) {
        // Empty lists get a label too, which keeps the positions fixed: with only sprites filled,
        // the words are 0, offset, 0, 0 and the sprite list still uses labels[1].
        labels.push_back(builder.NewLabel());
        c.Offset(p ? Target::At(labels.back()) : Target::None());
    }
    return labels;
}

static void WriteAssetLists(ImageBuilder& builder, ChunkWriter& c, const LayerAssetsDef& a,
                            const std::vector<Label>& labels) {
    // These emptiness tests must agree with those in WriteAssetOffsets, since a list given an
    // offset there has to be marked here.
    if (!a.legacyTiles.empty())
        WriteList(builder, c, labels[0], a.legacyTiles,
                  [&](const LayerLegacyTileDef& t) { WriteLegacyTile(c, t); });
    if (!a.sprites.empty())
        WriteList(builder, c, labels[1], a.sprites, [&](const LayerSpriteDef& s) { WriteSprite(c, s); });
    if (!a.sequences.empty())
        WriteList(builder, c, labels[2], a.sequences,
                  [&](const LayerSequenceDef& s) { WriteSequence(c, s); });
    if (!a.particleSystems.empty())
        WriteList(builder, c, labels[3], a.particleSystems,
                  [&](const LayerParticleSystemDef& p) { WriteParticleSystem(c, p); });
}

static void WriteLayer(ImageBuilder& builder, ChunkWriter& c, const RoomLayerDef& l) {
    c.Str(l.name).I32(l.id).I32(l.type).I32(l.depth).F32(l.x).F32(l.y).F32(l.speedX).F32(l.speedY);
    c.U32(Flag(l.visible)).U32(Flag(l.effectEnabled)).Str(l.effectType);
    // Properties are inline at three words each, so the type block moves with their number: two
    // push it 24 bytes further on.
    c.U32(static_cast<uint32_t>(l.effectProperties.size()));
    for (const LayerEffectPropertyDef& p : l.effectProperties) c.I32(p.kind).Str(p.name).Str(p.value);
    // Only the block selected by type is written; the other blocks of the struct are ignored even
    // if filled.
    switch (l.type) {
        case 1: {
            const LayerBackgroundDef& b = l.background;
            c.U32(Flag(b.visible)).U32(Flag(b.foreground)).I32(b.spriteIndex).U32(Flag(b.tileX));
            c.U32(Flag(b.tileY)).U32(Flag(b.stretch)).U32(b.colour).F32(b.imageIndex).F32(b.imageSpeed);
            c.I32(b.speedType);
            break;
        }
        case 2:
            c.U32(static_cast<uint32_t>(l.instanceIds.size()));
            for (int32_t id : l.instanceIds) c.I32(id);
            break;
        case 3: {
            // All four offset words go out before the first list, so they stay together at the
            // start of the block.
            const std::vector<Label> labels = WriteAssetOffsets(builder, c, l.assets);
            WriteAssetLists(builder, c, l.assets, labels);
            break;
        }
        case 4:
            // No cell count is stored, only the dimensions, so the caller must supply widthCells x
            // heightCells cells: 3 by 2 needs 6.
            c.I32(l.tiles.tileSet).U32(l.tiles.widthCells).U32(l.tiles.heightCells);
            for (uint32_t cell : l.tiles.cells) c.U32(cell);
            break;
        // An effect layer (type 6) ends here with no block of its own, as does a layer of another
        // type without a case.
        default:
            break;
    }
}

void RoomLayers_Write(ImageBuilder& builder, ChunkWriter& c, Label at,
                      const std::vector<RoomLayerDef>& layers) {
    // The builder is passed down because asset layers need further labels while their record is
    // being written.
    WriteList(builder, c, at, layers, [&](const RoomLayerDef& l) { WriteLayer(builder, c, l); });
}

}  // namespace datafile
