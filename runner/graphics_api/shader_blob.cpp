/*
 * Turns one compiled shader stage inside the data file's image into a ShaderStageInfo that owns
 * its own copies of names and bytecode. Reading goes header first, then a fit check of the four
 * tables, then the records table by table, and last the bytecode. Offsets in the header and the
 * records count from the blob's first byte, so each read adds blob in 64 bits before it is
 * checked. The first failed check ends the read with false, and out may then be partly filled.
 */
#include "graphics_api/shader_blob.h"

namespace {

// A table of count records of recordSize bytes at blob + offset; false when it leaves the
// image or the count is out of range.
bool TableFits(ImageReader& r, uint32_t blob, int32_t count, uint32_t offset, uint32_t recordSize,
               const char* what) {
    if (count < 0 || count > SHADER_BLOB_MOST_RECORDS) {
        return r.Fail("count " + std::to_string(count) + " is out of range", what);
    }
    // An empty table passes before its offset is looked at, so a count of 0 may come with an
    // offset of 0.
    if (count == 0) return true;
    if (offset == 0) return r.Fail("has no offset for " + std::to_string(count) + " records", what);
    uint32_t last = 0;
    // The sum is 64-bit so that a large offset cannot wrap back into the image. With blob 1000,
    // offset 52 and 3 records of 20 bytes, end is 1112 and the last word is read at 1108.
    const uint64_t end = uint64_t{blob} + offset + uint64_t(count) * recordSize;
    // The table's last word must be readable: Word checks it against the image.
    return r.Word(end - 4, &last, what) && r.TakeEntries(static_cast<uint64_t>(count), what);
}

// Word index of record i of a table.
bool Field(ImageReader& r, uint32_t blob, uint32_t offset, uint32_t recordSize, int32_t i, uint32_t word,
           int32_t* out, const char* what) {
    // Word 3 of record 2 in the uniform table lies 2 * 32 + 3 * 4 = 76 bytes past the table's
    // start.
    uint32_t v = 0;
    if (!r.Word(uint64_t{blob} + offset + uint64_t(i) * recordSize + word * 4, &v, what)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The name at a blob-relative offset (0: empty).
bool Name(ImageReader& r, uint32_t blob, int32_t relative, std::string* out, const char* what) {
    if (relative == 0) {
        out->clear();
        return true;
    }
    // The cast makes a negative offset a very large one instead of a step backwards: -4 becomes
    // 4294967292, which with a blob at 100 goes past UINT32_MAX and is refused.
    const uint64_t at = uint64_t{blob} + static_cast<uint32_t>(relative);
    if (at > UINT32_MAX) return r.Fail("name offset lies outside the data file", what);
    const char* text = nullptr;
    if (!r.Text(static_cast<uint32_t>(at), &text, what)) return false;
    *out = text;
    return true;
}

}  // namespace

bool ShaderStage_Read(ImageSpan image, ImageReader& r, uint32_t blob, ShaderStageInfo* out) {
    *out = ShaderStageInfo{};
    // Thirteen words are the 52 bytes of SHADER_BLOB_HEADER_SIZE. Words 4 and 10 are read with the
    // rest but not used.
    uint32_t h[13] = {};
    for (uint32_t i = 0; i < 13; ++i) {
        if (!r.Word(uint64_t{blob} + i * 4, &h[i], "blob header")) return false;
    }
    out->header = h[0];
    const int32_t nCb = static_cast<int32_t>(h[1]), nUni = static_cast<int32_t>(h[2]);
    const int32_t nSmp = static_cast<int32_t>(h[3]), nIn = static_cast<int32_t>(h[5]);
    const int32_t codeSize = static_cast<int32_t>(h[6]);
    const uint32_t oCb = h[7], oUni = h[8], oSmp = h[9], oIn = h[11], oCode = h[12];
    // All four tables are checked before the first record is read, so the loops below run on
    // counts between 0 and SHADER_BLOB_MOST_RECORDS.
    if (!TableFits(r, blob, nCb, oCb, SHADER_CBUFFER_RECORD, "constant-buffer table") ||
        !TableFits(r, blob, nUni, oUni, SHADER_UNIFORM_RECORD, "uniform table") ||
        !TableFits(r, blob, nSmp, oSmp, SHADER_SAMPLER_RECORD, "sampler table") ||
        !TableFits(r, blob, nIn, oIn, SHADER_INPUT_RECORD, "vertex-input table")) {
        return false;
    }
    for (int32_t i = 0; i < nCb; ++i) {
        ShaderCBufferInfo c;
        int32_t name = 0;
        if (!Field(r, blob, oCb, SHADER_CBUFFER_RECORD, i, 0, &name, "constant buffer") ||
            !Field(r, blob, oCb, SHADER_CBUFFER_RECORD, i, 1, &c.reg, "constant buffer") ||
            !Field(r, blob, oCb, SHADER_CBUFFER_RECORD, i, 2, &c.unused[0], "constant buffer") ||
            !Field(r, blob, oCb, SHADER_CBUFFER_RECORD, i, 3, &c.unused[1], "constant buffer") ||
            !Field(r, blob, oCb, SHADER_CBUFFER_RECORD, i, 4, &c.size, "constant buffer") ||
            !Name(r, blob, name, &c.name, "constant-buffer name")) {
            return false;
        }
        // A CPU copy of this size is made per program: keep it to a device's buffer limit.
        if (c.size < 0 || c.size > 65536)
            return r.Fail("size " + std::to_string(c.size) + " is out of range", "constant buffer");
        out->cbuffers.push_back(std::move(c));
    }
    for (int32_t i = 0; i < nUni; ++i) {
        ShaderUniformInfo u;
        // The eight words fill the whole 32-byte record. Buffer index, offset and size are taken
        // as stored; BuildLists in shader_program.cpp compares them with the constant buffers.
        int32_t f[8] = {};
        for (uint32_t w = 0; w < 8; ++w) {
            if (!Field(r, blob, oUni, SHADER_UNIFORM_RECORD, i, w, &f[w], "uniform")) return false;
        }
        if (!Name(r, blob, f[0], &u.name, "uniform name")) return false;
        u.cbuffer = f[1], u.offset = f[2], u.size = f[3], u.type = f[4], u.columns = f[5], u.rows = f[6];
        u.elements = f[7];
        out->uniforms.push_back(std::move(u));
    }
    for (int32_t i = 0; i < nSmp; ++i) {
        ShaderSamplerInfo s;
        int32_t name = 0;
        if (!Field(r, blob, oSmp, SHADER_SAMPLER_RECORD, i, 0, &name, "sampler") ||
            !Field(r, blob, oSmp, SHADER_SAMPLER_RECORD, i, 1, &s.reg, "sampler") ||
            !Field(r, blob, oSmp, SHADER_SAMPLER_RECORD, i, 2, &s.unused, "sampler") ||
            !Name(r, blob, name, &s.name, "sampler name")) {
            return false;
        }
        out->samplers.push_back(std::move(s));
    }
    // Records are 20 bytes apart, but just the name and index words are taken; the unused fields
    // keep their zeros.
    for (int32_t i = 0; i < nIn; ++i) {
        ShaderInputInfo in;
        int32_t name = 0;
        if (!Field(r, blob, oIn, SHADER_INPUT_RECORD, i, 0, &name, "vertex input") ||
            !Field(r, blob, oIn, SHADER_INPUT_RECORD, i, 1, &in.index, "vertex input") ||
            !Name(r, blob, name, &in.semantic, "vertex-input name")) {
            return false;
        }
        out->inputs.push_back(std::move(in));
    }
    if (codeSize < 0) return r.Fail("size " + std::to_string(codeSize) + " is negative", "bytecode");
    if (codeSize > 0) {
        // start is compared with the image size first, so the subtraction after it cannot wrap. In
        // a 1000-byte image with start 900, a codeSize of 100 fits and 101 is refused.
        const uint64_t start = uint64_t{blob} + oCode;
        if (oCode == 0 || start > image.size || static_cast<uint64_t>(codeSize) > image.size - start) {
            return r.Fail("(" + std::to_string(codeSize) + " bytes at " + std::to_string(start) +
                              ") does not lie inside the data file",
                          "bytecode");
        }
        out->bytecode.assign(reinterpret_cast<const char*>(image.data + start),
                             static_cast<size_t>(codeSize));
    }
    return true;
}
