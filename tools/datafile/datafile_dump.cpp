/*
 * Turns a data file's bytes into text by walking its chunks and handing known payloads to a
 * decoder chosen by chunk id. The whole walk comes first, because the format version has to be
 * found among the chunks before a decoder runs: record layouts depend on it. The decoders share
 * one context with the reader, the output text and that version. Damage gathers in the reader, is
 * printed at the end and decides the return value.
 */
#include "datafile/datafile_dump.h"

#include <cstring>
#include <map>

#include "datafile/dump_path.h"
#include "datafile/dump_reader.h"

namespace datafile {

using DumpFunction = void (*)(DumpContext&, uint32_t, uint32_t);

// A chunk whose id has no entry here is still listed with its position and size, but its payload
// is not decoded.
static const std::map<std::string, DumpFunction>& Decoders() {
    static const std::map<std::string, DumpFunction> decoders = {
        {"GEN8", Dump_Gen8},   {"GEN7", Dump_Gen8},   {"GENL", Dump_Gen8}, {"OPTN", Dump_Optn},
        {"STRG", Dump_Strg},   {"CODE", Dump_Code},   {"VARI", Dump_Vari}, {"FUNC", Dump_Func},
        {"GLOB", Dump_IdList}, {"KWEN", Dump_IdList}, {"TPAG", Dump_Tpag}, {"TXTR", Dump_Txtr},
        {"SCPT", Dump_Scpt},   {"EXTN", Dump_Extn},   {"FEAT", Dump_Feat}, {"OBJT", Dump_Objt},
        {"ROOM", Dump_Room},   {"PATH", Dump_Path},
    };
    return decoders;
}

// Four identifier bytes as printable text.
static std::string IdText(const uint8_t* p) {
    // A byte outside 0x20 to 0x7E becomes '?', so the result is four printable characters even for
    // a damaged id.
    std::string id;
    for (int i = 0; i < 4; ++i) id += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '?';
    return id;
}

struct ChunkSpan {
    std::string id;
    uint32_t header, payload, size;
};

// The chunks that lie wholly inside the file, in order; damage for the rest.
static std::vector<ChunkSpan> WalkChunks(const uint8_t* data, size_t size, DumpReader& reader) {
    std::vector<ChunkSpan> chunks;
    size_t pos = 8;
    while (pos < size) {
        if (size - pos < 8) {
            reader.Damage("chunk header at " + std::to_string(pos) + " is cut short by the end of the file");
            break;
        }
        const uint32_t payloadSize = reader.At(pos + 4, "chunk size");
        const std::string id = IdText(data + pos);
        // The subtraction cannot wrap, as at least 8 bytes remain. In a file of 100 bytes with a
        // header at 80, a payload of 12 fits and 13 is damage. The walk then ends, because the
        // next header can only be found through this size.
        if (payloadSize > size - pos - 8) {
            reader.Damage("chunk " + id + " at " + std::to_string(pos) + ": payload of " +
                          std::to_string(payloadSize) + " bytes runs past the end of the file");
            break;
        }
        chunks.push_back({id, static_cast<uint32_t>(pos), static_cast<uint32_t>(pos + 8), payloadSize});
        pos += 8 + static_cast<size_t>(payloadSize);
    }
    return chunks;
}

// The first of these chunks with 2 or more payload bytes decides, by its second byte. Without one,
// or when the byte cannot be read, 15 selects the new layouts.
static uint8_t FormatVersion(const std::vector<ChunkSpan>& chunks, DumpReader& reader) {
    for (const ChunkSpan& c : chunks) {
        if ((c.id == "GEN8" || c.id == "GEN7" || c.id == "GENL") && c.size >= 2)
            return reader.Byte(c.payload + 1, "format version").value_or(15);
    }
    return 15;
}

bool Datafile_Dump(const uint8_t* data, size_t size, const DumpOptions& options, std::string* out) {
    std::ostringstream text;
    DumpReader reader(data, size);
    text << "file size " << size << "\n";
    // Above this limit a position would no longer fit the 32-bit fields of ChunkSpan.
    if (size < 8 || size > 0xFFFFFFFFu) {
        reader.Damage(size < 8 ? "the file is shorter than its 8-byte container head"
                               : "the file is larger than 4 GiB");
    } else {
        const uint32_t formSize = reader.At(4, "FORM size");
        const bool sizeOk = formSize == size - 8;
        text << "magic \"" << IdText(data) << "\" size word " << formSize << (sizeOk ? " (ok)" : " (WRONG)")
             << "\n";
        if (std::memcmp(data, "FORM", 4) != 0) text << "  (magic is not FORM)\n";
        // A wrong size word makes the result false but does not stop the dump, since the walk goes
        // by the real size.
        if (!sizeOk)
            reader.Damage("the FORM size word " + std::to_string(formSize) + " is not the file size - 8");
        const std::vector<ChunkSpan> chunks = WalkChunks(data, size, reader);
        DumpContext ctx{reader, text, FormatVersion(chunks, reader), options.disassemble};
        for (const ChunkSpan& c : chunks) {
            text << "chunk " << c.id << " at " << c.header << ", payload " << c.size << " bytes\n";
            auto it = Decoders().find(c.id);
            if (options.records && it != Decoders().end() && c.size != 0) it->second(ctx, c.payload, c.size);
        }
    }
    for (const std::string& d : reader.DamageList()) text << "DAMAGED: " << d << "\n";
    *out = text.str();
    return !reader.Damaged();
}

bool Datafile_Dump(const std::vector<uint8_t>& image, const DumpOptions& options, std::string* out) {
    return Datafile_Dump(image.data(), image.size(), options, out);
}

}  // namespace datafile
