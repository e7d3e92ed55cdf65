// string_pos, string_replace_all and string_split called through the built-in table (the
// handler with its argument and result values), beside the text work alone and beside
// plain std::string_view loops and Abseil's StrReplaceAll / StrSplit over the same 64 KiB
// of mostly ASCII text with a two-byte character every 40 bytes. The built-ins count
// character positions and test only character starts, which the competitors do not.
// After the runs, the ratio of each built-in to its competitors is printed.
#include <absl/strings/str_replace.h>
#include <absl/strings/str_split.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "code/array.h"
#include "code/gc.h"
#include "code/value.h"
#include "function/function_registry.h"
#include "function/function_string.h"
#include "function/function_string_text.h"
#include "platform/memory_manager.h"

namespace {

// Words separated by commas, "é" every 40 bytes, and "needle" near the end.
const std::string& Text() {
    static const std::string text = [] {
        std::string t;
        const char* const words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"};
        for (size_t i = 0; t.size() < 64 * 1024; ++i) {
            t += words[i % 6];
            t += ',';
            if (i % 5 == 4) t += "\xC3\xA9";
        }
        t += "needle,omega";
        return t;
    }();
    return text;
}

// Calls the built-in called name with string arguments, as compiled code does.
class BuiltinCall {
public:
    BuiltinCall(const char* name, std::vector<std::string> texts) {
        if (Function_GetCount() == 0) StringFunctions_Register();
        int32_t id = -1;
        Function_Find(name, &id);
        handler_ = Function_GetEntry(id)->handler;
        for (const std::string& t : texts) {
            RValue v{};
            Value_InitString(&v, t.c_str());
            args_.push_back(v);
        }
        Value_InitUnset(&result_);
    }
    ~BuiltinCall() {
        for (RValue& v : args_) Value_Destroy(&v);
        Value_Destroy(&result_);
    }
    // One call; the result of the previous call is released first.
    const RValue& Run() {
        Release();
        result_.kind = VALUE_UNDEFINED;
        handler_(&result_, nullptr, nullptr, static_cast<int>(args_.size()), args_.data());
        return result_;
    }
    // Releases the result; an array result is freed at once (no collector runs here).
    void Release() {
        if (Value_Kind(&result_) == VALUE_ARRAY && result_.arr != nullptr) {
            RefDynamicArrayOfRValue* array = result_.arr;
            Value_Destroy(&result_);
            array->Release(false);
        } else {
            Value_Destroy(&result_);
        }
        Value_InitUnset(&result_);
    }

private:
    BuiltinHandler handler_ = nullptr;
    std::vector<RValue> args_;
    RValue result_{};
};

// ---- string_pos -------------------------------------------------------------------------

void BM_Builtin_StringPos(benchmark::State& state) {
    BuiltinCall call("string_pos", {"needle", Text()});
    for (auto _ : state) benchmark::DoNotOptimize(call.Run().real);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

void BM_Text_StringPos(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(StringText_Pos("needle", Text()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

// The plain loop: find the bytes, then count the characters before them.
void BM_StringView_StringPos(benchmark::State& state) {
    const std::string_view text = Text();
    for (auto _ : state) {
        const size_t at = text.find("needle");
        int64_t chars = 0;
        for (size_t i = 0; i < at; ++i) chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        benchmark::DoNotOptimize(chars + 1);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

// ---- string_replace_all -------------------------------------------------------------------

void BM_Builtin_StringReplaceAll(benchmark::State& state) {
    BuiltinCall call("string_replace_all", {Text(), ",", ";;"});
    for (auto _ : state) benchmark::DoNotOptimize(call.Run().str);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

void BM_Text_StringReplaceAll(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(StringText_Replace(Text(), ",", ";;", true));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

void BM_StringView_StringReplaceAll(benchmark::State& state) {
    const std::string_view text = Text();
    for (auto _ : state) {
        std::string out;
        out.reserve(text.size());
        size_t from = 0;
        for (size_t at; (at = text.find(',', from)) != std::string_view::npos; from = at + 1)
            out.append(text.substr(from, at - from)).append(";;");
        out.append(text.substr(from));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

void BM_Absl_StringReplaceAll(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(absl::StrReplaceAll(Text(), {{",", ";;"}}));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

// ---- string_split -------------------------------------------------------------------------

void BM_Builtin_StringSplit(benchmark::State& state) {
    BuiltinCall call("string_split", {Text(), ","});
    for (auto _ : state) benchmark::DoNotOptimize(call.Run().arr);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

void BM_Text_StringSplit(benchmark::State& state) {
    std::vector<std::string_view> parts;
    for (auto _ : state) {
        StringText_Split(Text(), {","}, false, INT32_MAX, &parts);
        benchmark::DoNotOptimize(parts.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

// The competitors make owned strings, as the built-in makes string values.
void BM_StringView_StringSplit(benchmark::State& state) {
    const std::string_view text = Text();
    for (auto _ : state) {
        std::vector<std::string> parts;
        size_t from = 0;
        for (size_t at; (at = text.find(',', from)) != std::string_view::npos; from = at + 1)
            parts.emplace_back(text.substr(from, at - from));
        parts.emplace_back(text.substr(from));
        benchmark::DoNotOptimize(parts.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

void BM_Absl_StringSplit(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> parts = absl::StrSplit(Text(), ',');
        benchmark::DoNotOptimize(parts.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Text().size()));
}

BENCHMARK(BM_Builtin_StringPos);
BENCHMARK(BM_Text_StringPos);
BENCHMARK(BM_StringView_StringPos);
BENCHMARK(BM_Builtin_StringReplaceAll);
BENCHMARK(BM_Text_StringReplaceAll);
BENCHMARK(BM_StringView_StringReplaceAll);
BENCHMARK(BM_Absl_StringReplaceAll);
BENCHMARK(BM_Builtin_StringSplit);
BENCHMARK(BM_Text_StringSplit);
BENCHMARK(BM_StringView_StringSplit);
BENCHMARK(BM_Absl_StringSplit);

// Prints each built-in's time over each competitor's.
void PrintRatios(const bench::RatioReporter& reporter) {
    const char* const operations[] = {"StringPos", "StringReplaceAll", "StringSplit"};
    const char* const competitors[] = {"Text", "StringView", "Absl"};
    std::printf("\nbuilt-in time / competitor time:\n");
    for (const char* op : operations) {
        for (const char* other : competitors) {
            double ratio = 0;
            if (reporter.Ratio(std::string("BM_Builtin_") + op, std::string("BM_") + other + "_" + op,
                               &ratio))
                std::printf("  %-18s vs %-10s %.2fx\n", op, other, ratio);
        }
    }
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
