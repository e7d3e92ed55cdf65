/*
 * Parses the path chunk and fills the path table from it. The table is emptied first and sized
 * from the chunk's count, then each nonzero entry offset yields a name and a path that is handed
 * to the slot of the same index. A path's own reader works on locals and changes its object only
 * after every word was read. Any failed read ends in one shared exit that empties the table again
 * and passes on the reader's message.
 */
#include "path/path_chunk.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "path/path.h"
#include "path/path_table.h"

// Word positions of an entry.
constexpr uint32_t kKindWord = 1;
constexpr uint32_t kClosedWord = 2;
constexpr uint32_t kPrecisionWord = 3;
constexpr uint32_t kCountWord = 4;
constexpr uint32_t kPointsWord = 5;
constexpr uint32_t kWordsPerPoint = 3;

// Copies the bits and does no numeric conversion: the word 0x42C80000 becomes 100.0.
static float AsFloat(uint32_t word) {
    float f = 0.0f;
    static_assert(sizeof f == sizeof word);
    std::memcpy(&f, &word, sizeof f);
    return f;
}

bool CPath::LoadFromChunk(ImageReader& r, uint32_t entry) {
    uint32_t kind = 0, closed = 0, precision = 0, countWord = 0;
    if (!r.RecordWord(entry, kKindWord, &kind, "kind") ||
        !r.RecordWord(entry, kClosedWord, &closed, "closed") ||
        !r.RecordWord(entry, kPrecisionWord, &precision, "precision") ||
        !r.RecordWord(entry, kCountWord, &countWord, "point count"))
        return false;
    const auto count = static_cast<int32_t>(countWord);
    if (count < 0) return r.Fail("is " + std::to_string(count) + ", below 0", "point count");
    // Offsets are computed in 64 bits: an entry near the top of the 32-bit range would otherwise
    // wrap, and so would three words for each of up to 2147483647 points.
    const uint64_t first = uint64_t{entry} + uint64_t{kPointsWord} * 4;
    const uint64_t words = uint64_t(count) * kWordsPerPoint;
    // The last point's last word must lie inside the image before the points are sized by
    // count, and the points count against the reader's budget (entries pointing at one
    // record cannot multiply them).
    uint32_t probe = 0;
    // For two points, words is 6 and the probe reads at first + 20. The count test also keeps
    // words - 1 from wrapping when there are no points.
    if (count > 0 && (!r.TakeEntries(words, "points") || !r.Word(first + (words - 1) * 4, &probe, "points")))
        return false;
    std::vector<PathPoint> points(static_cast<size_t>(count));
    for (uint64_t i = 0; i < uint64_t(count); ++i) {
        uint32_t w[kWordsPerPoint] = {};
        for (uint32_t k = 0; k < kWordsPerPoint; ++k)
            if (!r.Word(first + (i * kWordsPerPoint + k) * 4, &w[k], "point")) return false;
        points[i] = PathPoint{AsFloat(w[0]), AsFloat(w[1]), AsFloat(w[2])};
    }
    // Nothing can fail from here on, so a refused entry never leaves the path half changed.
    // Compute comes last because it works from the members set here.
    kind_ = kind;
    closed_ = closed != 0;
    precision_ = precision > PATH_MAX_PRECISION ? PATH_MAX_PRECISION : precision;
    points_ = std::move(points);
    Compute();
    return true;
}

static bool Refused(ImageReader& r, std::string* error) {
    Path_FreeAll();
    if (error != nullptr) *error = "damaged data file: " + r.Error();
    return false;
}

bool PATH_Load(ImageSpan image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    Path_FreeAll();
    ImageReader r(image, payloadOffset, payloadSize, "PATH");
    uint32_t count = 0;
    // An empty payload inside the image holds no paths.
    const bool empty = payloadSize == 0 && !r.Failed();
    if (!empty && !r.PayloadWord(0, &count, "path count")) return Refused(r, error);
    // Every entry offset must lie inside the chunk before the table is sized by the count.
    if (!empty && count > payloadSize / 4 - 1) {
        r.Fail("is " + std::to_string(count) + ", more entries than the chunk holds", "path count");
        return Refused(r, error);
    }
    if (count > static_cast<uint32_t>(INT32_MAX)) {
        r.Fail("is " + std::to_string(count) + ", above the largest index", "path count");
        return Refused(r, error);
    }
    Path_SetTableLength(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        r.SetContext("path " + std::to_string(i));
        if (!r.PayloadWord(uint64_t{i} + 1, &entry, "entry offset")) return Refused(r, error);
        // The slot stays empty but keeps its index, so later paths are not renumbered.
        if (entry == 0) continue;
        const char* name = nullptr;
        auto path = std::make_unique<CPath>();
        if (!r.RecordText(entry, 0, &name, "name") || !path->LoadFromChunk(r, entry))
            return Refused(r, error);
        // The result can be ignored: i is below the table length, the slot is still empty and path
        // is not null.
        Path_Put(static_cast<int32_t>(i), std::move(path), name);
    }
    return true;
}
