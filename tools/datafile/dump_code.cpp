// Dump decoders of the code chunks (CODE, VARI, FUNC, GLOB, KWEN) and the texture chunks.
#include <sstream>

#include "datafile/bytecode_asm.h"
#include "datafile/dump_reader.h"

namespace datafile {

// Follow an occurrence chain and list its places; the distance lies in the word at wordAt
// from each occurrence, in its low `bits` bits, sign-extended.
static void DumpChain(DumpContext& ctx, uint32_t first, int32_t count, uint32_t wordAt, int bits,
                      const std::string& what) {
    // The chain starts at first, and each distance is added to the place of the occurrence itself,
    // not to that of the word holding it: an occurrence at 100 with distance 12 leads to 112,
    // whatever wordAt is.
    DumpReader& r = ctx.reader;
    if (count <= 0) return;
    // The count comes from the file, and a distance of 0 would repeat one place for the whole
    // count, so the work is charged before the walk. A refusal leaves out the listing.
    if (!r.Spend(static_cast<uint64_t>(count), what + " occurrences")) return;
    ctx.out << "      occurrences:";
    int64_t place = first;
    for (int32_t i = 0; i < count; ++i) {
        // The place is signed because a distance may be negative. It is checked before each use,
        // so a chain that leads outside the file ends here.
        if (place < 0 || !r.Word(static_cast<uint64_t>(place) + wordAt, what + " occurrence")) return;
        // The walk covers the whole count, so damage late in a long chain is still found, but only
        // the first 16 places are printed.
        if (i < 16) ctx.out << " " << place;
        const uint32_t word = r.At(static_cast<uint64_t>(place) + wordAt, what);
        // Shifting left drops the bits above the distance, and the signed shift back copies its
        // top bit down: with 28 bits, 0x8FFFFFF0 becomes 0xFFFFFF00 and then -16.
        int64_t distance = bits == 32 ? static_cast<int32_t>(word)
                                      : static_cast<int32_t>(word << (32 - bits)) >> (32 - bits);
        place += distance;
    }
    ctx.out << (count > 16 ? " ...\n" : "\n");
}

// The instructions of one entry's bytecode, a line each.
static void DumpInstructions(DumpContext& ctx, const uint8_t* bytes, uint32_t length) {
    std::istringstream lines(Bytecode_Disassemble(bytes, length));
    for (std::string line; std::getline(lines, line);) ctx.out << "      " << line << "\n";
}

void Dump_Code(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "code");
    if (!count) return;
    const bool newLayout = ctx.formatVersion >= 15;
    ctx.out << "  " << *count << " code entries (" << (newLayout ? "new" : "old") << " layout)\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint32_t e = r.Entry(p, i, "code offset");
        const std::string what = "code entry " + std::to_string(i);
        const std::string name = r.Text(r.At(e, what), what + " name");
        const uint32_t length = r.At(uint64_t{e} + 4, what);
        // In the old layout the bytecode follows the two-word head directly; the new layout
        // replaces this value below.
        uint64_t bytecode = uint64_t{e} + 8;
        ctx.out << "    [" << i << "] " << name << " length " << length;
        if (newLayout) {
            const uint16_t locals = r.Half(uint64_t{e} + 8, what).value_or(0);
            const uint16_t args = r.Half(uint64_t{e} + 10, what).value_or(0);
            const int32_t relative = static_cast<int32_t>(r.At(uint64_t{e} + 12, what));
            // The stored distance counts from its own word at e + 12 and may be negative: e = 100
            // and -50 give 62. A result below zero turns into a huge unsigned value, which the
            // range check below reports.
            bytecode = static_cast<uint64_t>(int64_t{e} + 12 + relative);
            // The half word at +10 is shared: the low 13 bits are the argument count and the top 3
            // are flags, so 0x2003 prints as args 1 flags 1 only for the low part 0x0001, and as
            // args 3 flags 1 here.
            ctx.out << " locals " << locals << " args " << (args & 0x1FFF) << " flags " << (args >> 13)
                    << " shared start " << r.At(uint64_t{e} + 16, what);
        }
        ctx.out << " bytecode at " << bytecode << "\n";
        // The start is tested first, so that the subtraction cannot wrap; comparing the remainder
        // also avoids adding length to an arbitrary offset.
        if (bytecode > r.Size() || r.Size() - bytecode < length) {
            r.Damage(what + ": bytecode runs outside the file");
        } else if (ctx.disassemble && newLayout && r.Spend(length / 4, what + " instructions")) {
            // Only the new layout is disassembled, and only after the range check; the work is
            // charged as one instruction per 4 bytes.
            DumpInstructions(ctx, r.Bytes(bytecode), length);
        }
    }
}

void Dump_Vari(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    const bool newLayout = ctx.formatVersion >= 15;
    uint32_t pos = 0;
    if (newLayout) {
        if (size < 12) {
            r.Damage("variables: payload shorter than its 12-byte head");
            return;
        }
        ctx.out << "  globals " << r.At(p, "vari") << ", instance " << r.At(p + 4, "vari")
                << ", locals slots " << r.At(p + 8, "vari") << "\n";
        pos = 12;
    }
    // A new-layout entry is five words (name, kind, id, count, first), an old one three, without
    // kind and id.
    const uint32_t step = newLayout ? 20 : 12;
    // There is no entry count, so the entries run while a whole one still fits. With pos at most
    // size, the subtraction does not wrap; leftover bytes shorter than an entry are ignored.
    for (uint32_t i = 0; size - pos >= step; ++i, pos += step) {
        const uint64_t e = uint64_t{p} + pos;
        const uint32_t nameRef = r.At(e, "vari");
        // In the new layout a name offset of 0 ends the entries before the payload does.
        if (newLayout && nameRef == 0) {
            ctx.out << "    (name 0 ends the entries)\n";
            break;
        }
        const std::string what = "variable " + std::to_string(i);
        ctx.out << "    [" << i << "] " << r.Text(nameRef, what + " name");
        if (newLayout)
            ctx.out << " kind " << static_cast<int32_t>(r.At(e + 4, what)) << " id "
                    << static_cast<int32_t>(r.At(e + 8, what));
        // Both layouts end with the count and the first place; only the start of that pair
        // differs, at +12 or +4.
        const uint64_t tail = e + (newLayout ? 12 : 4);
        const int32_t count = static_cast<int32_t>(r.At(tail, what));
        const uint32_t first = r.At(tail + 4, what);
        ctx.out << " occurrences " << count << " first " << first << "\n";
        // The distance sits in the second word of each occurrence, in its low 28 bits (new layout)
        // or 29 bits (old); the bits above belong to something else and must not enter the sum.
        DumpChain(ctx, first, count, 4, newLayout ? 28 : 29, what);
    }
}

static void DumpCodeLocals(DumpContext& ctx, uint64_t at, uint64_t end) {
    DumpReader& r = ctx.reader;
    // The block is optional: a payload that ends with the function entries is not damage.
    if (at + 4 > end) {
        ctx.out << "  no code-locals block\n";
        return;
    }
    const uint32_t codes = r.At(at, "code locals");
    ctx.out << "  code locals for " << codes << " codes\n";
    at += 4;
    for (uint32_t i = 0; i < codes; ++i) {
        if (at + 8 > end) {
            r.Damage("code locals: code " + std::to_string(i) + " runs past the payload");
            return;
        }
        const uint32_t locals = r.At(at, "code locals");
        ctx.out << "    " << r.Text(r.At(at + 4, "code locals"), "code locals name") << ":";
        // Past this step at is no greater than end, so the remaining length below cannot wrap.
        // Dividing it by 8 instead of multiplying locals keeps a huge count from overflowing.
        at += 8;
        if ((end - at) / 8 < locals) {
            r.Damage("code locals: " + std::to_string(locals) + " locals run past the payload");
            return;
        }
        // Each local takes two words, and the name offset is the second; the first is not printed.
        for (uint32_t l = 0; l < locals; ++l, at += 8)
            ctx.out << " " << r.Text(r.At(at + 4, "local"), "local name");
        ctx.out << "\n";
    }
}

void Dump_Func(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    const bool newLayout = ctx.formatVersion >= 15;
    // The old layout stores no count, so the payload size gives it: 36 bytes hold 3 entries. The
    // new layout starts with a count word, and 40 bytes again leave room for (40 - 4) / 12 = 3.
    uint32_t count = size / 12, pos = 0;
    if (newLayout) {
        count = r.At(p, "functions");
        if ((size - 4) / 12 < count) {
            r.Damage("functions: " + std::to_string(count) + " entries run past the payload");
            return;
        }
        pos = 4;
    }
    ctx.out << "  " << count << " functions\n";
    for (uint32_t i = 0; i < count; ++i, pos += 12) {
        const uint64_t e = uint64_t{p} + pos;
        const std::string what = "function " + std::to_string(i);
        const int32_t occurrences = static_cast<int32_t>(r.At(e + 4, what));
        const uint32_t first = r.At(e + 8, what);
        ctx.out << "    [" << i << "] " << r.Text(r.At(e, what), what + " name") << " occurrences "
                << occurrences << " first " << first << "\n";
        // Unlike a variable's, a function's distance fills the whole word: the occurrence's own
        // word in the new layout, the one after it in the old.
        DumpChain(ctx, first, occurrences, newLayout ? 0 : 4, 32, what);
    }
    // pos has moved past the last entry by now, which is where the code-locals block begins, so
    // this call has to follow the loop.
    if (newLayout) DumpCodeLocals(ctx, uint64_t{p} + pos, uint64_t{p} + size);
}

// The table holds code ids in place of offsets, so each word is printed as a signed number and not
// followed.
void Dump_IdList(DumpContext& ctx, uint32_t p, uint32_t size) {
    std::optional<uint32_t> count = ctx.reader.PayloadTable(p, size, "code id list");
    if (!count) return;
    ctx.out << "  code ids [";
    for (uint32_t i = 0; i < *count; ++i)
        ctx.out << (i ? ", " : "") << static_cast<int32_t>(ctx.reader.Entry(p, i, "code id"));
    ctx.out << "]\n";
}

void Dump_Tpag(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "texture page items");
    if (!count) return;
    ctx.out << "  " << *count << " texture page items\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint32_t e = r.Entry(p, i, "texture page item");
        // Reading byte 21, the last of the 22, shows whether the whole entry lies in the file; if
        // not, the entry is skipped before its line is begun.
        if (!r.Byte(uint64_t{e} + 21, "texture page item " + std::to_string(i))) continue;
        ctx.out << "    [" << i << "] at " << e << ":";
        for (uint32_t f = 0; f < 11; ++f)
            ctx.out << " "
                    << static_cast<int16_t>(r.Half(uint64_t{e} + 2 * f, "texture page item").value_or(0));
        ctx.out << "\n";
    }
}

void Dump_Txtr(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "textures");
    if (!count) return;
    ctx.out << "  " << *count << " texture pages\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t e = r.Entry(p, i, "texture");
        const std::string what = "texture " + std::to_string(i);
        // The image's size and offset are read ahead of the line because the range check after it
        // needs them too.
        const uint32_t bytes = r.At(e + 8, what), image = r.At(e + 24, what);
        ctx.out << "    [" << i << "] flags " << r.At(e, what) << " kept " << r.At(e + 4, what) << " size "
                << static_cast<int16_t>(r.At(e + 12, what)) << "x" << static_cast<int16_t>(r.At(e + 16, what))
                << " group " << r.At(e + 20, what) << " image " << bytes << " bytes at " << image << "\n";
        // Offset 0 means that the page has no embedded image, so its size is not checked.
        // Otherwise the offset is tested before the subtraction, which would wrap for an image
        // starting past the end.
        if (image != 0 && (image > r.Size() || r.Size() - image < bytes))
            r.Damage(what + ": embedded image runs outside the file");
    }
}

}  // namespace datafile
