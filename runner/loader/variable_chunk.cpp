// The VARI reader.
#include <algorithm>

#include "code/variable_names.h"
#include "loader/data_file.h"
#include "loader/loader_internal.h"
#include "loader/occurrence_chain.h"
#include "loader/reference_chunks.h"

// Locals objects larger than this are refused (a code's local count is 16-bit).
static constexpr uint32_t kMaxLocalsSlots = 65536;

namespace {
// Counts from the head of the new layout. They stay zero for the old layout, which has no head,
// and when the head is refused.
struct VariCounts {
    int32_t globals = 0;
    int32_t instances = 0;
    int32_t localsSlots = 0;
};
// The single shared instance, created on first use. VARI_Load resets it, TakeHead fills it and the
// getters below read it.
VariCounts& Counts() {
    static VariCounts counts;
    return counts;
}
}  // namespace

int32_t VARI_GetGlobalCount() {
    return Counts().globals;
}
// For a new-layout file this is at least 2, because TakeHead raises a stored 0.
int32_t VARI_GetInstanceCount() {
    return Counts().instances;
}
int32_t VARI_GetLocalsSlotCount() {
    return Counts().localsSlots;
}

// "damaged data file: VARI: detail".
static bool Damaged(std::string* error, const std::string& detail) {
    *error = "damaged data file: VARI: " + detail;
    // The constant false lets callers write the message and fail in one return.
    return false;
}

// Old entries carry no kind, so the name alone decides. The unused parameter keeps the signature
// the same as FindNew's, as Bind is handed either one.
static int32_t FindOld(const char* name, int32_t /*kind*/) {
    return Variable_FindIdByName(name);
}

static int32_t FindNew(const char* name, int32_t kind) {
    return VariableNames_Find(name, kind);
}

// Old layout: 12-byte entries while a whole entry remains.
static bool LoadOld(const uint8_t* data, ImageReader& reader, OccurrenceArea& area, size_t payloadOffset,
                    size_t payloadSize, std::string* error) {
    ReferenceBinder binder(reader, area, ChainKind::VariableOld, "VARI", "variable");
    // The subtraction cannot wrap, because at grows by 12 only when 12 bytes remain. A 40-byte
    // payload gives entries at 0, 12 and 24, and its last 4 bytes are ignored.
    for (size_t at = 0, index = 0; payloadSize - at >= 12; at += 12, ++index) {
        const size_t entry = payloadOffset + at;
        const ReferenceEntry read{static_cast<uint32_t>(index), DataFile_Word(data, entry),
                                  DataFile_Word(data, entry + 4), DataFile_Word(data, entry + 8)};
        if (!binder.Bind(read, FindOld, 0, error)) return false;
    }
    // Reached only when every entry was bound. Finish has the last word on success.
    return binder.Finish(error);
}

// Checks the head's counts, which size tables: none may claim more variables than the
// chunk has entries. Keeps them and starts the name tables.
static bool TakeHead(const uint8_t* data, size_t payloadOffset, size_t payloadSize, std::string* error) {
    const uint32_t globals = DataFile_Word(data, payloadOffset);
    uint32_t instances = DataFile_Word(data, payloadOffset + 4);
    const uint32_t localsSlots = DataFile_Word(data, payloadOffset + 8);
    // Done before the checks, so the raised value is the one tested and stored.
    if (instances == 0) instances = 2;
    // VARI_Load guarantees at least 32 bytes, so taking off the 12-byte head cannot wrap, and
    // there is room for at least one entry.
    const auto entries = static_cast<uint32_t>((payloadSize - 12) / 20);
    if (globals > entries)
        return Damaged(error, "global count " + std::to_string(globals) + " is above its " +
                                  std::to_string(entries) + " entries");
    // The floor of 2 lets the default above pass in a chunk with a single entry.
    if (instances > std::max<uint32_t>(entries, 2))
        return Damaged(error, "instance count " + std::to_string(instances) + " is above its " +
                                  std::to_string(entries) + " entries");
    if (localsSlots > kMaxLocalsSlots)
        return Damaged(error, "locals slot count " + std::to_string(localsSlots) + " is above " +
                                  std::to_string(kMaxLocalsSlots));
    // Stored only after all three checks, so a refused head leaves the zeros set by VARI_Load.
    Counts() = VariCounts{static_cast<int32_t>(globals), static_cast<int32_t>(instances),
                          static_cast<int32_t>(localsSlots)};
    // Adding 7 takes off the 12-byte head and rounds up to whole entries. 52 bytes give 59 / 20 =
    // 2, and 53 bytes give 60 / 20 = 3, counting the partial tail that the check above leaves out.
    VariableNames_Init(static_cast<int32_t>(globals), static_cast<int32_t>((payloadSize + 7) / 20),
                       static_cast<int32_t>(localsSlots));
    return true;
}

// New layout: the head, then 20-byte entries until a name of 0 or fewer than 20 bytes.
static bool LoadNew(const uint8_t* data, ImageReader& reader, OccurrenceArea& area, size_t payloadOffset,
                    size_t payloadSize, std::string* error) {
    // The name tables must be started before the first Bind, since FindNew looks names up in them.
    if (!TakeHead(data, payloadOffset, payloadSize, error)) return false;
    ReferenceBinder binder(reader, area, ChainKind::VariableNew, "VARI", "variable");
    for (size_t at = 12, index = 0; payloadSize - at >= 20; at += 20, ++index) {
        const size_t entry = payloadOffset + at;
        // A zero name word ends the list early, and whatever follows it in the payload is not
        // read.
        if (DataFile_Word(data, entry) == 0) break;
        const auto kindWord = static_cast<int32_t>(DataFile_Word(data, entry + 4));
        const auto idWord = static_cast<int32_t>(DataFile_Word(data, entry + 8));
        const ReferenceEntry read{static_cast<uint32_t>(index), DataFile_Word(data, entry),
                                  DataFile_Word(data, entry + 12), DataFile_Word(data, entry + 16)};
        // An id word of -6 overrides the stored kind, so FindNew searches with -6 whatever the
        // kind word says.
        if (!binder.Bind(read, FindNew, idWord == -6 ? -6 : kindWord, error)) return false;
    }
    return binder.Finish(error);
}

bool VARI_Load(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    // Cleared first so that counts from an earlier load cannot outlive a failed one.
    Counts() = VariCounts{};
    ImageReader reader(ImageSpan{image.data(), image.size()}, payloadOffset, payloadSize, "VARI");
    if (reader.Failed()) {
        *error = "damaged data file: " + reader.Error();
        return false;
    }
    // 32 bytes are the new layout's head plus one entry, 12 + 20. The limit is applied to the old
    // layout too, before the layout is looked at.
    if (payloadSize < 32) {
        VariableNames_Init(0, 0, 0);
        return Damaged(error, "payload of " + std::to_string(payloadSize) + " bytes is under 32 bytes");
    }
    const LoaderState& s = Loader_State();
    OccurrenceArea area = Loader_BytecodeArea(image.data());
    if (!s.newLayout) return LoadOld(image.data(), reader, area, payloadOffset, payloadSize, error);
    return LoadNew(image.data(), reader, area, payloadOffset, payloadSize, error);
}
