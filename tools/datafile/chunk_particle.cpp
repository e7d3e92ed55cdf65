/*
 * Writes the emitter and particle-system chunks through one shared template, which emits the
 * leading word, the offset list and the present entries, and takes the per-entry writer as a
 * parameter. The order of calls in the two writers is the stored layout, so a moved or added field
 * shifts the words after it.
 */
#include "datafile/chunk_particle.h"

namespace datafile {

// The first word of both chunks; the runner skips it.
static constexpr uint32_t kParticleChunkVersion = 1;

static void WriteEmitter(ChunkWriter& c, const ParticleEmitterEntry& e) {
    c.Str(e.name).I32(e.mode).I32(e.number).I32(e.distribution).I32(e.regionShape);
    // The zero has no field behind it, but without it sprite and the rest of the 44 words would
    // move up by four bytes.
    c.F32(e.centreX).F32(e.centreY).F32(e.width).F32(e.height).U32(0);
    c.I32(e.sprite).I32(e.shape).F32(e.frame).U32(e.colour1).U32(e.colour2).U32(e.colour3);
    c.U32(e.additive ? 1 : 0).F32(e.lifeMin).F32(e.lifeMax).F32(e.xScale).F32(e.yScale);
    c.F32(e.sizeMin).F32(e.sizeMax).F32(e.sizeIncr).F32(e.sizeWiggle);
    c.F32(e.speedMin).F32(e.speedMax).F32(e.speedIncr).F32(e.speedWiggle);
    c.F32(e.gravAmount).F32(e.gravDir);
    c.F32(e.dirMin).F32(e.dirMax).F32(e.dirIncr).F32(e.dirWiggle);
    c.F32(e.angMin).F32(e.angMax).F32(e.angIncr).F32(e.angWiggle);
    c.U32(e.angRelative ? 1 : 0).I32(e.deathType).I32(e.deathNumber).I32(e.stepType).I32(e.stepNumber);
}

// The length varies: name, three words and the count take 20 bytes and each emitter index 4, so
// two emitters give 28.
static void WriteSystem(ChunkWriter& c, const ParticleSystemEntry& s) {
    c.Str(s.name).U32(s.storedValues[0]).U32(s.storedValues[1]).U32(s.storedValues[2]);
    c.I32(static_cast<int32_t>(s.emitters.size()));
    for (int32_t index : s.emitters) c.I32(index);
}

template <class Entry, class Write>
static ChunkWriter& Encode(ImageBuilder& builder, const char* id,
                           const std::vector<std::optional<Entry>>& entries, Write write) {
    ChunkWriter& c = builder.AddChunk(id);
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& entry : entries) {
        labels.push_back(builder.NewLabel());
        // An absent entry still occupies a slot, which keeps PSEM positions valid for the indices
        // that systems store.
        offsets.push_back(entry ? Target::At(labels.back()) : Target::None());
    }
    // The leading word goes before the list, so the entry count is at +4 and the offsets start at
    // +8.
    c.U32(kParticleChunkVersion).List(offsets);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        c.Mark(labels[i]);
        write(c, *entries[i]);
    }
    return c;
}

ChunkWriter& Psem_Encode(ImageBuilder& builder,
                         const std::vector<std::optional<ParticleEmitterEntry>>& entries) {
    return Encode(builder, "PSEM", entries, WriteEmitter);
}

ChunkWriter& Psys_Encode(ImageBuilder& builder,
                         const std::vector<std::optional<ParticleSystemEntry>>& entries) {
    return Encode(builder, "PSYS", entries, WriteSystem);
}

}  // namespace datafile
