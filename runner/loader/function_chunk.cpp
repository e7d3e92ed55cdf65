// The FUNC reader.
#include "code/code_locals.h"
#include "function/function_registry.h"
#include "loader/data_file.h"
#include "loader/loader_internal.h"
#include "loader/occurrence_chain.h"
#include "loader/reference_chunks.h"

// The id of a built-in, script or extension function called name; -1 for none.
static int32_t FindFunction(const char* name, int32_t /*kind*/) {
    // The result of Function_Find is not looked at; -1 stands unless the lookup writes an id.
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

// Binds count entries of 12 bytes starting at offset first, their chains walked in groups.
static bool BindEntries(const uint8_t* data, ImageReader& reader, OccurrenceArea& area, ChainKind kind,
                        size_t first, size_t count, std::string* error) {
    ReferenceBinder binder(reader, area, kind, "FUNC", "function");
    // These words are read without a bounds check. Both callers derive or check count from the
    // payload size, so every entry lies inside the chunk.
    for (size_t index = 0; index < count; ++index) {
        // With first 1000, entry 2 starts at 1024 and its words lie at 1024, 1028 and 1032.
        const size_t entry = first + index * 12;
        const ReferenceEntry read{static_cast<uint32_t>(index), DataFile_Word(data, entry),
                                  DataFile_Word(data, entry + 4), DataFile_Word(data, entry + 8)};
        if (!binder.Bind(read, FindFunction, 0, error)) return false;
    }
    // Success of every Bind is not yet the verdict: Finish can still fail, so its result must be
    // returned.
    return binder.Finish(error);
}

// New layout: the count, its entries and the code-locals block after them.
static bool LoadNew(std::span<uint8_t> image, ImageReader& reader, OccurrenceArea& area, size_t payloadOffset,
                    size_t payloadSize, std::string* error) {
    if (payloadSize < 4) {
        *error = "damaged data file: FUNC: payload of " + std::to_string(payloadSize) + " bytes has no count";
        return false;
    }
    // The size test above must come first, since DataFile_Word does not check bounds.
    const uint32_t count = DataFile_Word(image.data(), payloadOffset);
    // Dividing keeps a huge count from overflowing. A payload of 40 bytes leaves 36 after the
    // count, so 3 entries fit and a count of 4 is refused.
    if (count > (payloadSize - 4) / 12) {
        *error = "damaged data file: FUNC: count " + std::to_string(count) + " is more entries than the " +
                 std::to_string(payloadSize) + " bytes of the chunk hold";
        return false;
    }
    if (!BindEntries(image.data(), reader, area, ChainKind::FunctionNew, payloadOffset + 4, count, error))
        return false;
    // count is widened before multiplying so the product is not cut to 32 bits. For a 40-byte
    // payload with 2 entries the block starts 28 bytes in and is 12 bytes long; the count check
    // above keeps blockSize from wrapping.
    const size_t blockOffset = payloadOffset + 4 + size_t{count} * 12;
    const size_t blockSize = payloadSize - 4 - size_t{count} * 12;
    // The code-locals block may be absent; a chunk that ends with its entries is accepted.
    if (blockSize == 0) return true;
    std::string detail;
    // blockOffset counts from the start of the file, so the whole image is passed along with it.
    if (!CodeLocals_Load(std::span<const uint8_t>(image.data(), image.size()), blockOffset, blockSize,
                         &detail)) {
        *error = "damaged data file: FUNC: " + detail;
        return false;
    }
    return true;
}

bool FUNC_Load(std::span<uint8_t> image, size_t payloadOffset, size_t payloadSize, std::string* error) {
    ImageReader reader(ImageSpan{image.data(), image.size()}, payloadOffset, payloadSize, "FUNC");
    // Must come before the entries are read, because the raw word reads that follow do no checking
    // of their own.
    if (reader.Failed()) {
        *error = "damaged data file: " + reader.Error();
        return false;
    }
    const LoaderState& s = Loader_State();
    // The layout flag and the bytecode area both come from the shared state, so the header and
    // code fields must be filled before this reader runs.
    OccurrenceArea area = Loader_BytecodeArea(image.data());
    if (s.newLayout) return LoadNew(image, reader, area, payloadOffset, payloadSize, error);
    // The old layout has no count and no block after the entries: the payload size alone gives the
    // number. 36 bytes are 3 entries, and a remainder shorter than 12 bytes is not read.
    return BindEntries(image.data(), reader, area, ChainKind::FunctionOld, payloadOffset, payloadSize / 12,
                       error);
}
