// Page decoding against the libraries called directly, on one 2048 x 2048 page: PNG through
// our path (TexturePage_DecodePixels: libpng with our transforms and memory reader) against
// libpng's simplified reader to RGBA; JPEG through ReadJPEG against libjpeg-turbo decoding
// straight to RGBA; "2zoq" through Image_DecodeQoif against bzip2's unpacking alone (the
// difference is the fioq pass, shown on its own too). At the end the ratios are printed;
// the goal is at most 1.1 for PNG and JPEG.
#include <benchmark/benchmark.h>

#include <bzlib.h>

#include <cstring>
#include <vector>

#include "../tests/image/image_fixtures.h"
#include "bench_page.h"
#include "bench_support.h"
#include "datafile/page_encoder.h"
#include "image/image_jpeg.h"
#include "image/image_qoif.h"
#include "image/page_pixels.h"

namespace {

constexpr int kSide = kBenchPageSide;

const std::vector<uint32_t>& Page() {
    return BenchPage();
}

const std::vector<uint8_t>& Png() {
    static const std::vector<uint8_t> png = Fixture_PngRgba(kSide, kSide, Page());
    return png;
}

const std::vector<uint8_t>& Jpeg() {
    static const std::vector<uint8_t> jpeg = [] {
        std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
        for (size_t i = 0; i < Page().size(); ++i) std::memcpy(&rgb[i * 3], &Page()[i], 3);
        return Fixture_Jpeg(kSide, kSide, 3, rgb, 90);
    }();
    return jpeg;
}

const std::vector<uint8_t>& Packed() {
    static const std::vector<uint8_t> packed = PageEncoder_PackedQoif(Page().data(), kSide, kSide);
    return packed;
}

void BM_OurPng(benchmark::State& state) {
    for (auto _ : state) {
        PagePixels out;
        if (!TexturePage_DecodePixels(Png().data(), Png().size(), false, &out)) state.SkipWithError("decode");
        benchmark::DoNotOptimize(out.pixels);
    }
}
BENCHMARK(BM_OurPng)->Unit(benchmark::kMillisecond);

void BM_LibpngDirect(benchmark::State& state) {
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, Png().data(), Png().size());
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("libpng");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibpngDirect)->Unit(benchmark::kMillisecond);

void BM_OurJpeg(benchmark::State& state) {
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        auto pixels = ReadJPEG(Jpeg().data(), Jpeg().size(), &w, &h);
        if (pixels == nullptr) state.SkipWithError("decode");
        benchmark::DoNotOptimize(pixels.get());
    }
}
BENCHMARK(BM_OurJpeg)->Unit(benchmark::kMillisecond);

void BM_LibjpegDirect(benchmark::State& state) {
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, Jpeg().data(), static_cast<unsigned long>(Jpeg().size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.data() + size_t(info.output_scanline) * kSide * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LibjpegDirect)->Unit(benchmark::kMillisecond);

void BM_Our2zoq(benchmark::State& state) {
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        auto pixels = Image_DecodeQoif(Packed().data(), Packed().size(), &w, &h);
        if (pixels == nullptr) state.SkipWithError("decode");
        benchmark::DoNotOptimize(pixels.get());
    }
}
BENCHMARK(BM_Our2zoq)->Unit(benchmark::kMillisecond);

void BM_Bzip2Direct(benchmark::State& state) {
    uint32_t unpacked = 0;
    std::memcpy(&unpacked, Packed().data() + 8, 4);
    std::vector<char> out(unpacked);
    for (auto _ : state) {
        unsigned length = unpacked;
        BZ2_bzBuffToBuffDecompress(out.data(), &length,
                                   const_cast<char*>(reinterpret_cast<const char*>(Packed().data()) + 12),
                                   static_cast<unsigned>(Packed().size() - 12), 1, 0);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Bzip2Direct)->Unit(benchmark::kMillisecond);

void BM_OurFioqPass(benchmark::State& state) {
    const std::vector<uint8_t> fioq = PageEncoder_Qoif(Page().data(), kSide, kSide);
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        auto pixels = Image_DecodeQoif(fioq.data(), fioq.size(), &w, &h);
        benchmark::DoNotOptimize(pixels.get());
    }
}
BENCHMARK(BM_OurFioqPass)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The fixtures are encoded before any timing: built lazily, their encoding (bzip2 packing
    // above all) would be counted in the first iteration of the first benchmark to use them.
    benchmark::DoNotOptimize(Png().data());
    benchmark::DoNotOptimize(Jpeg().data());
    benchmark::DoNotOptimize(Packed().data());
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintRatio(reporter, "BM_OurPng", "BM_LibpngDirect", "<= 1.1");
    bench::PrintRatio(reporter, "BM_OurJpeg", "BM_LibjpegDirect", "<= 1.1");
    bench::PrintRatio(reporter, "BM_Our2zoq", "BM_Bzip2Direct", "(bzip2 plus the fioq pass)");
    benchmark::Shutdown();
    return 0;
}
