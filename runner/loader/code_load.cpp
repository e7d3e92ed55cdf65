// The first pass (Code_Load).
#include <cstring>
#include <span>
#include <system_error>
#include <thread>

#include "code/code.h"
#include "code/console.h"
#include "code/variable_names.h"
#include "extension/extension_chunk.h"
#include "extension/extension_load.h"
#include "loader/chunk_order.h"
#include "loader/code_chunk.h"
#include "loader/loader.h"
#include "loader/loader_internal.h"
#include "loader/loader_state.h"
#include "loader/reference_chunks.h"
#include "loader/table_chunks.h"
#include "option/header.h"
#include "run/init_functions.h"
#include "support/load_save.h"

// Makes image the loader's image of the run, forgetting what was read from another.
static void TakeImage(uint8_t* image, size_t size) {
    LoaderState& s = Loader_State();
    if (s.image == image && s.size == size) {
        Loader_ForgetTables();
        return;
    }
    std::string path = std::move(s.path);
    s = LoaderState{};
    s.path = std::move(path);
    s.image = image;
    s.size = size;
}

// The header: read, the layout flag set, the save area named, the built-ins registered.
static bool ReadHeader(const ChunkInfo& chunk, std::string* error) {
    LoaderState& s = Loader_State();
    Console_Verbose().Output("Get Header Information\n");
    const std::string name = Chunk_Name(chunk.id);
    if (!Header_LoadFirstPass(ImageSpan{s.image, s.size}, chunk.payloadOffset, chunk.payloadSize,
                              name.c_str(), error))
        return false;
    s.formatVersion = Header_FormatVersion();
    s.newLayout = s.formatVersion >= 15;
    s.headerRead = true;
    VariableNames_SetNewLayout(s.newLayout);
    const GameHeader& header = Header_Get();
    if (header.gameName.has_value()) LoadSave_InitSaveDirectory(header.gameName->c_str());
    Console_Verbose().Output("InitQVLFunctions\n");
    InitQVLFunctions();
    return true;
}

// Reads the EXTN chunk and loads its packages.
static bool ReadExtensions(const ChunkInfo& chunk, std::string* error) {
    const LoaderState& s = Loader_State();
    if (!Extension_ReadChunk(ImageSpan{s.image, s.size}, chunk.payloadOffset, chunk.payloadSize, error)) {
        *error = "damaged data file: " + *error;
        return false;
    }
    Extension_Load();
    return true;
}

// Reads the CODE chunk once.
static bool ReadCode(const ChunkInfo& chunk, std::string* error) {
    LoaderState& s = Loader_State();
    if (s.hasCodeChunk) return true;
    Console_Verbose().Output("Code_Load()\n");
    s.hasCodeChunk = true;
    return CODE_Load(ImageSpan{s.image, s.size}, chunk.payloadOffset, chunk.payloadSize, s.newLayout,
                     &s.codeOffsets, &s.codeLengths, error);
}

// Hands one chunk to its first-pass reader (identifiers it does not read are skipped).
static bool ReadChunk(const ChunkInfo& chunk, std::string* error) {
    LoaderState& s = Loader_State();
    const ImageSpan image{s.image, s.size};
    if (chunk.id == Chunk_Id("STRG")) {
        Console_Verbose().Output("ID_STRG\n");
        return STRG_Load(image, chunk.payloadOffset, chunk.payloadSize, &s.stringOffsets, error);
    }
    if (chunk.id == Chunk_Id("CODE")) return ReadCode(chunk, error);
    if (chunk.id == Chunk_Id("VARI")) {
        // The variable chains may patch bytecode only, which the code entries delimit: a
        // CODE chunk that comes later in the file is read first.
        const ChunkInfo* code = DataFile_FindChunk(s.chunks, Chunk_Id("CODE"));
        if (code != nullptr && code->payloadSize > 0 && !ReadCode(*code, error)) return false;
        Console_Verbose().Output("VARI_Load()\n");
        return VARI_Load(std::span<uint8_t>(s.image, s.size), chunk.payloadOffset, chunk.payloadSize, error);
    }
    if (chunk.id == Chunk_Id("EXTN")) return ReadExtensions(chunk, error);
    if (Chunk_IsHeader(chunk.id)) return ReadHeader(chunk, error);
    return true;
}

namespace code_load {
// The STRG chunk checked on a second thread while this one reads the chunks before it (the
// variable chains above all): the two touch different memory. The strings stay out of the
// code chunk's payload, the only bytes the pass rewrites; a file whose strings lie there
// has them checked again in order. Joined before the pass returns.
class StringsAhead {
public:
    StringsAhead() = default;
    StringsAhead(const StringsAhead&) = delete;
    StringsAhead& operator=(const StringsAhead&) = delete;
    ~StringsAhead() { Join(); }

    // Starts the check of chunk (the file's first STRG); nothing happens when no thread
    // can be had, and the chunk is then read in order as any other.
    void Start(const ChunkInfo* chunk, ImageSpan image, size_t keepOutBegin, size_t keepOutEnd) {
        try {
            thread_ = std::thread([=, this] {
                ok_ = STRG_LoadOutside(image, chunk->payloadOffset, chunk->payloadSize, keepOutBegin,
                                       keepOutEnd, &offsets_, &touched_, &error_);
            });
            chunk_ = chunk;
        } catch (const std::system_error&) {
        }
    }
    // Whether chunk's check ran ahead and was not left to be done in order; joins.
    bool Took(const ChunkInfo& chunk) {
        if (&chunk != chunk_) return false;
        Join();
        return !touched_;
    }
    // After Took: the result, the offsets handed over into *offsets.
    bool Result(std::vector<uint32_t>* offsets, std::string* error) {
        if (!ok_) {
            *error = std::move(error_);
            return false;
        }
        *offsets = std::move(offsets_);
        return true;
    }

private:
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

    std::thread thread_;
    const ChunkInfo* chunk_ = nullptr;
    std::vector<uint32_t> offsets_;
    std::string error_;
    bool ok_ = false;
    bool touched_ = false;
};
}  // namespace code_load

bool Code_Load(uint8_t* image, size_t size) {
    TakeImage(image, size);
    LoaderState& s = Loader_State();
    if (!DataFile_SizeWordMatches(ImageSpan{image, size})) {
        // Another kind of file named as the game (a picture, a text, a save) is said to be so
        // plainly, not as a data file of the wrong size. (The tag alone decides nothing: a file
        // whose size word holds is read whatever its first four bytes.)
        if (image == nullptr || size < 4 || std::memcmp(image, "FORM", 4) != 0)
            return Loader_Refuse("not a data file: " + Loader_GetPath());
        const uint32_t word = image != nullptr && size >= 8 ? DataFile_Word(image, 4) : 0;
        return Loader_Refuse(
            Console_Format("Error attempting to load wad file with unexpected size %d szFORM %d\n",
                           static_cast<int>(size), static_cast<int>(word)));
    }
    std::string error;
    if (!DataFile_ListChunks(ImageSpan{image, size}, &s.chunks, &error) ||
        !ChunkOrder_Check(s.chunks, &error))
        return Loader_RefuseDamaged(error);
    // Occurrence words of the variable and function references lie in the code's bytecode.
    if (const ChunkInfo* code = DataFile_FindChunk(s.chunks, Chunk_Id("CODE"))) {
        s.codePayloadOffset = code->payloadOffset;
        s.codePayloadSize = code->payloadSize;
    }
    code_load::StringsAhead strings;
    if (const ChunkInfo* chunk = DataFile_FindChunk(s.chunks, Chunk_Id("STRG"));
        chunk != nullptr && chunk->payloadSize > 0)
        strings.Start(chunk, ImageSpan{image, size}, s.codePayloadOffset,
                      s.codePayloadOffset + s.codePayloadSize);
    for (const ChunkInfo& chunk : s.chunks) {
        if (chunk.payloadSize == 0) continue;
        if (strings.Took(chunk)) {
            Console_Verbose().Output("ID_STRG\n");
            if (!strings.Result(&s.stringOffsets, &error)) return Loader_Refuse(error);
            continue;
        }
        if (!ReadChunk(chunk, &error)) return Loader_Refuse(error);
    }
    return true;
}
