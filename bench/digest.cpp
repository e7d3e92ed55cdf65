// The runner's MD5 and SHA-1 against OpenSSL's EVP digests, text form included on both sides
// (as every user of the digests asks for it), over short messages and long ones. SHA-1 runs
// on the CPU's SHA instructions where it has them and once more forced onto the portable
// compression. The ratio of each of ours to OpenSSL is printed; goal: at most 1.5.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "support/digest.h"

namespace {

constexpr int64_t kSizes[] = {64, 1024, 1 << 20};

const std::vector<unsigned char>& Data() {
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> bytes(1 << 20);
        std::mt19937 rng(9);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(rng());
        return bytes;
    }();
    return data;
}

void BM_OurMD5(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        MD5Context ctx;
        MD5_Init(&ctx);
        MD5_Update(&ctx, Data().data(), size);
        MD5_Final(&ctx);
        std::string text = MD5_ToText(&ctx);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Our SHA-1 on the path chosen: portable when forced, else the CPU's best.
void OurSHA1(benchmark::State& state, bool portable) {
    const bool previous = Digest_ForcePortableSHA1(portable);
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        SHA1Context ctx;
        SHA1_Init(&ctx);
        SHA1_Update(&ctx, Data().data(), size);
        SHA1_Final(&ctx);
        std::string text = SHA1_ToText(&ctx);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.SetLabel(Digest_SHA1UsesHardware() ? "sha instructions" : "portable");
    Digest_ForcePortableSHA1(previous);
}

void BM_OurSHA1(benchmark::State& state) {
    OurSHA1(state, false);
}

void BM_OurSHA1Portable(benchmark::State& state) {
    OurSHA1(state, true);
}

void EvpDigest(benchmark::State& state, const EVP_MD* md) {
    const auto size = static_cast<size_t>(state.range(0));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    for (auto _ : state) {
        EVP_Digest(Data().data(), size, digest, &length, md, nullptr);
        std::string text = bench::HexText(digest, length);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_OpenSSLMD5(benchmark::State& state) {
    EvpDigest(state, EVP_md5());
}

void BM_OpenSSLSHA1(benchmark::State& state) {
    EvpDigest(state, EVP_sha1());
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : kSizes) b->Arg(size);
}

BENCHMARK(BM_OurMD5)->Apply(Sizes);
BENCHMARK(BM_OpenSSLMD5)->Apply(Sizes);
BENCHMARK(BM_OurSHA1)->Apply(Sizes);
BENCHMARK(BM_OurSHA1Portable)->Apply(Sizes);
BENCHMARK(BM_OpenSSLSHA1)->Apply(Sizes);

void PrintRatios(const bench::RatioReporter& reporter, const char* subject, const char* competitor) {
    for (int64_t size : kSizes) {
        const std::string suffix = "/" + std::to_string(size);
        double ratio = 0;
        if (!reporter.Ratio(subject + suffix, competitor + suffix, &ratio)) continue;
        std::printf("%-20s / %-16s %8lld bytes = %.2f (goal <= 1.5)\n", subject, competitor,
                    static_cast<long long>(size), ratio);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(bench::RatioReporter::Clock::kCpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, "BM_OurMD5", "BM_OpenSSLMD5");
    PrintRatios(reporter, "BM_OurSHA1", "BM_OpenSSLSHA1");
    PrintRatios(reporter, "BM_OurSHA1Portable", "BM_OpenSSLSHA1");
    benchmark::Shutdown();
    return 0;
}
