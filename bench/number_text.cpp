// Number text and CRC-32 against their obvious alternatives, side by side:
// Real_ToShortestText against std::to_chars (the same shortest digits without the
// script layout), and the runtime's CRC-32 against zlib's crc32 over the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "code/crc32.h"
#include "code/number_text.h"

namespace {

// A mix of the reals games print: small integers, short decimals, and arbitrary reals
// across the whole exponent range.
std::vector<double> MakeReals() {
    std::vector<double> reals;
    std::mt19937_64 rng(7);
    for (int i = 0; i < 1024; ++i) {
        switch (i % 4) {
            case 0:
                reals.push_back(static_cast<double>(rng() % 100000));
                break;
            case 1:
                reals.push_back(static_cast<double>(rng() % 100000) / 100.0);
                break;
            case 2:
                reals.push_back(std::uniform_real_distribution<double>(-1e6, 1e6)(rng));
                break;
            default: {
                uint64_t bits = rng() & 0x7FEFFFFFFFFFFFFFull;  // finite
                double v;
                std::memcpy(&v, &bits, sizeof v);
                reals.push_back(v);
            }
        }
    }
    return reals;
}

const std::vector<double>& Reals() {
    static const std::vector<double> reals = MakeReals();
    return reals;
}

void BM_RealToShortestText(benchmark::State& state) {
    const std::vector<double>& reals = Reals();
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        const double v = reals[i++ & 1023];
        benchmark::DoNotOptimize(Real_ToShortestText(buffer, &v, 0, sizeof buffer));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RealToShortestText);

void BM_StdToChars(benchmark::State& state) {
    const std::vector<double>& reals = Reals();
    char buffer[64];
    size_t i = 0;
    for (auto _ : state) {
        const double v = reals[i++ & 1023];
        benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdToChars);

std::vector<unsigned char> MakeBytes(size_t n) {
    std::vector<unsigned char> bytes(n);
    std::mt19937 rng(3);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
    return bytes;
}

void BM_CRC32_Runtime(benchmark::State& state) {
    const std::vector<unsigned char> bytes = MakeBytes(static_cast<size_t>(state.range(0)));
    CRC32_InitTable();
    for (auto _ : state) benchmark::DoNotOptimize(CRC32_Update(bytes.data(), static_cast<int>(bytes.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32_Runtime)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

void BM_CRC32_Zlib(benchmark::State& state) {
    const std::vector<unsigned char> bytes = MakeBytes(static_cast<size_t>(state.range(0)));
    // The same bytes give the complement of the runtime's result; checked once here so
    // the two sides are known to do the same work.
    if ((crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())) ^ 0xFFFFFFFFu) !=
        CRC32_Update(bytes.data(), static_cast<int>(bytes.size()))) {
        state.SkipWithError("results differ");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32_Zlib)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
