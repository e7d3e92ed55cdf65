// Fuzz target for the JPEG reader: arbitrary bytes must decode within the size limit or
// be refused, never end the process. The replay test in tests/image runs JpegFuzz_Run over
// fuzz/corpus/jpeg.
#include "image/image_jpeg.h"
#include "image_fuzz_common.h"

namespace jpeg_fuzz {

unsigned JpegFuzz_Run(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > kImageFuzzMaxInput) return 0;
    int32_t w = -9, h = -9;
    auto pixels = ReadJPEG(data, size, &w, &h);
    // JPEG comes from outside the data file only: nothing past the outside-image cap may
    // come out, whatever its header claimed.
    if (pixels != nullptr) ImageFuzz_Require(Image_OutsideSizeAllowed(w, h));
    return ImageFuzz_Check(pixels.get(), w, h);
}

#ifndef IMAGE_FUZZ_NO_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JpegFuzz_Run(data, size);
    return 0;
}
#endif

}  // namespace jpeg_fuzz
