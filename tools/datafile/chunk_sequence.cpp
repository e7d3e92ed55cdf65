/*
 * Writes sequences as a version word, an offset table and one record per present entry. A record
 * is a flat stream with no inner offsets to its parts: counts go ahead of the items they describe,
 * and tracks nest by recursion, so a reader has to walk it in exactly this order. Message, moment
 * and track keyframes share one writer.
 */
#include "datafile/chunk_sequence.h"

namespace datafile {

// The first word of the chunk; the runner does not read it.
static constexpr uint32_t kChunkVersion = 1;
// What an own-curve entry's text names when a curve record follows.
static const char* const kCurveMarker = "KWAnimCurve";

static void WriteKeyframes(ChunkWriter& c, const std::vector<SeqKeyframe>& keyframes) {
    c.I32(static_cast<int32_t>(keyframes.size()));
    for (const SeqKeyframe& k : keyframes) {
        c.F32(k.frame).F32(k.length).I32(k.stretch ? 1 : 0).I32(k.disabled ? 1 : 0);
        c.I32(static_cast<int32_t>(k.channels.size()));
        for (const SeqChannel& channel : k.channels) {
            c.I32(channel.channel);
            // The kind selects which field of the word is written; values left in the other fields
            // are ignored.
            for (const SeqWord& w : channel.words) {
                if (w.kind == SeqWord::Kind::Int) c.I32(w.i);
                if (w.kind == SeqWord::Kind::Float) c.F32(w.f);
                if (w.kind == SeqWord::Kind::Text) c.Str(w.text);
            }
            // No flag is written here to announce the curve, so the words before it have to imply
            // it.
            if (channel.embeddedCurve) CurveRecord_Write(c, *channel.embeddedCurve);
        }
    }
}

static void WriteTrack(ChunkWriter& c, const SeqTrack& t) {
    c.Str(t.typeName).Str(t.name).I32(t.subType).I32(t.traits).I32(t.yielding ? 1 : 0);
    // All three counts come before any item, then tags, own curves and children follow in that
    // order.
    c.I32(static_cast<int32_t>(t.tags.size())).I32(static_cast<int32_t>(t.ownCurves.size()));
    c.I32(static_cast<int32_t>(t.children.size()));
    for (const SeqTag& tag : t.tags) {
        c.I32(tag.kind);
        if (tag.kind == 0) c.I32(tag.linkedId);
    }
    for (const CurveRecord& curve : t.ownCurves) {
        c.Str(std::string(kCurveMarker));
        CurveRecord_Write(c, curve);
    }
    for (const SeqTrack& child : t.children) WriteTrack(c, child);
    // A track without keyframes ends here, so an interpolation set on it is dropped. A present but
    // empty list still writes the padding and a count of 0.
    if (!t.keyframes) return;
    c.Align(4);
    if (t.interpolation) c.I32(*t.interpolation);
    WriteKeyframes(c, *t.keyframes);
}

void Seqn_WriteRecord(ChunkWriter& c, const SequenceEntry& s) {
    c.Str(s.name).I32(s.loopmode).F32(s.playbackSpeed).I32(s.playbackSpeedType).F32(s.length);
    c.I32(s.xorigin).I32(s.yorigin).F32(s.volume);
    WriteKeyframes(c, s.messages);
    c.I32(static_cast<int32_t>(s.tracks.size()));
    for (const SeqTrack& track : s.tracks) WriteTrack(c, track);
    c.I32(static_cast<int32_t>(s.bindings.size()));
    for (const SeqBinding& binding : s.bindings) c.I32(binding.kind).Str(binding.function);
    WriteKeyframes(c, s.moments);
}

ChunkWriter& Seqn_Encode(ImageBuilder& builder, const SequenceChunk& sequences) {
    ChunkWriter& c = builder.AddChunk("SEQN");
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& s : sequences.sequences) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(s ? Target::At(labels.back()) : Target::None());
    }
    c.U32(kChunkVersion).List(offsets);
    for (size_t i = 0; i < sequences.sequences.size(); ++i) {
        // An absent sequence has offset 0 in the table and takes no further space.
        if (!sequences.sequences[i]) continue;
        c.Mark(labels[i]);
        Seqn_WriteRecord(c, *sequences.sequences[i]);
    }
    return c;
}

}  // namespace datafile
