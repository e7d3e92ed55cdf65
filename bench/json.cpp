// json_decode, json_parse and json_encode called through the built-in table (handler with
// its argument and result values) beside json-c alone on the same text: json_tokener_parse
// and json_object_put for the decoders, json_object_to_json_string_ext for the encoder. The
// built-ins parse with json-c and then build maps, lists, structs and arrays, so their time
// is json-c's plus the conversion; each run also frees what it made (the map destroyed, the
// structs collected), as json-c's run frees its tree. After the runs, the ratio of each
// built-in to json-c is printed.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstdio>
#include <string>

#include "bench_support.h"
#include "code/gc.h"
#include "code/value.h"
#include "function/function_json.h"
#include "function/function_registry.h"
#include "platform/memory_manager.h"
#include "support/ds_registry.h"
#include "support/json_convert.h"

namespace {

// About 64 KiB of records: objects with numbers, texts, a flag, a null and a small array.
const std::string& Text() {
    static const std::string text = [] {
        std::string t = "{\"records\":[";
        for (int i = 0; t.size() < 64 * 1024; ++i) {
            if (i > 0) t += ',';
            t += "{\"id\":" + std::to_string(i) + ",\"name\":\"record number " + std::to_string(i) +
                 "\",\"score\":" + std::to_string(i * 0.25) + ",\"alive\":true,\"tag\":null,\"pos\":[" +
                 std::to_string(i % 640) + "," + std::to_string(i % 480) + "]}";
        }
        t += "],\"count\":1}";
        return t;
    }();
    return text;
}

// Calls the built-in called name with one argument, as compiled code does.
class BuiltinCall {
public:
    explicit BuiltinCall(const char* name) {
        if (Function_GetCount() == 0) JsonFunctions_Register();
        int32_t id = -1;
        Function_Find(name, &id);
        handler_ = Function_GetEntry(id)->handler;
        Value_InitUnset(&result_);
    }
    ~BuiltinCall() { Value_Destroy(&result_); }
    BuiltinCall(const BuiltinCall&) = delete;
    BuiltinCall& operator=(const BuiltinCall&) = delete;
    const RValue& Run(RValue* argument) {
        handler_(&result_, nullptr, nullptr, 1, argument);
        return result_;
    }

private:
    BuiltinHandler handler_ = nullptr;
    RValue result_;
};

// A string value of the benchmark text.
struct TextArgument {
    TextArgument() { Value_InitString(&value, Text().c_str()); }
    ~TextArgument() { Value_Destroy(&value); }
    RValue value{};
};

void BM_Builtin_JsonDecode(benchmark::State& state) {
    BuiltinCall call("json_decode");
    TextArgument text;
    for (auto _ : state) {
        const int32_t index = static_cast<int32_t>(call.Run(&text.value).real);
        DsMap_DestroyIndex(index);  // json-c's side frees its objects too
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_Builtin_JsonDecode);

void BM_Builtin_JsonParse(benchmark::State& state) {
    BuiltinCall call("json_parse");
    TextArgument text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call.Run(&text.value).obj);
        // json-c's side frees its tree in its loop; the structs and arrays made here are
        // freed by the collector, so a full collection after each run (the frame loop
        // collects every frame) is timed with it. Collecting only now and then would leave
        // the pools to grow through many runs' garbage instead.
        GC_FullCollect();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_Builtin_JsonParse);

void BM_JsonC_Parse(benchmark::State& state) {
    for (auto _ : state) {
        json_object* json = json_tokener_parse(Text().c_str());
        benchmark::DoNotOptimize(json);
        json_object_put(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Text().size()));
}
BENCHMARK(BM_JsonC_Parse);

// The parts of a built-in's time, for finding where it goes: json-c's parse and free as
// the built-ins call them (one tokener kept per thread), and each conversion of an
// already parsed tree with the freeing of what it made.
void BM_Part_ParseAndFree(benchmark::State& state) {
    for (auto _ : state) {
        json_object* json = nullptr;
        Json_ParseWhole(Text().c_str(), Text().size(), &json);
        benchmark::DoNotOptimize(json);
        json_object_put(json);
    }
}
BENCHMARK(BM_Part_ParseAndFree);

void BM_Part_ToMapAndDestroy(benchmark::State& state) {
    json_object* json = json_tokener_parse(Text().c_str());
    for (auto _ : state) DsMap_DestroyIndex(Json_ToMap(json));
    json_object_put(json);
}
BENCHMARK(BM_Part_ToMapAndDestroy);

void BM_Part_ToValueAndCollect(benchmark::State& state) {
    json_object* json = json_tokener_parse(Text().c_str());
    for (auto _ : state) {
        RValue value{};
        Value_InitUnset(&value);
        Json_ToValue(json, &value);
        Value_Destroy(&value);
        GC_FullCollect();
    }
    json_object_put(json);
}
BENCHMARK(BM_Part_ToValueAndCollect);

void BM_Builtin_JsonEncode(benchmark::State& state) {
    BuiltinCall decode("json_decode");
    TextArgument text;
    RValue index{};
    Value_InitReal(&index, decode.Run(&text.value).real);
    BuiltinCall encode("json_encode");
    for (auto _ : state) benchmark::DoNotOptimize(encode.Run(&index).str);
    DsMap_DestroyIndex(static_cast<int32_t>(index.real));
}
BENCHMARK(BM_Builtin_JsonEncode);

void BM_JsonC_Encode(benchmark::State& state) {
    json_object* json = json_tokener_parse(Text().c_str());
    for (auto _ : state) benchmark::DoNotOptimize(json_object_to_json_string_ext(json, 0));
    json_object_put(json);
}
BENCHMARK(BM_JsonC_Encode);

void PrintRatios(const bench::RatioReporter& reporter) {
    std::printf("\nbuilt-in time / json-c time:\n");
    bench::PrintRatio(reporter, "BM_Builtin_JsonDecode", "BM_JsonC_Parse", "<= 1.3");
    bench::PrintRatio(reporter, "BM_Builtin_JsonParse", "BM_JsonC_Parse", "<= 1.3");
    bench::PrintRatio(reporter, "BM_Builtin_JsonEncode", "BM_JsonC_Encode", "<= 1.3");
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Enable();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    GC_Shutdown();
    benchmark::Shutdown();
    return 0;
}
