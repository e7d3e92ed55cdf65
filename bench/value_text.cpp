// Value_ToString of reals against std::to_chars writing the same text (whole numbers as
// integers, other reals with two decimals), with the shortest std::to_chars form and
// snprintf for scale. Two sets of reals: those games print (whole numbers, prices, positions)
// and arbitrary finite doubles across the whole exponent range.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "code/value.h"
#include "code/value_text.h"

namespace {

// The values serve both as benchmark arguments and as indexes into the array in Reals, so their
// numbers must match the order of the sets built there.
enum RealSet { kGameReals = 0, kAnyDoubles = 1 };

// The fixed seed gives every run the same 1024 numbers, so figures from separate runs compare like
// with like.
std::vector<double> MakeReals(RealSet set) {
    std::vector<double> reals;
    std::mt19937_64 rng(11);
    for (int i = 0; i < 1024; ++i) {
        if (set == kAnyDoubles) {
            // The mask clears the lowest exponent bit, so the exponent field is even and cannot be
            // all ones, the pattern of infinities and NaNs. For example 0x7FF0000000000000,
            // infinity, becomes 0x7FE0000000000000, which is 2 to the power 1023.
            uint64_t bits = rng() & 0xFFEFFFFFFFFFFFFFull;  // finite, both signs
            double v;
            std::memcpy(&v, &bits, sizeof v);
            reals.push_back(v);
            continue;
        }
        switch (i % 3) {
            case 0:
                // The remainder is made signed before the subtraction, which would otherwise wrap
                // for remainders under 100000; the range is -100000 to 100000.
                reals.push_back(static_cast<double>(static_cast<int64_t>(rng() % 200001) - 100000));
                break;
            case 1:
                // Two-decimal values from 0 to 999.99: 12345 gives 123.45, while 700 gives 7,
                // which is then written as a whole number.
                reals.push_back(static_cast<double>(rng() % 100000) / 100.0);
                break;
            default:
                reals.push_back(std::uniform_real_distribution<double>(-1e6, 1e6)(rng));
                break;
        }
    }
    return reals;
}

// Both sets are built on the first call and live until the program ends, so the returned reference
// stays valid.
const std::vector<double>& Reals(RealSet set) {
    static const std::vector<double> sets[2] = {MakeReals(kGameReals), MakeReals(kAnyDoubles)};
    return sets[set];
}

void BM_ValueToString(benchmark::State& state) {
    std::vector<RValue> values;
    for (double d : Reals(static_cast<RealSet>(state.range(0)))) {
        RValue v{};
        Value_InitReal(&v, d);
        values.push_back(v);
    }
    size_t capacity = 512;
    char* start = static_cast<char*>(Code_Alloc(capacity));
    size_t bytes = 0;
    for (auto _ : state) {
        for (const RValue& v : values) {
            // Each text starts over at the front of the buffer, so end - start is the length of
            // this one alone.
            char* end = start;
            Value_ToString(&start, &capacity, &end, &v);
            bytes += static_cast<size_t>(end - start);
            benchmark::DoNotOptimize(start);
        }
    }
    Code_Free(start);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
    // Reads back the item count, so it must follow SetItemsProcessed.
    state.counters["bytes/real"] = static_cast<double>(bytes) / static_cast<double>(state.items_processed());
}

// The same text as Value_ToString writes, straight from std::to_chars.
char* ToCharsSameForm(char* first, char* last, double d) {
    // Casting a double outside the int64_t range is undefined. The upper bound is exclusive
    // because 2 to the power 63 itself does not fit.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        const auto whole = static_cast<int64_t>(d);
        // 7.0 survives the round trip and gives "7"; 7.25 comes back as 7 and falls through to
        // "7.25". Negative zero compares equal to 0 and loses its sign.
        if (static_cast<double>(whole) == d) return std::to_chars(first, last, whole).ptr;
    }
    return std::to_chars(first, last, d, std::chars_format::fixed, 2).ptr;
}

void BM_ToCharsSameForm(benchmark::State& state) {
    const std::vector<double>& reals = Reals(static_cast<RealSet>(state.range(0)));
    // The largest doubles need 309 digits, plus sign, point and two decimals, which leaves room
    // for the terminator that std::to_chars does not write.
    char text[512];
    for (auto _ : state) {
        for (double d : reals) {
            char* end = ToCharsSameForm(text, text + sizeof text, d);
            *end = '\0';
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(reals.size()));
}

void BM_ToCharsShortest(benchmark::State& state) {
    const std::vector<double>& reals = Reals(static_cast<RealSet>(state.range(0)));
    // The shortest form takes at most 24 characters, since it turns to an exponent when that is
    // shorter: 100000 becomes "1e+05".
    char text[64];
    for (auto _ : state) {
        for (double d : reals) {
            char* end = std::to_chars(text, text + sizeof text, d).ptr;
            *end = '\0';
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(reals.size()));
}

void BM_SnprintfSameForm(benchmark::State& state) {
    const std::vector<double>& reals = Reals(static_cast<RealSet>(state.range(0)));
    char text[512];
    for (auto _ : state) {
        for (double d : reals) {
            // The range tests come first so that the cast is evaluated only for values that fit.
            if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
                static_cast<double>(static_cast<int64_t>(d)) == d) {
                std::snprintf(text, sizeof text, "%lld", static_cast<long long>(d));
            } else {
                std::snprintf(text, sizeof text, "%.2f", d);
            }
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(reals.size()));
}

}  // namespace

// Argument 0: reals games print; 1: arbitrary finite doubles.
BENCHMARK(BM_ValueToString)->Arg(kGameReals)->Arg(kAnyDoubles);
BENCHMARK(BM_ToCharsSameForm)->Arg(kGameReals)->Arg(kAnyDoubles);
BENCHMARK(BM_ToCharsShortest)->Arg(kGameReals)->Arg(kAnyDoubles);
BENCHMARK(BM_SnprintfSameForm)->Arg(kGameReals)->Arg(kAnyDoubles);

BENCHMARK_MAIN();
