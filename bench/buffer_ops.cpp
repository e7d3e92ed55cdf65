// Buffer operations against the libraries they compete with: buffer_md5 and buffer_sha1
// (our own digests, hex text included) against OpenSSL's EVP digests with the same hex
// formatting; buffer_crc32 against zlib's crc32; buffer_compress and buffer_decompress
// against zlib's compress2 and uncompress called directly; typed writes and reads of f32
// and u8 against memcpy loops. One MiB of game-like data (runs and noise) throughout. The
// ratio of each buffer operation to its competitor is printed; goals: digests at most
// 1.5, zlib paths at most 1.1.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "buffer/buffer.h"
#include "code/value.h"

namespace {

// Times each buffer operation and its competitor over the same input, so that main can set the two
// results side by side by name. One block of generated bytes feeds the digest, checksum and
// compression pairs, either directly or copied into a fixed buffer, while the decompression pair
// shares a stream that the buffer itself packed. The typed write and read pairs make their own
// numbers from the loop index. Buffers are filled before the timed loops start.
constexpr int32_t kBytes = 1 << 20;
constexpr int32_t kItems = 1 << 16;

// Runs of repeated bytes between stretches of noise: compresses about 3:1.
std::vector<unsigned char> GameLikeBytes() {
    // The fixed seed gives the same bytes in every run, so timings and compression ratios can be
    // compared between runs.
    std::vector<unsigned char> bytes(kBytes);
    std::mt19937 rng(5);
    // The outer loop has no step of its own: the inner loop advances i along with j, and its check
    // against kBytes cuts the last run short at the end of the block.
    for (int32_t i = 0; i < kBytes;) {
        // Runs are 16 to 79 bytes long, and about one in three is noise, with a fresh random byte
        // at each position.
        const int32_t run = 16 + static_cast<int32_t>(rng() % 64);
        const bool noise = rng() % 3 == 0;
        const auto fill = static_cast<unsigned char>(rng());
        for (int32_t j = 0; j < run && i < kBytes; ++j, ++i)
            bytes[i] = noise ? static_cast<unsigned char>(rng()) : fill;
    }
    return bytes;
}

const std::vector<unsigned char>& Data() {
    // Built on the first call and kept until the program ends, so both sides of a pair work on
    // identical bytes.
    static const std::vector<unsigned char> data = GameLikeBytes();
    return data;
}

// A fixed buffer holding the data, all of it used.
std::unique_ptr<IBuffer> DataBuffer() {
    auto b = Buffer_Make(kBytes, BUFFER_FIXED, 1);
    std::memcpy(b->data, Data().data(), kBytes);
    // memcpy fills the memory without going through the buffer's own writes, so the count of used
    // bytes is set by hand.
    b->used = kBytes;
    return b;
}

// One of the buffer's digests of the whole data, text result included.
void BufferDigest(benchmark::State& state, void (IBuffer::*digest)(RValue*, int32_t, int32_t)) {
    // The digest comes in as a member pointer, so MD5 and SHA1 share one loop and differ only in
    // the call.
    auto b = DataBuffer();
    RValue out{};
    // Starts as a plain number so that out is a valid value before the first digest writes its
    // text there; it is destroyed once, after the loop.
    Value_InitReal(&out, 0);
    for (auto _ : state) {
        ((*b).*digest)(&out, 0, -1);
        benchmark::DoNotOptimize(out.str);
    }
    Value_Destroy(&out);
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_BufferMD5(benchmark::State& state) {
    BufferDigest(state, &IBuffer::MD5);
}

void BM_BufferSHA1(benchmark::State& state) {
    BufferDigest(state, &IBuffer::SHA1);
}

void EvpDigest(benchmark::State& state, const EVP_MD* md) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    // Set by EVP_Digest on each call: 16 bytes for MD5 and 20 for SHA1, which become 32 and 40 hex
    // characters.
    unsigned length = 0;
    for (auto _ : state) {
        EVP_Digest(Data().data(), Data().size(), digest, &length, md, nullptr);
        // The hex text is made inside the timed loop because the buffer's digests also produce
        // text.
        std::string text = bench::HexText(digest, length);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_OpenSSLMD5(benchmark::State& state) {
    EvpDigest(state, EVP_md5());
}

void BM_OpenSSLSHA1(benchmark::State& state) {
    EvpDigest(state, EVP_sha1());
}

void BM_BufferCRC32(benchmark::State& state) {
    auto b = DataBuffer();
    RValue out{};
    Value_InitReal(&out, 0);
    for (auto _ : state) {
        b->CRC32(&out, 0, -1);
        benchmark::DoNotOptimize(out.real);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_ZlibCRC32(benchmark::State& state) {
    for (auto _ : state) {
        // Zero is the starting value of a new zlib checksum, so each iteration computes the whole
        // CRC afresh.
        const uLong crc = crc32_z(0, Data().data(), Data().size());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

void BM_BufferCompress(benchmark::State& state) {
    auto b = DataBuffer();
    int32_t length = 0;
    for (auto _ : state) {
        BufferBlock packed = b->Compress(0, -1, &length);
        benchmark::DoNotOptimize(packed.get());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
    // The input never changes, so the length left by the last iteration stands for all of them.
    // This counter is input size over packed size, not the time ratio main prints: 1048576 bytes
    // packed into 262144 would give 4.
    state.counters["ratio"] = static_cast<double>(kBytes) / length;
}

void BM_ZlibCompress(benchmark::State& state) {
    // compressBound is zlib's worst case for this input size, so compress2 cannot run out of room.
    std::vector<unsigned char> out(compressBound(kBytes));
    for (auto _ : state) {
        // compress2 reads the capacity from length and overwrites it with the packed size, so it
        // must be reset on every iteration.
        uLongf length = out.size();
        compress2(out.data(), &length, Data().data(), kBytes, Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// The data compressed once, as a buffer holding the stream.
std::unique_ptr<IBuffer> PackedBuffer() {
    auto source = DataBuffer();
    int32_t length = 0;
    BufferBlock packed = source->Compress(0, -1, &length);
    auto b = Buffer_MakeEmpty();
    // release() stops packed from freeing the block on return, since the new buffer is built over
    // that same memory and outlives this function.
    b->InitOverMemory(packed.release(), length, BUFFER_FIXED, 1, true);
    // BM_ZlibUncompress passes this count to zlib as the length of the stream.
    b->used = length;
    return b;
}

void BM_BufferDecompress(benchmark::State& state) {
    auto b = PackedBuffer();
    int32_t length = 0;
    for (auto _ : state) {
        // Unlike the zlib side, which reuses one output vector, each iteration receives a new
        // block and lets go of it at the end, so that cost is part of the time.
        BufferBlock inflated = b->Decompress(&length);
        benchmark::DoNotOptimize(inflated.get());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// zlib told the output size in advance: the best any caller can do.
void BM_ZlibUncompress(benchmark::State& state) {
    auto b = PackedBuffer();
    std::vector<unsigned char> out(kBytes);
    for (auto _ : state) {
        // In and out like compress2's length: the capacity going in, the inflated size coming out.
        uLongf length = out.size();
        uncompress(out.data(), &length, b->data, static_cast<uLong>(b->used));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kBytes);
}

// kItems typed writes of valueOf(i), then kItems typed reads back, through a fixed buffer.
void BufferWriteRead(benchmark::State& state, int32_t type, int32_t itemBytes, double (*valueOf)(int32_t)) {
    // Sized for exactly one pass, 262144 bytes for f32 and 65536 for u8, with the alignment equal
    // to the item size so that no padding falls between items.
    auto b = Buffer_Make(kItems * itemBytes, BUFFER_FIXED, itemBytes);
    RValue value{};
    RValue out{};
    Value_InitReal(&out, 0);
    double sum = 0;
    for (auto _ : state) {
        // The previous iteration's reads left the position at the end, so each pass must go back
        // to the start before writing.
        b->Seek(0, 0);
        for (int32_t i = 0; i < kItems; ++i) {
            Value_InitReal(&value, valueOf(i));
            b->Write(type, &value);
        }
        b->Seek(0, 0);
        for (int32_t i = 0; i < kItems; ++i) {
            b->Read(type, &out);
            sum += out.real;
        }
    }
    benchmark::DoNotOptimize(sum);
    // Each item counts twice, once written and once read.
    state.SetItemsProcessed(state.iterations() * kItems * 2);
}

void BM_BufferWriteReadF32(benchmark::State& state) {
    // Halves up to 32767.5 are exact in a 32-bit float, so nothing is rounded on the way through.
    BufferWriteRead(state, BUFFER_F32, 4, [](int32_t i) { return i * 0.5; });
}

void BM_MemcpyWriteReadF32(benchmark::State& state) {
    std::vector<unsigned char> block(kItems * 4);
    double sum = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kItems; ++i) {
            const auto f = static_cast<float>(i * 0.5);
            std::memcpy(block.data() + 4 * i, &f, 4);
        }
        // Makes the compiler treat the block as changed, so the stores must happen and the reads
        // must load from memory instead of reusing known values.
        benchmark::ClobberMemory();
        for (int32_t i = 0; i < kItems; ++i) {
            float f;
            std::memcpy(&f, block.data() + 4 * i, 4);
            sum += f;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kItems * 2);
}

void BM_BufferWriteReadU8(benchmark::State& state) {
    // The mask keeps values within a byte: 255 stays 255 and 256 becomes 0.
    BufferWriteRead(state, BUFFER_U8, 1, [](int32_t i) { return static_cast<double>(i & 255); });
}

void BM_MemcpyWriteReadU8(benchmark::State& state) {
    std::vector<unsigned char> block(kItems);
    double sum = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kItems; ++i) block[i] = static_cast<unsigned char>(i & 255);
        benchmark::ClobberMemory();
        for (int32_t i = 0; i < kItems; ++i) sum += block[i];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kItems * 2);
}

// main finds results by these function names, so renaming a benchmark means changing its
// PrintRatio line too.
BENCHMARK(BM_BufferMD5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSSLMD5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferSHA1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSSLSHA1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferCRC32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibCRC32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferCompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibCompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferDecompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferWriteReadF32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyWriteReadF32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BufferWriteReadU8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyWriteReadU8)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    // The reporter collects the results during this call, so the ratios can only be printed after
    // it.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_BufferMD5", "BM_OpenSSLMD5", "<= 1.5");
    bench::PrintRatio(reporter, "BM_BufferSHA1", "BM_OpenSSLSHA1", "<= 1.5");
    bench::PrintRatio(reporter, "BM_BufferCRC32", "BM_ZlibCRC32", "<= 1.1");
    bench::PrintRatio(reporter, "BM_BufferCompress", "BM_ZlibCompress", "<= 1.1");
    bench::PrintRatio(reporter, "BM_BufferDecompress", "BM_ZlibUncompress", "<= 1.1");
    bench::PrintRatio(reporter, "BM_BufferWriteReadF32", "BM_MemcpyWriteReadF32", "none");
    bench::PrintRatio(reporter, "BM_BufferWriteReadU8", "BM_MemcpyWriteReadU8", "none");
    benchmark::Shutdown();
    return 0;
}
