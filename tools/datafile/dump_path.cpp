#include "datafile/dump_path.h"

#include <string>

namespace datafile {

// Bytes of an entry before its points: name, kind, closed, precision, point count.
static constexpr uint64_t kPathHeadBytes = 20;
static constexpr uint64_t kPathPointBytes = 12;

// The point count of the entry at e, or nothing (with the damage recorded) when the points
// would not fit in the file: a damaged count must not make the dump walk millions of points.
static std::optional<uint32_t> PointCount(DumpReader& r, uint64_t e, const std::string& what) {
    const std::optional<uint32_t> word = r.Word(e + 16, what + " point count");
    if (!word) return std::nullopt;
    const auto count = static_cast<int32_t>(*word);
    if (count < 0) {
        r.Damage(what + ": point count " + std::to_string(count) + " is below 0");
        return std::nullopt;
    }
    const uint64_t first = e + kPathHeadBytes;
    if (first > r.Size() || (r.Size() - first) / kPathPointBytes < uint64_t(count)) {
        r.Damage(what + ": " + std::to_string(count) + " points do not fit in the file");
        return std::nullopt;
    }
    if (!r.Spend(uint64_t(count), what + " points")) return std::nullopt;
    return static_cast<uint32_t>(count);
}

void Dump_Path(DumpContext& ctx, uint32_t p, uint32_t size) {
    DumpReader& r = ctx.reader;
    std::optional<uint32_t> count = r.PayloadTable(p, size, "paths");
    if (!count) return;
    ctx.out << "  " << *count << " paths\n";
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t e = r.Entry(p, i, "path offset");
        if (e == 0) {
            ctx.out << "    [" << i << "] none\n";
            continue;
        }
        const std::string what = "path " + std::to_string(i);
        const std::optional<uint32_t> points = PointCount(r, e, what);
        ctx.out << "    [" << i << "] " << r.Text(r.At(e, what), what + " name") << " kind "
                << r.At(e + 4, what) << " closed " << r.At(e + 8, what) << " precision " << r.At(e + 12, what)
                << " points " << points.value_or(0) << "\n";
        for (uint32_t k = 0; points && k < *points; ++k) {
            const uint64_t at = e + kPathHeadBytes + kPathPointBytes * k;
            const std::string pw = what + " point " + std::to_string(k);
            ctx.out << "      point " << k << " at " << r.Float(at, pw).value_or(0.0f) << ","
                    << r.Float(at + 4, pw).value_or(0.0f) << " speed " << r.Float(at + 8, pw).value_or(0.0f)
                    << "\n";
        }
    }
}

}  // namespace datafile
