/*
 * Builds the room chunk: an offset list by room index, then for each present room a fixed record
 * followed by its lists in the order of their offset words. The record points at data written
 * after it, so WriteRoom creates the list labels first and each list marks its own label when it
 * starts. The room's formatLevel decides whether the layer and sequence parts exist, and layers
 * are handed to RoomLayers_Write.
 */
#include "datafile/chunk_room.h"

namespace datafile {

static uint32_t Flag(bool b) {
    return b ? 1u : 0u;
}

// Labels for n list entries and the list's offset targets.
static std::vector<Label> NewLabels(ImageBuilder& builder, size_t n, std::vector<Target>* targets) {
    std::vector<Label> labels;
    for (size_t i = 0; i < n; ++i) {
        labels.push_back(builder.NewLabel());
        targets->push_back(Target::At(labels.back()));
    }
    return labels;
}

// A list at its own label: count, offsets, then each entry written by write.
template <typename T, typename Write>
static void WriteList(ImageBuilder& builder, ChunkWriter& c, Label at, const std::vector<T>& items,
                      Write write) {
    std::vector<Target> targets;
    std::vector<Label> labels = NewLabels(builder, items.size(), &targets);
    // An empty list is still marked and gets a count of 0, so the offset in the room record has a
    // target.
    c.Mark(at).List(targets);
    for (size_t i = 0; i < items.size(); ++i) {
        c.Mark(labels[i]);
        // The item must begin exactly at the label just marked, so write may not emit anything
        // ahead of it.
        write(items[i]);
    }
}

static void WriteBackground(ChunkWriter& c, const RoomBackground& b) {
    c.U32(Flag(b.visible)).U32(Flag(b.foreground)).I32(b.backgroundIndex).I32(b.x).I32(b.y);
    c.U32(Flag(b.tileX)).U32(Flag(b.tileY)).I32(b.speedX).I32(b.speedY).U32(Flag(b.stretch));
}

static void WriteView(ChunkWriter& c, const RoomView& v) {
    c.U32(Flag(v.enabled)).I32(v.viewX).I32(v.viewY).I32(v.viewWidth).I32(v.viewHeight);
    c.I32(v.portX).I32(v.portY).I32(v.portWidth).I32(v.portHeight);
    c.I32(v.borderX).I32(v.borderY).I32(v.speedX).I32(v.speedY).I32(v.followObject);
}

static void WriteInstance(ChunkWriter& c, const RoomInstance& i) {
    c.I32(i.x).I32(i.y).I32(i.objectIndex).I32(i.instanceId).I32(i.creationCodeId);
    c.F32(i.scaleX).F32(i.scaleY).F32(i.imageSpeed).I32(i.imageIndex).U32(i.colour);
    c.F32(i.angle).I32(i.preCreateCodeId);
}

static void WriteTile(ChunkWriter& c, const RoomTile& t) {
    c.I32(t.x).I32(t.y).I32(t.backgroundIndex).I32(t.sourceX).I32(t.sourceY).I32(t.width).I32(t.height);
    c.I32(t.depth).I32(t.tileId).F32(t.scaleX).F32(t.scaleY).U32(t.colour);
}

static void WriteRoom(ImageBuilder& builder, ChunkWriter& c, const RoomEntry& r) {
    // All six labels are made whatever the format level; layers and sequences are used only from
    // levels 2 and 3.
    Label backgrounds = builder.NewLabel(), views = builder.NewLabel(), instances = builder.NewLabel();
    Label tiles = builder.NewLabel(), layers = builder.NewLabel(), sequences = builder.NewLabel();
    c.Str(r.name).Str(r.caption).I32(r.width).I32(r.height).I32(r.speed).U32(Flag(r.persistent));
    // flags and formatLevel are 16 bits each and share the word at +36, which puts the four list
    // offsets at +40 to +52.
    c.U32(r.colour).U32(Flag(r.showColour)).I32(r.creationCodeId).U16(r.flags).I16(r.formatLevel);
    c.Offset(Target::At(backgrounds)).Offset(Target::At(views)).Offset(Target::At(instances));
    // The physics flag is at +56 and the zeros fill +60 to +75, so the three floats start at +76
    // and the layer offset lands at +88.
    c.Offset(Target::At(tiles)).U32(Flag(r.physicsEnabled)).Zeros(16);
    c.F32(r.gravityX).F32(r.gravityY).F32(r.pixelsToMetres);
    if (r.formatLevel >= 2) c.Offset(Target::At(layers));
    if (r.formatLevel >= 3) c.Offset(Target::At(sequences));
    WriteList(builder, c, backgrounds, r.backgrounds,
              [&](const RoomBackground& b) { WriteBackground(c, b); });
    WriteList(builder, c, views, r.views, [&](const RoomView& v) { WriteView(c, v); });
    WriteList(builder, c, instances, r.instances, [&](const RoomInstance& i) { WriteInstance(c, i); });
    WriteList(builder, c, tiles, r.tiles, [&](const RoomTile& t) { WriteTile(c, t); });
    // This test and the next must match those on the offset words above, or an offset would refer
    // to a label that is never marked.
    if (r.formatLevel >= 2) RoomLayers_Write(builder, c, layers, r.layers);
    if (r.formatLevel >= 3) {
        // Sequences are bare indices without an offset table: three of them take 16 bytes with the
        // count.
        c.Mark(sequences).U32(static_cast<uint32_t>(r.sequences.size()));
        for (int32_t index : r.sequences) c.I32(index);
    }
}

ChunkWriter& Room_Encode(ImageBuilder& builder, const std::vector<std::optional<RoomEntry>>& rooms) {
    ChunkWriter& c = builder.AddChunk("ROOM");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& r : rooms) {
        labels.push_back(builder.NewLabel());
        // Absent rooms keep their slot, so a room's position in the list remains its index.
        offsets.push_back(r ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (!rooms[i]) continue;
        c.Mark(labels[i]);
        WriteRoom(builder, c, *rooms[i]);
    }
    return c;
}

}  // namespace datafile
