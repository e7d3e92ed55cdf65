// Encoder of the sequence chunk (SEQN): one record per sequence index with its fields,
// message keyframes, tracks (recursively: type name, name, fields, tags, own curves,
// children, and for keyed tracks an aligned keyframe section), event bindings and moment
// keyframes. Channel records are lists of words, so every track kind shares one writer;
// the project layer knows which words each kind has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/chunk_curve.h"
#include "datafile/image_builder.h"

namespace datafile {

// One word of a channel record: an integer, a float or a text reference.
struct SeqWord {
    enum class Kind { Int, Float, Text };
    Kind kind = Kind::Int;
    int32_t i = 0;
    float f = 0.0f;
    std::optional<std::string> text;

    static SeqWord Int(int32_t v) { return SeqWord{Kind::Int, v, 0.0f, std::nullopt}; }
    static SeqWord Float(float v) { return SeqWord{Kind::Float, 0, v, std::nullopt}; }
    static SeqWord Text(std::optional<std::string> v) { return SeqWord{Kind::Text, 0, 0.0f, std::move(v)}; }
};

struct SeqChannel {
    int32_t channel = 0;
    std::vector<SeqWord> words;                // after the channel word
    std::optional<CurveRecord> embeddedCurve;  // written after the words
};

struct SeqKeyframe {
    float frame = 0.0f;
    float length = 0.0f;
    bool stretch = false;
    bool disabled = false;
    std::vector<SeqChannel> channels;
};

struct SeqTag {
    int32_t kind = 0;      // 0 link, 1 invisible, 2 disable
    int32_t linkedId = 0;  // written for a link only
};

struct SeqTrack {
    std::string typeName;  // with its two-character prefix
    std::optional<std::string> name;
    int32_t subType = 0;
    int32_t traits = 0;
    bool yielding = false;
    std::vector<SeqTag> tags;
    std::vector<CurveRecord> ownCurves;
    std::vector<SeqTrack> children;
    std::optional<int32_t> interpolation;               // real and colour tracks
    std::optional<std::vector<SeqKeyframe>> keyframes;  // keyed tracks
};

struct SeqBinding {
    int32_t kind = 0;
    std::optional<std::string> function;
};

struct SequenceEntry {
    std::optional<std::string> name;
    int32_t loopmode = 0;
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;
    float length = 0.0f;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1.0f;
    std::vector<SeqKeyframe> messages;  // channel words: count, then the texts
    std::vector<SeqTrack> tracks;
    std::vector<SeqBinding> bindings;
    std::vector<SeqKeyframe> moments;  // channel words: 0, or 1 and the function name
};

struct SequenceChunk {
    std::vector<std::optional<SequenceEntry>> sequences;  // absent: entry offset 0
};

// Writes one sequence record at the chunk's current position (SEQN entries, sprites).
void Seqn_WriteRecord(ChunkWriter& c, const SequenceEntry& s);

// Appends a SEQN chunk.
ChunkWriter& Seqn_Encode(ImageBuilder& builder, const SequenceChunk& sequences);

}  // namespace datafile
