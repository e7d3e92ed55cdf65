// Fuzz target for the data-file loader: arbitrary bytes taken as a whole data file and run
// through both passes (the first pass, then the full pass when the first accepts) against
// a small compiled game. Whatever is accepted is walked and checked against the image;
// whatever is refused must say why. The loader may write into its copy of the file only
// inside the CODE chunk's payload (bound references, rewritten opcodes) and the TPAG
// chunks' payloads (page fields); any other changed byte, any read outside the image (the
// sanitizers) or broken invariant ends the run (abort). The libFuzzer build is made by
// hand (clang -fsanitize=fuzzer,address with runner_core); the replay test in tests/loader
// runs DatafileFuzz_Run over the seed corpus in fuzz/corpus/datafile.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/code.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "extension/extension_load.h"
#include "extension/extension_package.h"
#include "function/function_registry.h"
#include "fuzz_support.h"
#include "script/image_reader.h"
#include "loader/data_file.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "option/header.h"
#include "option/options.h"
#include "room/room_table.h"
#include "script/script.h"
#include "script/script_execute.h"
#include "sprite/texture_table.h"

namespace datafile_fuzz {

// Paths of DatafileFuzz_Run that an input reached (the replay test checks the seeds cover them).
enum DatafileFuzzPath : unsigned {
    kDatafileFuzzLoaded = 1,         // both passes accepted the file
    kDatafileFuzzFirstRefused = 2,   // the first pass refused it
    kDatafileFuzzFullRefused = 4,    // the full pass refused (or found an unknown chunk)
    kDatafileFuzzCodeBound = 8,      // an accepted file had code entries
    kDatafileFuzzTexturesMade = 16,  // an accepted file made textures
};

namespace {

constexpr size_t kFuzzMaxInput = 1 << 20;

void Require(bool condition) {
    if (!condition) std::abort();
}

RValue* NoCode(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    return result;
}

// The compiled game the seeds are written for: two codes.
CompiledFunctionEntry g_fuzzTable[] = {{"qvl_Script_fuzz", NoCode, nullptr},
                                       {"qvl_Object_o_fuzz_Step_0", NoCode, nullptr}};

void FuzzGame(CompiledCodeInfo* info) {
    info->codeCount = 2;
    info->functions = g_fuzzTable;
}

// Everything a run leaves behind, emptied for the next one.
void Reset() {
    Script_SetGlobalInitCodes({});
    Script_Clear();
    Code_Shutdown();
    Loader_Shutdown();
    Function_Clear();
    Header_Reset();
    Options_ResetProcess();
    Room_ResetTable();
    Texture_FreeAll();
    Extension_Unload();
    Extension_ClearPackages();
    // As at the runner's shutdown: the thread the load started is stopped (a target that
    // left it running could not exit), and the global struct leaves the roots, so nothing a
    // run made outlives it.
    GC_Shutdown();
    GC_Collect(4);
    GC_WaitForThread();
}

// True when offset lies inside the payload of a chunk that may be written.
bool Writable(const std::vector<ChunkInfo>& chunks, size_t offset) {
    bool codeSeen = false;
    for (const ChunkInfo& chunk : chunks) {
        const bool code = chunk.id == Chunk_Id("CODE") && !codeSeen;
        codeSeen = codeSeen || chunk.id == Chunk_Id("CODE");
        if (!code && chunk.id != Chunk_Id("TPAG")) continue;
        if (offset >= chunk.payloadOffset && offset - chunk.payloadOffset < chunk.payloadSize) return true;
    }
    return false;
}

// Checks what an accepted file left in the loader's tables.
unsigned WalkAccepted(const uint8_t* image, size_t size) {
    unsigned reached = kDatafileFuzzLoaded;
    for (uint32_t i = 0; i < Loader_GetStringCount(); ++i) {
        const char* text = Loader_GetString(i);
        Require(Loader_IsInImage(text));
        Require(std::memchr(text, 0,
                            static_cast<size_t>(image + size - reinterpret_cast<const uint8_t*>(text))) !=
                nullptr);
    }
    if (Loader_GetCodeEntryCount() > 0) reached |= kDatafileFuzzCodeBound;
    for (uint32_t i = 0; i < Loader_GetCodeEntryCount(); ++i) Require(Loader_GetCodeEntryOffset(i) < size);
    for (int32_t id : Loader_GetGlobalScripts()) Require(id >= 0 && id < 2);
    for (int32_t id : Loader_GetGameEndScripts()) Require(id >= 0 && id < 2);
    for (int32_t id : Loader_GetTextureIds()) {
        Require(Texture_GetRecord(id) != nullptr);
        reached |= kDatafileFuzzTexturesMade;
    }
    for (uint32_t offset : Loader_GetTexturePageEntries()) Require(uint64_t{offset} + 22 <= size);
    Require(!RoomOrder_Get().empty());
    for (uint32_t room : RoomOrder_Get()) Require(Room_Exists(static_cast<int32_t>(room)));
    Require(GlobalStruct_Get() != nullptr);
    return reached;
}

}  // namespace

// Runs both passes over the bytes; returns the DatafileFuzzPath bits reached.
unsigned DatafileFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size > kFuzzMaxInput) return 0;
    Reset();
    CompiledCode_SetGame(FuzzGame);
    Require(CompiledCode_Load() != nullptr);
    uint8_t* image = Loader_AdoptImage(std::vector<uint8_t>(data, data + size));
    unsigned reached = 0;
    if (!Code_Load(image, size)) {
        Require(!Loader_GetError().empty());
        reached = kDatafileFuzzFirstRefused;
    } else if (!LoadGameData()) {
        Require(!Loader_GetError().empty());
        reached = kDatafileFuzzFullRefused;
    } else {
        Require(Loader_GetError().empty());
        reached = WalkAccepted(image, size);
    }
    // Bytes outside the writable payloads are as the file gave them.
    std::vector<ChunkInfo> chunks;
    std::string error;
    DataFile_ListChunks(ImageSpan{data, size}, &chunks, &error);
    for (size_t i = 0; i < size; ++i) Require(image[i] == data[i] || Writable(chunks, i));
    Reset();
    CompiledCode_SetGame(nullptr);
    return reached;
}

#ifndef DATAFILE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport_RunQuietly([&] { DatafileFuzz_Run(data, size); });
    return 0;
}
#endif

}  // namespace datafile_fuzz
