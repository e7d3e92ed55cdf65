// Fuzz target for page headers: any bytes through the page-kind reader; a "RAW " page
// whose pixels are accepted must hold every row its header promises. The replay test in
// tests/image runs RawPageFuzz_Run over fuzz/corpus/raw_page.
#include "code/console.h"
#include "image/texture_page_format.h"
#include "image_fuzz_common.h"

namespace raw_page_fuzz {

unsigned RawPageFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > kImageFuzzMaxInput) return 0;
    PageInfo info;
    Console_BeginCapture();
    const bool header = TexturePage_ReadInfo(data, size, &info);
    Console_EndCapture();
    const uint8_t* pixels = header ? RawPage_Pixels(data, size, info) : nullptr;
    if (pixels == nullptr) return kImageFuzzRefused;
    const size_t bytes = size_t(info.width) * size_t(info.height) * size_t(info.bitsPerPixel / 8);
    ImageFuzz_Require(pixels == data + kRawPageHeaderSize && bytes <= size - kRawPageHeaderSize);
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += pixels[i];
    ImageFuzz_Require(sum != 0xFFFFFFFFu);
    return kImageFuzzDecoded;
}

#ifndef IMAGE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RawPageFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace raw_page_fuzz
