// Loading a data file of over 200 MiB written with the data-file writer (a big CODE chunk whose
// bytecode carries variable and function occurrence chains, a million strings, texture
// pages with embedded page images and a hundred thousand page entries). The runner's read
// (LoadSave_ReadWholeFile), the first pass (Code_Load), the full pass (LoadGameData) and the
// binding of the compiled code's names are timed separately, and the whole load (read and
// both passes) is compared with a plain fread of the file into a buffer: the goal is a
// ratio of at most 2. The runs are repeated and interleaved; the ratio compares medians, then
// the fastest runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "code/code.h"
#include "code/gc.h"
#include "code/global_struct.h"
#include "datafile/chunk_code.h"
#include "datafile/chunk_header.h"
#include "datafile/chunk_room.h"
#include "datafile/chunk_texture.h"
#include "datafile/image_builder.h"
#include "function/function_registry.h"
#include "host/filesystem.h"
#include "script/image_reader.h"
#include "loader/loader.h"
#include "loader/loader_state.h"
#include "option/header.h"
#include "option/options.h"
#include "room/room_table.h"
#include "script/script.h"
#include "sprite/texture_table.h"
#include "support/load_save.h"

namespace {

constexpr int kCodeEntries = 64;
constexpr size_t kBytecodePerEntry = 1 << 20;  // 64 MiB of bytecode
constexpr int kVariablesPerEntry = 16;
constexpr size_t kOccurrenceStep = 16;  // one referencing instruction per 16 bytes
constexpr int kStrings = 1'000'000;
constexpr int kPages = 100;
constexpr size_t kPageImageBytes = 1100 * 1024;  // 107 MiB of page images: 207 MiB in all
constexpr int kPageEntries = 100'000;
constexpr int kCompiledFunctions = 2008;

// ---- The compiled game: a table of trace names matching the CODE entries ----------------------

RValue* NoCode(QBObjectBase*, QBObjectBase*, RValue* result, int, RValue**) {
    return result;
}

std::vector<std::string> g_traceNames;
std::vector<CompiledFunctionEntry> g_table;
std::vector<SlotRef> g_variableRefs;
std::vector<SlotRef*> g_variableList;
std::vector<SlotRef> g_functionRefs;
std::vector<SlotRef*> g_functionList;

void MakeCompiledGame() {
    for (int i = 0; i < kCompiledFunctions; ++i)
        g_traceNames.push_back(i < kCodeEntries ? "qvl_Script_code_" + std::to_string(i)
                                                : "qvl_Object_o_" + std::to_string(i) + "_Step_0");
    for (const std::string& name : g_traceNames) g_table.push_back({name.c_str(), NoCode, nullptr});
    g_variableRefs.resize(kCodeEntries * kVariablesPerEntry);
    for (size_t i = 0; i < g_variableRefs.size(); ++i) {
        g_traceNames.push_back("bench_var_" + std::to_string(i));
    }
    for (size_t i = 0; i < g_variableRefs.size(); ++i)
        g_variableRefs[i] = SlotRef{g_traceNames[static_cast<size_t>(kCompiledFunctions) + i].c_str(), -1};
    for (SlotRef& ref : g_variableRefs) g_variableList.push_back(&ref);
    g_variableList.push_back(nullptr);
    g_functionRefs = {{"@@NewQVLObject@@", -1}, {"@@This@@", -1}, {"@@NewQVLArray@@", -1}};
    for (SlotRef& ref : g_functionRefs) g_functionList.push_back(&ref);
    g_functionList.push_back(nullptr);
}

void InitGame(CompiledCodeInfo* info) {
    info->globalVariableCount = 64;
    info->instanceVariableCount = static_cast<int32_t>(g_variableRefs.size());
    info->codeCount = kCompiledFunctions;
    info->functions = g_table.data();
    info->variableReferences = g_variableList.data();
    info->functionReferences = g_functionList.data();
}

// ---- The file ----------------------------------------------------------------------------------

void AddCode(datafile::ImageBuilder& b, std::vector<datafile::Label>* bytecodeAt) {
    datafile::CodeChunk code;
    for (int e = 0; e < kCodeEntries; ++e) {
        datafile::CodeEntry entry;
        entry.name = "qvl_Script_code_" + std::to_string(e);
        entry.bytecode.assign(kBytecodePerEntry, 0);
        // Each variable's occurrences are spread over the entry, one every kVariables steps.
        for (int v = 0; v < kVariablesPerEntry; ++v) {
            std::vector<uint32_t> occurrences;
            for (size_t at = static_cast<size_t>(v) * kOccurrenceStep; at + 8 <= kBytecodePerEntry;
                 at += kOccurrenceStep * (kVariablesPerEntry + 1))
                occurrences.push_back(static_cast<uint32_t>(at));
            datafile::Chain_Write(entry.bytecode, occurrences, datafile::ChainKind::VariNew);
        }
        // The function chain uses the slots the variables leave.
        std::vector<uint32_t> calls;
        for (size_t at = kVariablesPerEntry * kOccurrenceStep; at + 4 <= kBytecodePerEntry;
             at += kOccurrenceStep * (kVariablesPerEntry + 1))
            calls.push_back(static_cast<uint32_t>(at));
        datafile::Chain_Write(entry.bytecode, calls, datafile::ChainKind::FuncNew);
        entry.bytecodeAt = b.NewLabel();
        bytecodeAt->push_back(entry.bytecodeAt);
        code.entries.push_back(std::move(entry));
    }
    datafile::Code_Encode(b, code);
}

int32_t OccurrenceCount(size_t first) {
    int32_t count = 0;
    for (size_t at = first; at + 8 <= kBytecodePerEntry; at += kOccurrenceStep * (kVariablesPerEntry + 1))
        ++count;
    return count;
}

void AddReferences(datafile::ImageBuilder& b, const std::vector<datafile::Label>& bytecodeAt) {
    datafile::VariChunk vari;
    vari.globalCount = 64;
    datafile::FuncChunk func;
    for (int e = 0; e < kCodeEntries; ++e) {
        for (int v = 0; v < kVariablesPerEntry; ++v) {
            datafile::VariEntry entry;
            entry.name = "bench_var_" + std::to_string(e * kVariablesPerEntry + v);
            const size_t first = static_cast<size_t>(v) * kOccurrenceStep;
            entry.occurrenceCount = OccurrenceCount(first);
            entry.firstOccurrence =
                datafile::Target::At(bytecodeAt[static_cast<size_t>(e)], static_cast<int32_t>(first));
            vari.entries.push_back(entry);
        }
        datafile::FuncEntry call;
        call.name = e % 2 == 0 ? "@@This@@" : "@@NewQVLArray@@";
        call.occurrenceCount = OccurrenceCount(kVariablesPerEntry * kOccurrenceStep);
        call.firstOccurrence = datafile::Target::At(
            bytecodeAt[static_cast<size_t>(e)], static_cast<int32_t>(kVariablesPerEntry * kOccurrenceStep));
        func.entries.push_back(call);
    }
    datafile::Vari_Encode(b, vari);
    datafile::Func_Encode(b, func);
}

void AddTextures(datafile::ImageBuilder& b) {
    std::vector<datafile::TexturePageItem> items(kPageEntries);
    for (int i = 0; i < kPageEntries; ++i)
        items[static_cast<size_t>(i)].texturePage = static_cast<int16_t>(i % kPages);
    datafile::Tpag_Encode(b, items);
    std::vector<datafile::TexturePage> pages(kPages);
    for (datafile::TexturePage& page : pages) {
        page.width = page.height = 1024;
        page.image = std::vector<uint8_t>(kPageImageBytes, 0x5A);
    }
    datafile::Txtr_Encode(b, pages);
}

std::vector<uint8_t> BuildFile() {
    datafile::ImageBuilder b;
    datafile::Gen8Chunk header;
    header.roomOrder = {0};
    datafile::Gen8_Encode(b, header);
    std::vector<datafile::Label> bytecodeAt;
    AddCode(b, &bytecodeAt);
    AddReferences(b, bytecodeAt);
    AddTextures(b);
    datafile::RoomEntry room;
    room.name = "room0";
    datafile::Room_Encode(b, {room});
    for (int i = 0; i < kStrings; ++i) b.Intern("bench string number " + std::to_string(i));
    b.PlaceStrings();
    return b.Build();
}

std::string g_path;
size_t g_size = 0;
std::vector<uint8_t> g_bytes;

// Writes the file once per process, through to the disk, so that no timed read runs while
// the file's pages are still being written back, whichever benchmark happens to run first.
void EnsureFile() {
    if (!g_path.empty()) return;
    MakeCompiledGame();
    g_bytes = BuildFile();
    g_size = g_bytes.size();
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const char* name = "runner_bench_datafile.win";
    if (!Host_WriteFileBeneath(folder.c_str(), name, g_bytes.data(), g_bytes.size())) {
        std::fprintf(stderr, "cannot write %s in %s\n", name, folder.c_str());
        std::exit(1);
    }
    g_path = (folder / name).string();
}

// Reads the file through once, untimed, so that the timed read finds all of it in the page
// cache whatever ran before it (a load held by another benchmark, or other processes, may
// have pushed some of it out, and a read from the disk took near a second).
void WarmFile() {
    std::ifstream warm(g_path, std::ios::binary);
    static std::vector<char> chunk(1 << 20);
    while (warm.read(chunk.data(), static_cast<std::streamsize>(chunk.size()))) {
    }
}

// Empties every table a load fills.
void ResetLoader() {
    Script_Clear();
    Code_Shutdown();
    Loader_Shutdown();
    Function_Clear();
    Header_Reset();
    Options_ResetProcess();
    Room_ResetTable();
    Texture_FreeAll();
    GlobalStruct_Clear();
    GC_Collect(4);
    GC_WaitForThread();
    CompiledCode_SetGame(InitGame);
    CompiledCode_Load();
}

// ---- Benchmarks --------------------------------------------------------------------------------

// The buffers of both reads are released untimed, as the whole load's image is: handing
// 200 MiB back to the system costs milliseconds that are no part of reading.
void BM_PlainRead(benchmark::State& state) {
    EnsureFile();
    ResetLoader();  // no load of an earlier benchmark is held while this one reads
    for (auto _ : state) {
        state.PauseTiming();
        WarmFile();
        state.ResumeTiming();
        // A buffer left uninitialised, as a plain read would use.
        FILE* file = std::fopen(g_path.c_str(), "rb");
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[g_size + 1]);
        const size_t read = std::fread(buffer.get(), 1, g_size, file);
        std::fclose(file);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(buffer.get());
        state.PauseTiming();
        buffer.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}

void BM_LoaderRead(benchmark::State& state) {
    EnsureFile();
    ResetLoader();
    for (auto _ : state) {
        state.PauseTiming();
        WarmFile();
        state.ResumeTiming();
        int32_t size = 0;
        LoadSaveBlock block = LoadSave_ReadWholeFile(g_path.c_str(), &size);
        benchmark::DoNotOptimize(block.get());
        state.PauseTiming();
        block.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}

void BM_FirstPass(benchmark::State& state) {
    EnsureFile();
    for (auto _ : state) {
        state.PauseTiming();
        ResetLoader();
        uint8_t* image = Loader_AdoptImage(g_bytes);
        state.ResumeTiming();
        if (!Code_Load(image, g_size)) state.SkipWithError(Loader_GetError().c_str());
    }
    ResetLoader();  // the next benchmark starts with no load held
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}

void BM_FullPass(benchmark::State& state) {
    EnsureFile();
    for (auto _ : state) {
        state.PauseTiming();
        ResetLoader();
        uint8_t* image = Loader_AdoptImage(g_bytes);
        if (!Code_Load(image, g_size)) state.SkipWithError(Loader_GetError().c_str());
        state.ResumeTiming();
        if (!LoadGameData()) state.SkipWithError(Loader_GetError().c_str());
    }
    ResetLoader();  // the next benchmark starts with no load held
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}

// The binding of the compiled code's names alone (it also runs at the end of the full pass).
void BM_Binding(benchmark::State& state) {
    EnsureFile();
    ResetLoader();
    uint8_t* image = Loader_AdoptImage(g_bytes);
    if (!Code_Load(image, g_size) || !LoadGameData()) state.SkipWithError(Loader_GetError().c_str());
    for (auto _ : state) {
        std::string error;
        CompiledCode_BindGlobals();
        if (!CompiledCode_BindReferences(&error)) state.SkipWithError(error.c_str());
    }
    ResetLoader();  // the next benchmark starts with no load held
    state.SetItemsProcessed(
        static_cast<int64_t>(state.iterations() * (g_variableRefs.size() + kCompiledFunctions)));
}

// Everything the start-up does with the file: read, first pass, full pass.
void BM_WholeLoad(benchmark::State& state) {
    EnsureFile();
    for (auto _ : state) {
        state.PauseTiming();
        ResetLoader();
        WarmFile();
        state.ResumeTiming();
        int32_t size = 0;
        LoadSaveBlock block = LoadSave_ReadWholeFile(g_path.c_str(), &size);
        uint8_t* image = Loader_AdoptBlock(std::move(block), static_cast<size_t>(size));
        if (!Code_Load(image, static_cast<size_t>(size)) || !LoadGameData())
            state.SkipWithError(Loader_GetError().c_str());
    }
    ResetLoader();  // the next benchmark starts with no load held
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_size));
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoaderRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FullPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Binding)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WholeLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    bench::InterleavedArgs args(argc, argv, 9);
    benchmark::Initialize(args.argc(), args.argv());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    std::printf("file: %zu bytes\n", g_size);
    bench::PrintRatio(reporter, "BM_WholeLoad/iterations:3", "BM_PlainRead/iterations:3", "<= 2");
    bench::PrintRatio(reporter, "BM_LoaderRead/iterations:3", "BM_PlainRead/iterations:3", "<= 2");
    std::fflush(stdout);
    benchmark::Shutdown();
    if (!g_path.empty()) std::filesystem::remove(g_path);
    // The collector's thread is joined before the process's statics go.
    GlobalStruct_Clear();
    GC_Shutdown();
    return 0;
}
