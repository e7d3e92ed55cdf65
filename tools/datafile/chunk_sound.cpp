/*
 * Writes the sound, audio data and audio group chunks, and wraps a lone audio data chunk into a
 * complete image for a group's own file. The three encoders share one helper that creates the
 * labels and writes the offset table; each then marks a label just before writing the entry it
 * stands for.
 */
#include "datafile/chunk_sound.h"

namespace datafile {

namespace {

// One offset per present entry (its label), 0 for an absent one.
template <typename Entry>
std::vector<Label> WriteOffsets(ImageBuilder& builder, ChunkWriter& c,
                                const std::vector<std::optional<Entry>>& entries) {
    // Labels are made for absent entries as well, which keeps them aligned with the entry index.
    std::vector<Label> labels;
    std::vector<Target> offsets;
    for (const auto& entry : entries) {
        labels.push_back(builder.NewLabel());
        offsets.push_back(entry ? Target::At(labels.back()) : Target::None());
    }
    c.List(offsets);
    return labels;
}

}  // namespace

ChunkWriter& Sound_Encode(ImageBuilder& builder, const SoundChunk& sounds) {
    ChunkWriter& c = builder.AddChunk("SOND");
    const std::vector<Label> labels = WriteOffsets(builder, c, sounds.sounds);
    for (size_t i = 0; i < sounds.sounds.size(); ++i) {
        if (!sounds.sounds[i]) continue;
        const SoundEntry& s = *sounds.sounds[i];
        c.Mark(labels[i]);
        c.Str(s.name)
            .I32(s.kind)
            .U32(0)
            .Str(s.fileName)
            .U32(0)
            .F32(s.volume)
            .U32(0)
            .I32(s.group)
            .I32(s.audioIndex);
    }
    return c;
}

ChunkWriter& Audio_Encode(ImageBuilder& builder, const AudioChunk& audio) {
    ChunkWriter& c = builder.AddChunk("AUDO");
    const std::vector<Label> labels = WriteOffsets(builder, c, audio.entries);
    for (size_t i = 0; i < audio.entries.size(); ++i) {
        if (!audio.entries[i]) continue;
        const std::vector<uint8_t>& bytes = *audio.entries[i];
        // Aligning before marking makes the offset point at the byte count, past any padding.
        c.Align(4).Mark(labels[i]);
        // The override changes the written count alone: ten bytes with an override of 99 give the
        // count 99 followed by the same ten bytes.
        const bool override = audio.sizeOverride && audio.sizeOverride->first == i;
        c.U32(override ? audio.sizeOverride->second : static_cast<uint32_t>(bytes.size())).Bytes(bytes);
    }
    return c;
}

ChunkWriter& AudioGroup_Encode(ImageBuilder& builder, const std::vector<std::string>& names) {
    ChunkWriter& c = builder.AddChunk("AGRP");
    // Wrapped in optionals only to fit WriteOffsets. All are present, so the loop below needs no
    // check.
    std::vector<std::optional<std::string>> entries(names.begin(), names.end());
    const std::vector<Label> labels = WriteOffsets(builder, c, entries);
    for (size_t i = 0; i < names.size(); ++i) c.Mark(labels[i]).Str(names[i]);
    return c;
}

std::vector<uint8_t> AudioGroupFile_Build(const AudioChunk& audio) {
    // A fresh builder keeps the group file's labels and chunks apart from those of the main image.
    ImageBuilder builder;
    Audio_Encode(builder, audio);
    return builder.Build();
}

}  // namespace datafile
