/*
 * Builds shader stage blobs and the chunk that refers to them. A blob is assembled in its own byte
 * vector with offsets relative to its start, so it can be placed anywhere in the image unchanged.
 * The chunk writes its shader entries first while collecting the stage data in a pending list,
 * then appends that data behind the last entry, with labels joining the two.
 */
#include "datafile/chunk_shader.h"

#include <cstring>

namespace datafile {

namespace {

// Overwrites four bytes that must already exist, lowest byte first: 0x48534C47 is stored as 47 4C
// 53 48, which reads "GLSH".
void Put(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Lays records out after the header, then the names, then the code; name fields are filled
// once the names' places are known.
class BlobWriter {
public:
    explicit BlobWriter(const ShaderBlob& b) : b_(b) {}

    std::vector<uint8_t> Build() {
        // The header is 13 words, 52 bytes, and each table starts where the previous one ends.
        // With one constant buffer, two uniforms, one sampler and one input the offsets are 52,
        // 72, 136 and 148, and the names start at 168.
        const uint32_t oCb = 52;
        const uint32_t oUni = oCb + 20 * Count(b_.cbuffers);
        const uint32_t oSmp = oUni + 32 * Count(b_.uniforms);
        const uint32_t oIn = oSmp + 12 * Count(b_.samplers);
        const uint32_t oNames = oIn + 20 * Count(b_.inputs);
        // The zero fill matters: record words not set below, such as bytes 8 to 15 of a constant
        // buffer, keep this 0.
        out_.assign(oNames, 0);
        // An empty table gets offset 0 rather than the place it would have had. The last word, at
        // byte 48, is the code offset and is filled in after the names.
        const uint32_t header[13] = {0x48534C47u,  // "GLSH"
                                     Count(b_.cbuffers),
                                     Count(b_.uniforms),
                                     Count(b_.samplers),
                                     0,
                                     Count(b_.inputs),
                                     static_cast<uint32_t>(b_.code.size()),
                                     b_.cbuffers.empty() ? 0 : oCb,
                                     b_.uniforms.empty() ? 0 : oUni,
                                     b_.samplers.empty() ? 0 : oSmp,
                                     0,
                                     b_.inputs.empty() ? 0 : oIn,
                                     0};
        for (uint32_t i = 0; i < 13; ++i) Put(out_, i * 4, header[i]);
        for (size_t i = 0; i < b_.cbuffers.size(); ++i) {
            const ShaderBlobCBuffer& c = b_.cbuffers[i];
            const size_t at = oCb + 20 * i;
            // Name grows out_ before Put writes, and Put addresses by index, so a reallocation
            // leaves no stale pointer behind.
            Put(out_, at, Name(c.name));
            Put(out_, at + 4, static_cast<uint32_t>(c.reg));
            Put(out_, at + 16, static_cast<uint32_t>(c.size));
        }
        for (size_t i = 0; i < b_.uniforms.size(); ++i) {
            const ShaderBlobUniform& u = b_.uniforms[i];
            const size_t at = oUni + 32 * i;
            const int32_t fields[7] = {u.cbuffer, u.offset, u.size, u.type, u.columns, u.rows, u.elements};
            Put(out_, at, Name(u.name));
            for (size_t f = 0; f < 7; ++f) Put(out_, at + 4 + 4 * f, static_cast<uint32_t>(fields[f]));
        }
        for (size_t i = 0; i < b_.samplers.size(); ++i) {
            Put(out_, oSmp + 12 * i, Name(b_.samplers[i].name));
            Put(out_, oSmp + 12 * i + 4, static_cast<uint32_t>(b_.samplers[i].reg));
        }
        for (size_t i = 0; i < b_.inputs.size(); ++i) {
            Put(out_, oIn + 20 * i, Name(b_.inputs[i].semantic));
            Put(out_, oIn + 20 * i + 4, static_cast<uint32_t>(b_.inputs[i].index));
        }
        // The code starts right behind the last name, without padding or a closing zero byte; its
        // length is in the header. Empty code leaves the offset at 0.
        if (!b_.code.empty()) {
            Put(out_, 48, static_cast<uint32_t>(out_.size()));
            out_.insert(out_.end(), b_.code.begin(), b_.code.end());
        }
        return out_;
    }

private:
    template <typename T>
    static uint32_t Count(const std::vector<T>& v) {
        return static_cast<uint32_t>(v.size());
    }
    // Appends a name with its zero byte; its blob-relative offset.
    uint32_t Name(const std::string& text) {
        const uint32_t at = static_cast<uint32_t>(out_.size());
        out_.insert(out_.end(), text.begin(), text.end());
        out_.push_back(0);
        return at;
    }

    // Held by reference, so the blob must outlive the writer.
    const ShaderBlob& b_;
    std::vector<uint8_t> out_;
};

}  // namespace

std::vector<uint8_t> ShaderBlob_Bytes(const ShaderBlob& blob) {
    return BlobWriter(blob).Build();
}

ChunkWriter& Shdr_Encode(ImageBuilder& builder, const ShaderChunk& shaders) {
    ChunkWriter& c = builder.AddChunk("SHDR");
    std::vector<Label> entries;
    std::vector<Target> offsets;
    for (const auto& s : shaders.shaders) {
        entries.push_back(builder.NewLabel());
        offsets.push_back(s ? Target::At(entries.back()) : Target::None());
    }
    c.List(offsets);
    struct Pending {
        Label label;
        std::vector<uint8_t> bytes;
    };
    // Stage data waits here so that it does not land between an entry's fixed words and its
    // attribute names.
    std::vector<Pending> pending;
    // Gives the reference for one stage and queues its bytes. A blob wins over an error text, and
    // with neither the reference is 0. Each stage is judged alone, so leaving the other stage
    // empty after a failure is up to the caller.
    auto stage = [&](const std::optional<ShaderBlob>& blob, const std::optional<std::string>& error) {
        if (!blob && !error) return Target::None();
        Pending p{builder.NewLabel(), {}};
        if (blob) {
            p.bytes = ShaderBlob_Bytes(*blob);
        } else {
            p.bytes.assign(error->begin(), error->end());
            // Error text ends in a zero byte, as no length is written for it.
            p.bytes.push_back(0);
        }
        pending.push_back(std::move(p));
        return Target::At(pending.back().label);
    };
    for (size_t i = 0; i < shaders.shaders.size(); ++i) {
        if (!shaders.shaders[i]) continue;
        const ShaderEntry& s = *shaders.shaders[i];
        // The mask keeps the top bit of the kind word clear, whatever the caller passes.
        c.Mark(entries[i]).Str(s.name).U32(static_cast<uint32_t>(s.kind) & 0x7FFFFFFFu);
        for (int k = 0; k < 6; ++k) c.U32(0);
        c.Offset(stage(s.vertex, s.vertexError)).Offset(stage(s.pixel, s.pixelError));
        c.U32(static_cast<uint32_t>(s.attributes.size()));
        for (const std::string& a : s.attributes) c.Str(a);
    }
    // Padding goes before the mark, so the label names the first byte of the data and not the
    // padding.
    for (const Pending& p : pending) c.Align(4).Mark(p.label).Bytes(p.bytes);
    return c;
}

}  // namespace datafile
