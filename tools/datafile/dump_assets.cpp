// Dump decoders of the asset chunks: scripts, extensions, feature names, objects and rooms.
#include "datafile/dump_reader.h"

namespace datafile {

// Shows a stored word as signed: 0xFFFFFFFF prints as -1, not as 4294967295.
static int32_t S(uint32_t v) {
    return static_cast<int32_t>(v);
}

void Dump_Scpt(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "scripts");
    if (!count) return;
    ctx.out << "  " << *count << " scripts\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t e = r.Entry(p, i, "script offset");
        // Offset 0 marks an index without a script. It still gets a line, so the gap in the
        // numbering is explained.
        if (e == 0) {
            ctx.out << "    [" << i << "] none\n";
            continue;
        }
        const std::string what = "script " + std::to_string(i);
        // The second word holds two things: bit 31 marks a constructor and the low 31 bits are the
        // code index, so 0x80000005 prints as "code 5 constructor".
        const uint32_t word = r.At(e + 4, what);
        ctx.out << "    [" << i << "] " << r.Text(r.At(e, what), what + " name") << " code "
                << (word & 0x7FFFFFFF) << ((word & 0x80000000u) ? " constructor" : "") << "\n";
    }
}

// A file record is four words followed directly by its function list, with the count at +16 and
// the offsets from +20. The text puts init before final, although the record holds final at +4 and
// init at +8.
static void DumpExtensionFile(DumpContext& ctx, uint64_t f, const std::string& what) {
    DumpReader& r = ctx.reader;
    ctx.out << "      file " << r.Text(r.At(f, what), what) << " init " << r.Text(r.At(f + 8, what), what)
            << " final " << r.Text(r.At(f + 4, what), what) << " kind " << S(r.At(f + 12, what)) << "\n";
    std::optional<uint32_t> functions = r.ListCount(f + 16, what + " functions");
    for (uint32_t k = 0; functions && k < *functions; ++k) {
        // The offset is read relative to the file record: that of function 2 lies at f + 20 + 8 =
        // f + 28.
        const uint64_t fn = r.At(f + 20 + 4 * uint64_t{k}, what);
        const std::string fw = what + " function " + std::to_string(k);
        // The arguments are counted but not listed; a count that cannot be read is shown as 0.
        std::optional<uint32_t> args = r.ListCount(fn + 20, fw + " arguments");
        ctx.out << "        function " << r.Text(r.At(fn, fw), fw) << " id " << S(r.At(fn + 4, fw))
                << " kind " << S(r.At(fn + 8, fw)) << " result " << S(r.At(fn + 12, fw)) << " external "
                << r.Text(r.At(fn + 16, fw), fw) << " args " << args.value_or(0) << "\n";
    }
}

void Dump_Extn(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "extensions");
    if (!count) return;
    ctx.out << "  " << *count << " extension packages\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t e = r.Entry(p, i, "package offset");
        if (e == 0) continue;
        const std::string what = "package " + std::to_string(i);
        ctx.out << "    [" << i << "] id " << r.Text(r.At(e, what), what) << " name "
                << r.Text(r.At(e + 4, what), what) << "\n";
        // Offset 0 for either list means an empty one. It is turned into a count of 0 here, so
        // that nothing is read as a list from the start of the file.
        const uint64_t files = r.At(e + 12, what), options = r.At(e + 16, what);
        std::optional<uint32_t> fileCount = files ? r.ListCount(files, what + " files") : 0;
        for (uint32_t f = 0; fileCount && f < *fileCount; ++f)
            DumpExtensionFile(ctx, r.Entry(files, f, what), what + " file " + std::to_string(f));
        std::optional<uint32_t> optionCount = options ? r.ListCount(options, what + " options") : 0;
        for (uint32_t o = 0; optionCount && o < *optionCount; ++o) {
            const uint64_t op = r.Entry(options, o, what);
            ctx.out << "      option " << r.Text(r.At(op, what), what) << " = "
                    << r.Text(r.At(op + 4, what), what) << " kind " << S(r.At(op + 8, what)) << "\n";
        }
    }
}

// The table's words are the text offsets themselves, with no record in between, so each one goes
// straight to Text.
void Dump_Feat(DumpContext& ctx, uint32_t p, uint32_t size) {
    std::optional<uint32_t> count = ctx.reader.PayloadTable(p, size, "features");
    if (!count) return;
    ctx.out << "  features:";
    for (uint32_t i = 0; i < *count; ++i)
        ctx.out << " " << ctx.reader.Text(ctx.reader.Entry(p, i, "feature"), "feature name");
    ctx.out << "\n";
}

// Offset of the event table inside an object entry for the file's format version.
static uint64_t EventTableAt(DumpContext& ctx, uint64_t e, const std::string& what) {
    // Before version 6 the event table comes right after the nine words that Dump_Objt prints, at
    // 9 x 4 = 36. From version 6 on, physics fields and a list of 8-byte points lie in between,
    // and from version 9 on the points start 12 bytes later. Version 15 with 4 points gives e + 84
    // + 32 = e + 116.
    if (ctx.formatVersion < 6) return e + 36;
    const uint32_t points = ctx.reader.At(e + 68, what);
    const uint64_t pointsAt = e + (ctx.formatVersion >= 9 ? 84 : 72);
    // A count that could not fit in the whole file is refused before it shifts the table. The 0
    // returned makes Dump_Objt leave out the events of this object and go on with the next.
    if (points > ctx.reader.Size() / 8) {
        ctx.reader.Damage(what + ": " + std::to_string(points) + " physics points exceed the file");
        return 0;
    }
    return pointsAt + 8 * uint64_t{points};
}

// Walks two levels of lists: the outer one has an entry per event type, and each entry leads to
// the events of that type. The type is therefore the position t in the outer list, while the
// number after the slash is the event's own first word.
static void DumpEvents(DumpContext& ctx, uint64_t table, const std::string& what) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> types = r.ListCount(table, what + " event types");
    for (uint32_t t = 0; types && t < *types; ++t) {
        const uint64_t list = r.Entry(table, t, what);
        std::optional<uint32_t> events = r.ListCount(list, what + " events of type " + std::to_string(t));
        for (uint32_t k = 0; events && k < *events; ++k) {
            const uint64_t ev = r.Entry(list, k, what);
            // The word at +8 is the offset of the event's first action. The code index comes from
            // +32 of that action alone, even when the action count is above 1.
            const uint64_t action = r.At(ev + 8, what + " event");
            ctx.out << "      event " << t << "/" << S(r.At(ev, what)) << " actions " << r.At(ev + 4, what)
                    << " code " << S(r.At(action + 32, what + " action")) << "\n";
        }
    }
}

void Dump_Objt(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "objects");
    if (!count) return;
    ctx.out << "  " << *count << " objects\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t e = r.Entry(p, i, "object offset");
        if (e == 0) {
            ctx.out << "    [" << i << "] none\n";
            continue;
        }
        const std::string what = "object " + std::to_string(i);
        ctx.out << "    [" << i << "] " << r.Text(r.At(e, what), what + " name") << " sprite "
                << S(r.At(e + 4, what)) << " visible " << r.At(e + 8, what) << " managed "
                << r.At(e + 12, what) << " solid " << r.At(e + 16, what) << " depth " << S(r.At(e + 20, what))
                << " persistent " << r.At(e + 24, what) << " parent " << S(r.At(e + 28, what)) << " mask "
                << S(r.At(e + 32, what)) << "\n";
        // The word at +36 is the physics flag only from version 6 on; in older files the event
        // table starts there.
        if (ctx.formatVersion >= 6) ctx.out << "      physics " << r.At(e + 36, what) << "\n";
        const uint64_t table = EventTableAt(ctx, e, what);
        if (table != 0) DumpEvents(ctx, table, what);
    }
}

static void DumpRoomLists(DumpContext& ctx, uint64_t e, const std::string& what) {
    DumpReader& r = ctx.reader;
    const char* names[] = {"backgrounds", "views", "instances", "tiles"};
    for (uint32_t k = 0; k < 4; ++k) {
        // The four list offsets are consecutive words from e + 40, in the order of names, so the
        // instances (k = 2) are found through e + 48. An offset of 0 prints as a count of 0.
        const uint64_t list = r.At(e + 40 + 4 * k, what);
        std::optional<uint32_t> n = list ? r.ListCount(list, what + " " + names[k]) : 0;
        ctx.out << "      " << names[k] << " " << n.value_or(0) << "\n";
        // Instances are the one list printed record by record; the other three end at their count.
        if (k != 2) continue;
        for (uint32_t i = 0; n && i < *n; ++i) {
            const uint64_t inst = r.Entry(list, i, what);
            ctx.out << "        instance id " << S(r.At(inst + 12, what)) << " object "
                    << S(r.At(inst + 8, what)) << " at " << S(r.At(inst, what)) << ","
                    << S(r.At(inst + 4, what)) << " code " << S(r.At(inst + 16, what)) << " precreate "
                    << S(r.At(inst + 44, what)) << "\n";
        }
    }
}

static void DumpLayers(DumpContext& ctx, uint64_t list, const std::string& what) {
    DumpReader& r = ctx.reader;
    // A list offset of 0 means that the room has no layers, and nothing is printed.
    std::optional<uint32_t> n = list ? r.ListCount(list, what + " layers") : 0;
    for (uint32_t i = 0; n && i < *n; ++i) {
        const uint64_t l = r.Entry(list, i, what);
        const std::string lw = what + " layer " + std::to_string(i);
        const int32_t type = S(r.At(l + 8, lw));
        ctx.out << "      layer " << r.Text(r.At(l, lw), lw) << " id " << S(r.At(l + 4, lw)) << " type "
                << type << " depth " << S(r.At(l + 12, lw));
        const uint32_t properties = r.At(l + 44, lw);
        // A type 2 layer ends with a list of instances, placed after its property records of 12
        // bytes each: with 2 properties it starts at l + 48 + 24 = l + 72. A property count too
        // large for the file would send that offset far outside, so the layer's line is then
        // printed without instances.
        if (type == 2 && properties <= r.Size() / 12) {
            const uint64_t block = l + 48 + 12 * uint64_t{properties};
            std::optional<uint32_t> ids = r.ListCount(block, lw + " instances");
            ctx.out << " instances [";
            // The words of this list are instance ids, not offsets to records, so they are printed
            // as they are.
            for (uint32_t k = 0; ids && k < *ids; ++k) ctx.out << (k ? ", " : "") << S(r.Entry(block, k, lw));
            ctx.out << "]";
        }
        ctx.out << "\n";
    }
}

void Dump_Room(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "rooms");
    if (!count) return;
    ctx.out << "  " << *count << " rooms\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t e = r.Entry(p, i, "room offset");
        if (e == 0) {
            ctx.out << "    [" << i << "] none\n";
            continue;
        }
        const std::string what = "room " + std::to_string(i);
        // The level is the half word after the flags and is read as signed. When it cannot be read
        // it counts as 0, which also keeps the layers from being read.
        const int16_t level = static_cast<int16_t>(r.Half(e + 38, what).value_or(0));
        ctx.out << "    [" << i << "] " << r.Text(r.At(e, what), what + " name") << " caption "
                << r.Text(r.At(e + 4, what), what + " caption") << " size " << S(r.At(e + 8, what)) << "x"
                << S(r.At(e + 12, what)) << " speed " << S(r.At(e + 16, what)) << " persistent "
                << r.At(e + 20, what) << " creation code " << S(r.At(e + 32, what)) << " flags "
                << r.Half(e + 36, what).value_or(0) << " level " << level << "\n";
        DumpRoomLists(ctx, e, what);
        // The word at +88 is taken as the layer list's offset only from level 2 on; below that,
        // the room is described by its four lists alone.
        if (level >= 2) DumpLayers(ctx, r.At(e + 88, what), what);
    }
}

}  // namespace datafile
