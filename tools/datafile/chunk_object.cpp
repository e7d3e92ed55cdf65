/*
 * Turns object entries into the object chunk: an offset list by object index, then each present
 * entry's fixed words, physics block and event table. Labels are created before the list that
 * refers to them and marked when the stream reaches their record, which lets offsets point
 * forward. The event table nests the same scheme for types, events and action records.
 */
#include "datafile/chunk_object.h"

namespace datafile {

static uint32_t Flag(bool b) {
    return b ? 1u : 0u;
}

static void WritePhysics(ChunkWriter& c, const ObjectEntry& o, uint8_t formatVersion) {
    // Before format 6 the block is left out altogether, so the event table directly follows the
    // mask word.
    if (formatVersion < 6) return;
    c.U32(Flag(o.physicsEnabled)).U32(Flag(o.sensor)).I32(o.shape).F32(o.density).F32(o.restitution);
    c.I32(o.collisionGroup).F32(o.linearDamping).F32(o.angularDamping);
    c.U32(static_cast<uint32_t>(o.physicsPoints.size()));
    // From format 9 these three words sit between the point count and the points.
    if (formatVersion >= 9) c.F32(o.friction).U32(Flag(o.awake)).U32(Flag(o.kinematic));
    for (const auto& [x, y] : o.physicsPoints) c.F32(x).F32(y);
}

// Event table: T type lists, each a list of event entries {subtype, action count, first action},
// each pointing at one action record whose word +32 is the handler's code index.
static void WriteEvents(ImageBuilder& builder, ChunkWriter& c, const ObjectEntry& o) {
    std::vector<Label> typeLists;
    std::vector<Target> typeOffsets;
    for (size_t t = 0; t < o.events.size(); ++t) {
        typeLists.push_back(builder.NewLabel());
        typeOffsets.push_back(Target::At(typeLists.back()));
    }
    // A type without handlers still gets an offset, which leads to a list with count 0.
    c.List(typeOffsets);
    for (size_t t = 0; t < o.events.size(); ++t) {
        const std::vector<ObjectEvent>& events = o.events[t];
        std::vector<Label> entries, actions;
        std::vector<Target> entryOffsets;
        for (size_t e = 0; e < events.size(); ++e) {
            entries.push_back(builder.NewLabel());
            actions.push_back(builder.NewLabel());
            entryOffsets.push_back(Target::At(entries.back()));
        }
        c.Mark(typeLists[t]).List(entryOffsets);
        for (size_t e = 0; e < events.size(); ++e)
            c.Mark(entries[e]).I32(events[e].subtype).U32(1).Offset(Target::At(actions[e]));
        // The actions follow all entries of their type; 32 zero bytes and the 4-byte code index
        // make up kActionRecordSize, 36.
        for (size_t e = 0; e < events.size(); ++e) c.Mark(actions[e]).Zeros(32).I32(events[e].codeIndex);
    }
}

static void WriteObject(ImageBuilder& builder, ChunkWriter& c, const ObjectEntry& o, uint8_t formatVersion) {
    c.Str(o.name).I32(o.spriteIndex).U32(Flag(o.visible)).U32(Flag(o.managed)).U32(Flag(o.solid));
    c.I32(o.depth).U32(Flag(o.persistent)).I32(o.parentIndex).I32(o.maskIndex);
    WritePhysics(c, o, formatVersion);
    WriteEvents(builder, c, o);
}

ChunkWriter& Objt_Encode(ImageBuilder& builder, const ObjtChunk& objects) {
    ChunkWriter& c = builder.AddChunk("OBJT");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& o : objects.objects) {
        labels.push_back(builder.NewLabel());
        // An absent object keeps its slot, so later indices do not shift; its label is never
        // marked.
        offsets.push_back(o ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    for (size_t i = 0; i < objects.objects.size(); ++i) {
        if (!objects.objects[i]) continue;
        c.Mark(labels[i]);
        WriteObject(builder, c, *objects.objects[i], objects.formatVersion);
    }
    return c;
}

}  // namespace datafile
