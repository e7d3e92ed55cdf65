// Dump decoders of the header, options and string chunks.
#include <iomanip>

#include "datafile/chunk_header.h"
#include "datafile/dump_reader.h"

namespace datafile {

static std::string Hex(uint64_t v) {
    std::ostringstream s;
    s << "0x" << std::hex << std::uppercase << v;
    return s.str();
}

// The fields are printed in stages, and the later ones need both a high enough version, which says
// the field exists, and a long enough size, which says the payload reaches it. The window flags at
// 68, for example, need 68 + 4 = 72 bytes.
void Dump_Gen8(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    if (size < 44) {
        r.Damage("header: payload of " + std::to_string(size) + " bytes is shorter than its 44-byte head");
        return;
    }
    // An unreadable version becomes 0, which fails every version test below, so just the fixed
    // head and the room order are tried.
    const uint8_t version = r.Byte(p + 1, "header version").value_or(0);
    // The int{...} wrapping makes the stream print a number; a bare uint8_t would come out as a
    // character.
    ctx.out << "  debuggerOff " << int{r.Byte(p, "header").value_or(0)} << ", formatVersion " << int{version}
            << ", configName " << r.Text(r.At(p + 8, "header"), "header configName") << ", lastInstanceId "
            << r.At(p + 12, "header") << ", lastTileId " << r.At(p + 16, "header") << ", gameId "
            << r.At(p + 20, "header") << "\n";
    ctx.out << "  gameName " << r.Text(r.At(p + 40, "header"), "header gameName");
    if (version >= 8 && size >= 72) {
        ctx.out << ", runtimeGeneration " << static_cast<int32_t>(r.At(p + 44, "header")) << ", window "
                << r.At(p + 60, "header") << "x" << r.At(p + 64, "header") << " flags "
                << Hex(r.At(p + 68, "header"));
    }
    ctx.out << "\n";
    if (version >= 10 && size >= 104)
        ctx.out << "  displayName " << r.Text(r.At(p + 100, "header"), "header displayName") << "\n";
    if (version >= 12 && size >= 120) {
        // The low word comes first. The high word is widened before the shift, since shifting a
        // 32-bit value by 32 is undefined: words 1 and 2 give 0x200000001.
        const uint64_t mask = r.At(p + 112, "header") | uint64_t{r.At(p + 116, "header")} << 32;
        ctx.out << "  featureMask " << Hex(mask) << "\n";
    }
    const uint32_t at = Gen8_RoomOrderOffset(version);
    // Passing this test also keeps size - at - 4 below from wrapping.
    if (size < at + 4) {
        r.Damage("header: no room order at " + std::to_string(at) + " in a payload of " +
                 std::to_string(size));
        return;
    }
    const uint32_t count = r.At(p + at, "room order");
    // Dividing the room left avoids multiplying a damaged count: 0x40000000 * 4 would wrap to 0 in
    // 32 bits and pass.
    if ((size - at - 4) / 4 < count) {
        r.Damage("header: room order of " + std::to_string(count) + " entries runs past the payload");
        return;
    }
    ctx.out << "  roomOrder [";
    for (uint32_t i = 0; i < count; ++i) ctx.out << (i ? ", " : "") << r.At(p + at + 4 + 4 * i, "room order");
    ctx.out << "]\n";
    // The speed sits 40 bytes after the last room entry, so its place moves with the count: 3
    // rooms put it at at + 4 + 12 + 40 = at + 56. A payload that ends sooner just leaves the line
    // out, with no damage recorded.
    const uint64_t speedAt = uint64_t{at} + 4 + 4 * uint64_t{count} + 40;
    if (version >= 14 && speedAt + 4 <= size)
        ctx.out << "  gameSpeed " << r.Float(p + speedAt, "game speed").value_or(0.0f) << "\n";
}

// Both option layouts end in this table: a count, then 8-byte pairs of text offsets for name and
// value. at and end are file offsets, not payload positions.
static void DumpConstants(DumpContext& ctx, uint32_t at, uint32_t end) {
    DumpReader& r = ctx.reader;
    if (at + 4 > end) {
        r.Damage("options: no constant count");
        return;
    }
    const uint32_t count = r.At(at, "options");
    // Whole pairs must fit: 20 bytes after the count hold 2 pairs, so a count of 3 is refused.
    if ((end - at - 4) / 8 < count) {
        r.Damage("options: " + std::to_string(count) + " constants run past the payload");
        return;
    }
    ctx.out << "  constants " << count << "\n";
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t pair = at + 4 + 8 * uint64_t{i};
        ctx.out << "    " << r.Text(r.At(pair, "constant"), "constant name") << " = "
                << r.Text(r.At(pair + 4, "constant"), "constant value") << "\n";
    }
}

// The sign of the first word picks the layout: negative means the new one, anything else the old
// one, where that word is simply the first of the fields.
void Dump_Optn(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    if (size < 8) {
        r.Damage("options: payload shorter than its two layout words");
        return;
    }
    const int32_t marker = static_cast<int32_t>(r.At(p, "options"));
    const uint32_t layout = r.At(p + 4, "options");
    if (marker < 0 && layout != 2) {
        ctx.out << "  new layout marker with layout version " << layout << " (ignored by readers)\n";
        return;
    }
    if (marker < 0) {
        // 60 bytes of fields plus the 4-byte constant count.
        if (size < 64) {
            r.Damage("options: new layout shorter than 64 bytes");
            return;
        }
        ctx.out << "  new layout, flags " << Hex(r.At(p + 8, "options")) << ", scale "
                << r.At(p + 16, "options") << ", windowColour " << Hex(r.At(p + 20, "options")) << ", valueA "
                << r.At(p + 36, "options") << ", valueB " << r.At(p + 40, "options") << ", string "
                << r.Text(r.At(p + 52, "options"), "option string") << ", countC " << r.At(p + 56, "options")
                << "\n";
        DumpConstants(ctx, p + 60, p + size);
        return;
    }
    if (size < 144) {
        r.Damage("options: old layout shorter than 144 bytes");
        return;
    }
    ctx.out << "  old layout, words:";
    // Prints 140 / 4 = 35 words, the one tested as marker included; the constant count follows at
    // 140.
    for (uint32_t off = 0; off < 140; off += 4) ctx.out << " " << r.At(p + off, "options");
    ctx.out << "\n";
    DumpConstants(ctx, p + 140, p + size);
}

void Dump_Strg(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "strings");
    if (!count) return;
    ctx.out << "  " << *count << " strings\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint32_t record = r.Entry(p, i, "string offset");
        std::optional<uint32_t> length = r.Word(record, "string " + std::to_string(i) + " length");
        // A bad record costs only its own line; the walk goes on with the next string.
        if (!length) continue;
        // The text is found by its NUL, not by the length word, so the two can disagree; the check
        // below looks for that.
        const std::string text = r.Text(record + 4, "string " + std::to_string(i));
        ctx.out << "    [" << i << "] at " << record + 4 << " length " << *length << " " << text << "\n";
        // Only successfully read text starts with a quote; Text's other results are none,
        // <outside> and <unterminated>. With a record at 100 and length 5, the characters start at
        // 104 and the NUL must be at 109.
        if (text.front() == '"' && record + 4 + uint64_t{*length} < r.Size()) {
            std::optional<uint8_t> nul = r.Byte(record + 4 + uint64_t{*length}, "string end");
            if (nul && *nul != 0) r.Damage("string " + std::to_string(i) + ": no NUL after its length");
        } else if (text.front() == '"') {
            r.Damage("string " + std::to_string(i) + ": length runs past the file");
        }
    }
}

}  // namespace datafile
